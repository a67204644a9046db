#include "overlay/quad_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pellora::overlay {
namespace {

constexpr int kMaxPenWidth = 8;

struct PixelSegment {
  std::int64_t x0, y0, x1, y1;
};

enum Outside : unsigned { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

struct ClipBox {
  double left, top, right, bottom;

  [[nodiscard]] unsigned outside(model::Point point) const {
    return (point.x < left ? kLeft : 0u) | (point.x > right ? kRight : 0u) |
           (point.y < top ? kAbove : 0u) | (point.y > bottom ? kBelow : 0u);
  }
};

// Moves point along the segment towards other onto the side of the box it
// lies beyond. The moved coordinate is set to the side exactly, so a
// segment parallel to an axis keeps its other coordinate exactly; the
// fraction of the way is within 0 to 1, so nothing overflows.
model::Point onto_side(const ClipBox& box, unsigned sides, model::Point point, model::Point other) {
  if (sides & (kAbove | kBelow)) {
    const double side = (sides & kAbove) ? box.top : box.bottom;
    const double fraction = (side - point.y) / (other.y - point.y);
    return {point.x + (other.x - point.x) * fraction, side};
  }
  const double side = (sides & kLeft) ? box.left : box.right;
  const double fraction = (side - point.x) / (other.x - point.x);
  return {side, point.y + (other.y - point.y) * fraction};
}

// Clips the segment to the canvas widened by margin pixels on every side
// (Cohen and Sutherland's way) and gives the pixels of its clipped ends.
// The work is done on halved coordinates, whose differences cannot
// overflow even near the largest double.
bool clip_to_canvas(const Canvas& canvas, model::Point from, model::Point to, double margin,
                    PixelSegment& segment) {
  const ClipBox box{-margin * 0.5, -margin * 0.5, (canvas.width + margin) * 0.5,
                    (canvas.height + margin) * 0.5};
  model::Point a{from.x * 0.5, from.y * 0.5};
  model::Point b{to.x * 0.5, to.y * 0.5};
  // Each round puts one end on a side; rounding could in principle keep an
  // end a hair outside, so the rounds are counted rather than trusted.
  for (int round = 0;; ++round) {
    const unsigned a_outside = box.outside(a);
    const unsigned b_outside = box.outside(b);
    if ((a_outside | b_outside) == 0) break;
    if ((a_outside & b_outside) != 0 || round == 8) return false;
    if (a_outside != 0) {
      a = onto_side(box, a_outside, a, b);
    } else {
      b = onto_side(box, b_outside, b, a);
    }
  }
  const auto pixel = [](double halved) {
    return static_cast<std::int64_t>(std::floor(halved * 2.0));
  };
  segment = {pixel(a.x), pixel(a.y), pixel(b.x), pixel(b.y)};
  return true;
}

void stamp(Canvas& canvas, std::int64_t x, std::int64_t y, Rgb colour, int pen_width) {
  const int before = (pen_width - 1) / 2;
  const int after = pen_width / 2;
  for (int row = -before; row <= after; ++row) {
    for (int column = -before; column <= after; ++column) {
      canvas.paint(x + column, y + row, colour);
    }
  }
}

}  // namespace

void draw_segment(Canvas& canvas, model::Point from, model::Point to, Rgb colour, int pen_width) {
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
      !std::isfinite(to.y)) {
    return;
  }
  pen_width = std::clamp(pen_width, 1, kMaxPenWidth);
  PixelSegment segment{};
  if (!clip_to_canvas(canvas, from, to, pen_width + 1.0, segment)) return;

  // Bresenham's walk, which steps one pixel at a time in any direction.
  const std::int64_t dx = std::abs(segment.x1 - segment.x0);
  const std::int64_t dy = -std::abs(segment.y1 - segment.y0);
  const std::int64_t step_x = segment.x0 < segment.x1 ? 1 : -1;
  const std::int64_t step_y = segment.y0 < segment.y1 ? 1 : -1;
  std::int64_t error = dx + dy;
  std::int64_t x = segment.x0;
  std::int64_t y = segment.y0;
  for (;;) {
    stamp(canvas, x, y, colour, pen_width);
    if (x == segment.x1 && y == segment.y1) return;
    const std::int64_t doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y += step_y;
    }
  }
}

void draw_quad(Canvas& canvas, const model::Quad& quad, Rgb colour, int pen_width) {
  for (std::size_t corner = 0; corner < quad.size(); ++corner) {
    draw_segment(canvas, quad[corner], quad[(corner + 1) % quad.size()], colour, pen_width);
  }
}

}  // namespace pellora::overlay
