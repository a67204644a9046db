// The thresholding every analysis of the engine shares: one threshold for
// a whole image, the one Tesseract's own thresholding picks (Otsu's).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// image (8 or 32 bits a pixel) in grey: itself, or its luminance. Null
// when Leptonica cannot allocate it.
[[nodiscard]] PixHandle grey_of(Pix* image);

// How many pixels of a channel have each of its 256 levels.
using LevelCounts = std::array<std::int64_t, 256>;

// The level counts of each channel of image (8 bits a pixel: one channel;
// 32: four, as Leptonica stores them, the top byte first), counted over
// bands of rows on up to threads threads (row_bands.h). Empty for another
// depth.
[[nodiscard]] std::vector<LevelCounts> count_levels(Pix* image, int threads);

// The counts of grey's levels exactly as Leptonica's
// pixGetGrayHistogram(grey, 1) makes them; for 8 bits a pixel without a
// colour map (every page and crop here) counted over bands of rows on up
// to threads threads (row_bands.h), a page's in a fraction of the time.
// Null when Leptonica cannot allocate it.
[[nodiscard]] NumaHandle grey_histogram(Pix* grey, int threads);

// image thresholded at Otsu's threshold over the whole image, one bit a
// pixel, set where it is dark: Leptonica's pick among the splits that
// score nearly as well as the best (the least counted shade), or the best
// split itself where that pick keeps less than three quarters of the print
// the best finds (blurred print, whose light strokes it would lose). Null
// when Leptonica cannot allocate it.
[[nodiscard]] PixHandle dark_of(Pix* image);

// Whether more than half of binary's pixels are set.
[[nodiscard]] bool mostly_set(Pix* binary);

// The ink of image: dark_of(image), inverted when it is mostly set, so
// that on a page of light text on a dark ground the text is set too.
[[nodiscard]] PixHandle ink_of(Pix* image);

}  // namespace pellora::apple
