// The height of a page's lines of text told from its rows of ink alone,
// whatever its pieces of ink are: print whose strokes break apart (faint,
// thin or blurred) leaves letters in scraps that measure far shorter than
// its words (text_size.h), but every line still inks a band of rows from
// its tallest letters' tops to its lowest letters' feet.
#pragma once

#include <optional>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// The median height of the bands of ink of binary (1 bit a pixel, ink
// set), looked at in vertical strips strip_width pixels wide (the whole
// width when it is narrower; a last strip narrower than half of that is
// left out), so that a slant of the page moves a line by little within a
// strip; the strips are laid from the left and again from the right, so
// that binary turned over measures the same. A band is a run of inked
// rows of a strip, with gaps of up to two empty rows inside it (between a
// letter's scraps), from 4 rows to a quarter of the image's height tall:
// shorter ones are specks and rules, taller ones pictures and frames.
// Nothing when fewer than three bands are found either way, strip_width
// is not positive, or Leptonica cannot cut or count the strips.
[[nodiscard]] std::optional<int> typical_band_height(Pix* binary, int strip_width);

}  // namespace pellora::apple
