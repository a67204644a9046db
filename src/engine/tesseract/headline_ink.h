// The headlines of a page's words that the layout analysis took for rules,
// given back to the ink a line's crop is cleaned with.
//
// Bengali and Devanagari letters hang from a headline that joins a word's
// letters: a thin straight run of ink a word long. The layout analysis
// takes such runs for ruled lines and leaves them out of the ink it hands
// back; a crop cleaned with that ink (line_images.h) loses its headlines
// where they stand a pixel or more from a letter's stroke, and its words
// fall apart into letters the recognizer misreads.
#pragma once

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// The longest piece of headline given back, in the page's line heights:
// a long word's. The rules of a form or a table run longer.
inline constexpr int kMaxHeadlineLines = 6;

// analysed (the analysis's ink, one bit a pixel) with every piece of ink
// of binary (the page's ink it was analysed from, the same size) that the
// analysis left out and that is a word's headline: no longer than
// kMaxHeadlineLines line heights (line_height: the height of the page's
// lines, pixels) and no shorter than half of one (a letter's width), no
// thicker than a quarter of one, with the analysis's
// ink hanging from it and no more than twice as much standing on it (an
// underline holds up nothing). Null when Leptonica
// cannot allocate it, or when the images differ in size or depth.
[[nodiscard]] PixHandle with_headlines(Pix* binary, Pix* analysed, int line_height);

}  // namespace pellora::apple
