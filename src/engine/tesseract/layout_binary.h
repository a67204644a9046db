// The page thresholded the way Tesseract thresholds a page it is given in
// grey or colour, made ahead of the layout analysis.
//
// Handed a one-bit image, the layout analysis neither copies the page nor
// thresholds it, and finds the same lines in the same places: its own
// thresholding is Otsu's over the whole image, which this reproduces
// exactly, and for the rest it works on the binary alone. Made here, the
// thresholding takes a share of the time on the cores the page may use;
// inside the analysis it took a fifth of the analysis's time (a third on a
// colour page) on one.
#pragma once

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// page (8 bits a pixel, or 32 with red, green and blue from the top byte
// down) thresholded channel by channel at Otsu's threshold over the whole
// image, one bit a pixel, set where the analysis sees ink: a pixel on the
// ink side of its channel's threshold in any channel whose histogram tells
// ink from ground (on the darker side where few pixels lie there, the
// lighter where many do). A channel with one value throughout tells
// nothing; when none tells clearly, the one that tells best decides. The
// rows are shared out over up to `threads` threads (row_bands.h). Null when
// the page has another depth or Leptonica cannot allocate the image.
[[nodiscard]] PixHandle layout_binary(Pix* page, int threads);

}  // namespace pellora::apple
