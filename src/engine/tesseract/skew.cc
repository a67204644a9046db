#include "engine/tesseract/skew.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellora::apple {
namespace {

// Leptonica's confidence in a slant it found: the ratio of the best line
// alignment to the worst; below this the text does not show its slant.
constexpr l_float32 kMinSkewConfidence = 3;

}  // namespace

std::optional<Straightened> straighten(Pix* image, Pix* binary) {
  l_float32 degrees = 0;
  l_float32 confidence = 0;
  if (pixFindSkew(binary, &degrees, &confidence) != 0) return std::nullopt;
  if (std::fabs(degrees) < kMinSkewDegrees || confidence < kMinSkewConfidence) {
    return std::nullopt;
  }
  // Leptonica gives the angle that straightens the page, clockwise positive.
  const double radians = static_cast<double>(degrees) * std::numbers::pi / 180;
  const int width = pixGetWidth(image);
  const int height = pixGetHeight(image);
  const int pad =
      static_cast<int>(std::ceil(std::max(width, height) * std::fabs(std::sin(radians)) / 2)) + 2;
  const l_uint32 white = pixGetDepth(image) == 8 ? 255u : 0xffffff00u;
  const PixHandle bordered(pixAddBorder(image, pad, white));
  const PixHandle bordered_binary(pixAddBorder(binary, pad, 0));
  if (!bordered || !bordered_binary) return std::nullopt;
  const auto angle = static_cast<l_float32>(radians);
  Straightened straightened{
      PixHandle(pixRotate(bordered.get(), angle, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0)),
      PixHandle(
          pixRotate(bordered_binary.get(), angle, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0)),
      pad, static_cast<double>(angle)};
  if (!straightened.image || !straightened.binary) return std::nullopt;
  return straightened;
}

}  // namespace pellora::apple
