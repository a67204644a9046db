#include "page/geometry.h"

#include <cmath>

namespace pellora::vision {
namespace {

// Corners may stray this far outside the unit square on either axis.
constexpr double kLowerBound = -0.05;
constexpr double kUpperBound = 1.05;

constexpr std::array<apple::CGPoint, 4> kImageSquare{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

bool is_valid_coordinate(double value) noexcept {
  return std::isfinite(value) && value >= kLowerBound && value <= kUpperBound;
}

double clamp_unit(double value) noexcept {
  if (value < 0) return 0;
  if (value > 1) return 1;
  return value;
}

std::unexpected<std::string> failure(const char* message) {
  return std::unexpected(std::string(message));
}

}  // namespace

std::expected<model::Quad, std::string> normalized_quad(std::array<apple::CGPoint, 4> corners,
                                                        std::uint32_t width,
                                                        std::uint32_t height) {
  for (const apple::CGPoint& corner : corners) {
    if (!is_valid_coordinate(corner.x) || !is_valid_coordinate(corner.y)) {
      return failure("convert Vision geometry: invalid normalized corner");
    }
  }

  // Separating axes of the image itself.
  bool all_left = true, all_right = true, all_below = true, all_above = true;
  for (const apple::CGPoint& corner : corners) {
    all_left = all_left && corner.x <= 0;
    all_right = all_right && corner.x >= 1;
    all_below = all_below && corner.y <= 0;
    all_above = all_above && corner.y >= 1;
  }
  if (all_left || all_right || all_below || all_above) {
    return failure("convert Vision geometry: observation outside image");
  }

  // Doubled signed area; its sign tells which side of an edge is inside.
  // Every operation rounds on its own (the build forbids fused
  // multiply-adds) so the verdict is the same on every machine.
  const double x0 = corners[0].x, y0 = corners[0].y;
  const double x1 = corners[1].x, y1 = corners[1].y;
  const double x2 = corners[2].x, y2 = corners[2].y;
  const double x3 = corners[3].x, y3 = corners[3].y;
  const double area = (x0 * y1 - y0 * x1) + (x1 * y2 - y1 * x2) + (x2 * y3 - y2 * x3) +
                      (x3 * y0 - y3 * x0);
  if (area == 0) {
    return failure("convert Vision geometry: observation outside image or degenerate");
  }

  // Separating axes of the quadrilateral's edges.
  for (std::size_t i = 0; i < 4; ++i) {
    const apple::CGPoint& start = corners[i];
    const apple::CGPoint& end = corners[(i + 1) % 4];
    if (start.x == end.x && start.y == end.y) continue;
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    // The image lies wholly on the outer side (or on the line) of this edge
    // when no corner of it is strictly inside.
    bool image_outside = true;
    for (const apple::CGPoint& c : kImageSquare) {
      const double t = area * (dx * (c.y - start.y) - dy * (c.x - start.x));
      if (!(t <= 0)) image_outside = false;
    }
    if (image_outside) {
      return failure("convert Vision geometry: observation outside image or degenerate");
    }
  }

  const double raster_width = static_cast<double>(width);
  const double raster_height = static_cast<double>(height);
  model::Quad quad;
  for (std::size_t i = 0; i < 4; ++i) {
    quad[i].x = clamp_unit(corners[i].x) * raster_width;
    quad[i].y = (1 - clamp_unit(corners[i].y)) * raster_height;
  }
  return quad;
}

std::expected<model::Quad, std::string> rectangle_quad(
    const apple::VNRectangleObservation& observation, std::uint32_t width, std::uint32_t height) {
  const apple::CGPoint top_left = observation.topLeft();
  const apple::CGPoint top_right = observation.topRight();
  const apple::CGPoint bottom_right = observation.bottomRight();
  const apple::CGPoint bottom_left = observation.bottomLeft();
  return normalized_quad({top_left, top_right, bottom_right, bottom_left}, width, height);
}

}  // namespace pellora::vision
