/*
 * Picks the colours for quads, tokens by box precision and lines by confidence.
 */
#include "overlay/overlay_colours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pellora::overlay {

Rgb token_colour(model::BoxPrecision precision) noexcept {
  return precision == model::BoxPrecision::word ? kWordTokenColour : kLineTokenColour;
}

Rgb line_colour(std::optional<double> confidence) noexcept {
  // NaN is caught here because clamp would let it through to lround, whose result for it is
  // unspecified.
  if (!confidence || std::isnan(*confidence)) return kUnratedLineColour;
  const double green = std::clamp(*confidence, 0.0, 1.0);
  // A confidence of 0.25 gives red lround(191.25) = 191 and green lround(63.75) = 64.
  const auto level = [](double share) {
    return static_cast<std::uint8_t>(std::lround(share * 255.0));
  };
  return Rgb{level(1.0 - green), level(green), 0};
}

}  // namespace pellora::overlay
