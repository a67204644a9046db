// The ruled lines of a page: the edges of a form's boxes and of a table's
// cells, rules under fields to fill in. Read as text they come back as
// words of bars and brackets, glued to the labels beside them.
#pragma once

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// The thin straight runs of ink on binary (one bit a pixel, ink set) that
// no text of the page's size holds, for words text_height pixels tall:
// runs across or down at least three words' height long and at most an
// eighth of a word's height thick, each with a pixel of margin. Null when
// Leptonica cannot allocate it.
[[nodiscard]] PixHandle ruled_lines(Pix* binary, double text_height);

// The ink of binary (one bit a pixel, ink set) on runs at least length
// pixels long in direction (L_HORIZONTAL_RUNS or L_VERTICAL_RUNS): what an
// opening by a line of length pixels keeps. Told by each pixel's run
// length, the work does not grow with length, as an opening's does (one
// pass over the page for each pixel of the line: 240 for the rules of a
// page of 40-pixel text). Null when Leptonica cannot allocate it.
[[nodiscard]] PixHandle runs_at_least(Pix* binary, int length, int direction);

// A copy of binary without rules (ruled_lines' answer for it; null takes
// nothing out): the ink a line's crop is cleaned with. Null when
// Leptonica cannot allocate it.
[[nodiscard]] PixHandle without_rules(Pix* binary, Pix* rules);

}  // namespace pellora::apple
