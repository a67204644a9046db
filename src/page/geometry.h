// Turning the recognizer's normalized quadrilaterals into quads in raster
// pixels.
//
// Normalized space: x from 0 (left) to 1 (right), y from 0 (bottom) to 1
// (top). Raster space: pixels, origin top-left, y downwards, not rounded.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "model/ocr_page.h"
#include "platform/foundation.h"
#include "platform/vision.h"

namespace pellora::vision {

// Checks that the four corners (top-left, top-right, bottom-right,
// bottom-left) are plausible and that their quadrilateral overlaps the image,
// then maps each corner on its own, in the same order, onto a width x height
// raster (both nonzero), clamping corners of the 0.05 tolerance band onto
// the image edge. Errors, at the first check that fails:
//   "convert Vision geometry: invalid normalized corner" (a coordinate not
//     finite or outside -0.05..1.05),
//   "convert Vision geometry: observation outside image" (all corners on or
//     beyond one edge of the image),
//   "convert Vision geometry: observation outside image or degenerate" (zero
//     area, or an edge with the whole image on its outer side).
// Allocates only the message of a failure.
[[nodiscard]] std::expected<model::Quad, std::string> normalized_quad(
    std::array<apple::CGPoint, 4> corners, std::uint32_t width, std::uint32_t height);

// normalized_quad of the observation's topLeft, topRight, bottomRight and
// bottomLeft. The observation is borrowed; it is neither retained nor
// released.
[[nodiscard]] std::expected<model::Quad, std::string> rectangle_quad(
    const apple::VNRectangleObservation& observation, std::uint32_t width, std::uint32_t height);

}  // namespace pellora::vision
