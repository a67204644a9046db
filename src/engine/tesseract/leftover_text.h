// Text the layout analysis passed over: labels and values boxed in the
// cells of a form, an isolated field, a table's shaded header row, a
// single line of text on its own.
//
// The analysis takes such text for part of a picture or a rule, or for
// noise, and leaves it out of its lines. What it left is found on the ink:
// clusters of the size of the page's text that no line read covers, with
// ruled lines (the edges of boxes and cells) taken out, gathered into rows.
#pragma once

#include <span>
#include <vector>

#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/page_frame.h"

namespace pellora::apple {

// The most rows of leftover text looked at on one page; a page of noise
// would otherwise cost a recognition for every speck cluster.
inline constexpr std::size_t kMaxLeftoverRows = 200;

struct LeftoverText {
  // Rows of leftover text, top to bottom and left to right, in the
  // pixels of binary.
  std::vector<PixelBox> rows;
  // binary without rules, for cleaning the rows' crops.
  PixHandle ink;
};

// The rows of text-like ink on binary (the page's ink, one bit a pixel)
// outside rules (its ruled lines, ruled_lines.h; may be null) that none of
// the covered boxes holds, for a page whose words are text_height pixels
// tall. Empty rows when there are none, and when Leptonica cannot allocate
// what it needs.
[[nodiscard]] LeftoverText find_leftover_text(Pix* binary, Pix* rules,
                                              std::span<const PixelBox> covered,
                                              double text_height);

}  // namespace pellora::apple
