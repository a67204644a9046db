// Drawing quad edges: any orientation, any pen width, clipped to the canvas
// whatever the coordinates.
#include "overlay/quad_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

namespace pellora::overlay {
namespace {

constexpr Rgb kInk{200, 10, 30};

Canvas blank_canvas(std::uint32_t width, std::uint32_t height) {
  return Canvas{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
}

using Pixels = std::set<std::pair<std::int64_t, std::int64_t>>;

// Every pixel painted in kInk; fails on any byte that is neither ink nor
// untouched.
Pixels painted(const Canvas& canvas) {
  Pixels pixels;
  for (std::uint32_t y = 0; y < canvas.height; ++y) {
    for (std::uint32_t x = 0; x < canvas.width; ++x) {
      const std::uint8_t* p = &canvas.rgba[(std::size_t{y} * canvas.width + x) * 4];
      if (p[3] == 0) {
        EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << "," << y;
        continue;
      }
      EXPECT_EQ(Rgb(p[0], p[1], p[2]), kInk) << x << "," << y;
      EXPECT_EQ(p[3], 255) << x << "," << y;
      pixels.emplace(x, y);
    }
  }
  return pixels;
}

// In every direction a one-pixel segment is a connected run from the pixel
// of one end to the pixel of the other, one pixel per step along its major
// axis, each pixel within half a pixel of the ideal line between them.
TEST(QuadDrawingTest, SegmentsRunBetweenTheirEndsInEveryDirection) {
  const std::pair<model::Point, model::Point> segments[] = {
      {{2.5, 3.2}, {27.9, 11.4}}, {{27.9, 11.4}, {2.5, 3.2}}, {{4, 2}, {9, 28}},
      {{9, 28}, {4, 2}},          {{26, 3}, {3, 17}},         {{3, 17}, {26, 3}},
      {{12, 1}, {5, 29}},         {{5, 29}, {12, 1}},         {{1, 15}, {28, 15}},
      {{15, 29.99}, {15, 0}},     {{0, 0}, {29, 29}},         {{29, 0}, {0, 29}},
      {{7.3, 7.9}, {7.6, 7.1}},
  };
  for (const auto& [from, to] : segments) {
    SCOPED_TRACE(testing::Message() << from.x << "," << from.y << " to " << to.x << "," << to.y);
    Canvas canvas = blank_canvas(30, 30);
    draw_segment(canvas, from, to, kInk, 1);
    const Pixels pixels = painted(canvas);

    const double x0 = std::floor(from.x), y0 = std::floor(from.y);
    const double x1 = std::floor(to.x), y1 = std::floor(to.y);
    EXPECT_TRUE(pixels.contains({x0, y0}));
    EXPECT_TRUE(pixels.contains({x1, y1}));
    const double dx = x1 - x0, dy = y1 - y0;
    EXPECT_EQ(pixels.size(), std::max(std::abs(dx), std::abs(dy)) + 1);
    const double length = std::hypot(dx, dy);
    for (const auto& [x, y] : pixels) {
      const double off_line = length == 0 ? std::hypot(x - x0, y - y0)
                                          : std::abs(dx * (y - y0) - dy * (x - x0)) / length;
      EXPECT_LE(off_line, 0.5 + 1e-9) << x << "," << y;
    }
  }
}

TEST(QuadDrawingTest, PenWidthCentresOnTheSegmentLeaningDownWhenEven) {
  const struct {
    int pen_width;
    std::int64_t first_row, last_row;
  } cases[] = {{1, 5, 5}, {2, 5, 6}, {3, 4, 6}, {4, 4, 7}, {0, 5, 5}, {99, 2, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pen_width);
    Canvas canvas = blank_canvas(20, 12);
    draw_segment(canvas, {6, 5.5}, {12, 5.5}, kInk, c.pen_width);
    Pixels expected;
    const std::int64_t half = (std::clamp(c.pen_width, 1, 8) - 1) / 2;
    for (std::int64_t y = c.first_row; y <= c.last_row; ++y) {
      for (std::int64_t x = 6 - half; x <= 12 - half + (c.last_row - c.first_row); ++x) {
        expected.emplace(x, y);
      }
    }
    EXPECT_EQ(painted(canvas), expected);
  }
}

// Coordinates far off the canvas, up to the largest doubles, are clipped
// before the walk: the visible part is drawn and nothing else is done.
TEST(QuadDrawingTest, ClipsFarAndHugeCoordinatesToTheCanvas) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const auto row = [](std::int64_t y) {
    Pixels pixels;
    for (std::int64_t x = 0; x < 20; ++x) pixels.emplace(x, y);
    return pixels;
  };
  const auto column = [](std::int64_t x) {
    Pixels pixels;
    for (std::int64_t y = 0; y < 10; ++y) pixels.emplace(x, y);
    return pixels;
  };
  const struct {
    const char* name;
    model::Point from, to;
    Pixels expected;
  } cases[] = {
      {"across far ends", {-1e12, 5.5}, {1e12, 5.5}, row(5)},
      {"largest doubles", {3.5, -kMax}, {3.5, kMax}, column(3)},
      // Its length does not fit a double; at the canvas it is level at y 5.
      {"span past the largest double", {-kMax, 0}, {kMax, 10}, row(5)},
      {"lowest double to the canvas",
       {-kMax, 9.2},
       {10.4, 9.2},
       [] {
         Pixels p;
         for (std::int64_t x = 0; x <= 10; ++x) p.emplace(x, 9);
         return p;
       }()},
      {"diagonal from far off",
       {-100.5, -100.5},
       {5.5, 5.5},
       [] {
         Pixels p;
         for (std::int64_t i = 0; i <= 5; ++i) p.emplace(i, i);
         return p;
       }()},
      {"beside the canvas", {25, -40}, {25, 40}, {}},
      {"above the canvas", {-5, -3}, {30, -3}, {}},
      {"not a number", {std::nan(""), 1}, {5, 5}, {}},
      {"infinite", {1, 1}, {std::numeric_limits<double>::infinity(), 1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas = blank_canvas(20, 10);
    draw_segment(canvas, c.from, c.to, kInk, 1);
    EXPECT_EQ(painted(canvas), c.expected);
  }
}

// A square turned 45 degrees: its outline and nothing inside or outside.
TEST(QuadDrawingTest, DrawsTheClosedOutlineOfATurnedQuad) {
  Canvas canvas = blank_canvas(21, 21);
  const model::Quad diamond = {{{10, 2}, {18, 10}, {10, 18}, {2, 10}}};
  draw_quad(canvas, diamond, kInk, 1);
  const Pixels pixels = painted(canvas);
  EXPECT_EQ(pixels.size(), 32u);
  for (const auto& [x, y] : pixels) {
    EXPECT_EQ(std::abs(x - 10) + std::abs(y - 10), 8) << x << "," << y;
  }
}

}  // namespace
}  // namespace pellora::overlay
