// Images that hold a single line of text: a label, a caption, a field cut
// out of a page. The layout analysis finds no lines, or false ones, on
// them, and their text measures wrongly where the line's words fall apart
// into marks (text_size.h); both are told from the line's band of ink.
#pragma once

#include <optional>

#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/page_frame.h"

namespace pellora::apple {

// Images at least this many times as wide as tall may be a single line.
inline constexpr int kMinLineAspect = 3;

// The band of rows holding all the ink of binary (1 bit a pixel, ink set)
// when it is one line of text: a strip at least kMinLineAspect times as
// wide as it is tall whose inked rows are all adjacent (a gap of a row or
// two inside a character is allowed, and the marks of the line's letters
// may stand apart from it by a quarter of its height: a few rows, far
// emptier than the line's; specks of two pixels or less apart from the
// line are passed over) and do not part into three lines or more, set
// close or slanted into each other's rows. The band spans the image's
// whole width, and the rows of the line and its marks without those
// specks. Nothing for any other image, or when Leptonica cannot count the
// rows.
[[nodiscard]] std::optional<PixelBox> single_line_band(Pix* binary);

}  // namespace pellora::apple
