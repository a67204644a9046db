// Straightening a page whose text runs at a small slant, as scans of
// sheets fed askew do. The recognizer's layout analysis follows a slant,
// but its lines merge and drop out as the slant grows (a page turned by 2
// degrees lost whole paragraphs), and its word boxes, upright rectangles,
// grow to cover the slant. Straightened, the text is read as if fed
// straight and every box becomes a quad that follows its word.
#pragma once

#include <optional>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// Slants smaller than this are left alone: they cost nothing.
inline constexpr double kMinSkewDegrees = 0.3;

struct Straightened {
  // image and its ink, set in a white border of pad pixels (so that no
  // corner is cut off) and rotated clockwise by radians about the bordered
  // image's centre.
  PixHandle image;
  PixHandle binary;
  int pad = 0;
  double radians = 0;
};

// Finds the slant of the text lines on binary (the ink of image, one bit a
// pixel) and, when it is at least kMinSkewDegrees and clearly measured,
// straightens image and binary. Nothing when the page needs no
// straightening or cannot be measured (little or no text, text that is not
// in lines); nothing as well when Leptonica cannot allocate the result,
// which then is read as it is.
[[nodiscard]] std::optional<Straightened> straighten(Pix* image, Pix* binary);

}  // namespace pellora::apple
