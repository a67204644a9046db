/*
 * Checks the conversion of a quadrilateral from normalized image coordinates, with y up, into
 * raster pixels with y down. Tables of corners go through normalized_quad: some must be refused
 * with a particular message, others must map to exact points on a 1000 by 800 raster.
 * rectangle_quad is then checked to take its corners from an observation object and to leave the
 * object's reference count alone.
 */
#include "page/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/ref.h"

namespace pellora::vision {
namespace {

using Corners = std::array<apple::CGPoint, 4>;

// The messages tell the refusals apart: a corner that is not finite or lies outside the band from
// -0.05 to 1.05; a shape wholly past one edge of the image; a shape without area, or one that
// misses the image although it overlaps it on each axis.
constexpr std::string_view kInvalidCorner = "convert Vision geometry: invalid normalized corner";
constexpr std::string_view kOutside = "convert Vision geometry: observation outside image";
constexpr std::string_view kOutsideOrDegenerate =
    "convert Vision geometry: observation outside image or degenerate";

// An upright rectangle given by its normalized edges (y up).
Corners upright(double left, double bottom, double right, double top) {
  // The order is top left, top right, bottom right, bottom left; with y up, top is the larger
  // value.
  return {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

// Exact comparison works for the tables because coordinates that are not clamped are binary
// fractions, such as 0.03125, and scale to 1000 and 800 without rounding.
void expect_quad(const std::expected<model::Quad, std::string>& result,
                 const std::array<model::Point, 4>& expected, std::string_view name) {
  ASSERT_TRUE(result) << name << ": " << result.error();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*result)[i].x, expected[i].x) << name << " corner " << i;
    EXPECT_EQ((*result)[i].y, expected[i].y) << name << " corner " << i;
  }
}

TEST(GeometryTest, RejectsImplausibleOrNonOverlappingQuadrilaterals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The next double outside each bound. The bounds themselves are accepted in the mapping test
  // below, so the band includes them.
  const double below_band = std::nextafter(-0.05, -1.0);
  const double above_band = std::nextafter(1.05, 2.0);
  struct Case {
    std::string_view name;
    Corners corners;
    std::string_view message;
  };
  // Touching is not enough: x from -0.05 to 0.0 shares just an edge with the image. The shapes
  // beyond the corner span -0.05 to 0.02 on both axes, which overlaps 0 to 1, yet their nearest
  // edge lies where x + y = -0.03, and no point of the image has a sum below 0. Both windings are
  // tried because the side of an edge changes sign with the winding.
  const Case cases[] = {
      {"NaN x", {{{nan, 0.5}, {0.6, 0.5}, {0.6, 0.4}, {0.5, 0.4}}}, kInvalidCorner},
      {"NaN y", {{{0.5, 0.5}, {0.6, 0.5}, {0.6, nan}, {0.5, 0.4}}}, kInvalidCorner},
      {"infinite x", {{{0.5, 0.5}, {inf, 0.5}, {0.6, 0.4}, {0.5, 0.4}}}, kInvalidCorner},
      {"minus infinite y", {{{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.4}, {0.5, -inf}}}, kInvalidCorner},
      {"x just below the band", upright(below_band, 0.2, 0.5, 0.4), kInvalidCorner},
      {"x just above the band", upright(0.5, 0.2, above_band, 0.4), kInvalidCorner},
      {"y just below the band", upright(0.2, below_band, 0.5, 0.4), kInvalidCorner},
      {"y just above the band", upright(0.2, 0.2, 0.5, above_band), kInvalidCorner},
      {"all x in the left band", upright(-0.05, 0.2, 0.0, 0.4), kOutside},
      {"all x in the right band", upright(1.0, 0.2, 1.05, 0.4), kOutside},
      {"all y in the bottom band", upright(0.2, -0.05, 0.4, 0.0), kOutside},
      {"all y in the top band", upright(0.2, 1.0, 0.4, 1.05), kOutside},
      {"four equal corners",
       {{{0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}}},
       kOutsideOrDegenerate},
      {"corners on the diagonal",
       {{{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, {0.4, 0.4}}},
       kOutsideOrDegenerate},
      // Passes the axis check, but the image lies beyond its first edge.
      {"beyond the lower-left corner",
       {{{-0.05, 0.02}, {0.02, -0.05}, {0.01, -0.05}, {-0.05, 0.01}}},
       kOutsideOrDegenerate},
      {"beyond the lower-left corner, other winding",
       {{{-0.05, 0.01}, {0.01, -0.05}, {0.02, -0.05}, {-0.05, 0.02}}},
       kOutsideOrDegenerate},
  };
  for (const Case& c : cases) {
    const auto result = normalized_quad(c.corners, 1000, 800);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.message) << c.name;
  }
}

TEST(GeometryTest, MapsEachCornerOntoTheRasterWithYFlipped) {
  struct Case {
    std::string_view name;
    Corners corners;
    std::array<model::Point, 4> quad;
  };
  // After clamping to 0 to 1, x becomes x * 1000 and y becomes (1 - y) * 800. The inner
  // rectangle's top left (0.25, 0.5) gives (250, 400); the clamped case's (-0.03, 1.04) becomes
  // (0, 1) and lands on (0, 0).
  const Case cases[] = {
      {"whole image", upright(0, 0, 1, 1), {{{0, 0}, {1000, 0}, {1000, 800}, {0, 800}}}},
      {"inner rectangle",
       upright(0.25, 0.25, 0.5, 0.5),
       {{{250, 400}, {500, 400}, {500, 600}, {250, 600}}}},
      // The band's own bounds are plausible; the corners clamp onto the edges.
      {"tolerance band bounds",
       upright(-0.05, -0.05, 1.05, 1.05),
       {{{0, 0}, {1000, 0}, {1000, 800}, {0, 800}}}},
      {"clamped corners",
       upright(-0.03, 0.5, 0.5, 1.04),
       {{{0, 0}, {500, 0}, {500, 400}, {0, 400}}}},
      // Corners 2 and 3 coincide: that zero-length edge says nothing.
      {"triangle with a zero-length edge",
       {{{0.125, 0.875}, {0.875, 0.875}, {0.5, 0.125}, {0.5, 0.125}}},
       {{{125, 100}, {875, 100}, {500, 700}, {500, 700}}}},
      // Overlaps the image only near its corner.
      {"straddling the lower-left corner",
       {{{-0.03125, 0.03125}, {0.03125, 0.03125}, {0.03125, -0.03125}, {-0.03125, -0.03125}}},
       {{{0, 775}, {31.25, 775}, {31.25, 800}, {0, 800}}}},
      {"rotated quadrilateral",
       {{{0.25, 0.75}, {0.75, 0.875}, {0.875, 0.375}, {0.375, 0.25}}},
       {{{250, 200}, {750, 100}, {875, 500}, {375, 600}}}},
  };
  for (const Case& c : cases) expect_quad(normalized_quad(c.corners, 1000, 800), c.quad, c.name);
}

TEST(GeometryTest, EitherWindingMapsEveryCornerToTheSamePoint) {
  const Corners clockwise{{{0.25, 0.75}, {0.75, 0.875}, {0.875, 0.375}, {0.375, 0.25}}};
  // The same first corner with the rest reversed, so the expected quad is the forward result in
  // the order 0, 3, 2, 1.
  const Corners counterclockwise{{clockwise[0], clockwise[3], clockwise[2], clockwise[1]}};
  const auto forward = normalized_quad(clockwise, 1000, 800);
  const auto backward = normalized_quad(counterclockwise, 1000, 800);
  ASSERT_TRUE(forward) << forward.error();
  expect_quad(backward, {{(*forward)[0], (*forward)[3], (*forward)[2], (*forward)[1]}},
              "counterclockwise");
}

TEST(GeometryTest, UprightTextKeepsTopLeftFirst) {
  const auto quad = normalized_quad(upright(0.1, 0.6, 0.3, 0.7), 2550, 3300);
  ASSERT_TRUE(quad) << quad.error();
  // The top-left corner has the larger normalized y and the smaller raster y.
  EXPECT_LT((*quad)[0].y, (*quad)[3].y);
  EXPECT_LT((*quad)[0].x, (*quad)[1].x);
  // Written as a calculation and not as 990, because 1 - 0.7 is not exactly 0.3 in doubles and the
  // comparison is exact.
  EXPECT_EQ((*quad)[0].y, (1 - 0.7) * 3300);
}

TEST(GeometryTest, RectangleQuadReadsTheObservationsCorners) {
  // The inner scope drops both observations before the count is compared again, so a reference
  // kept by rectangle_quad would leave it higher.
  const std::size_t live_before = apple::Object::live_objects();
  {
    auto observation = apple::make_object<apple::VNRectangleObservation>(
        apple::CGPoint{0, 1}, apple::CGPoint{1, 1}, apple::CGPoint{1, 0.25},
        apple::CGPoint{0.5, 0.25});
    expect_quad(rectangle_quad(*observation, 1000, 800),
                {{{0, 0}, {1000, 0}, {1000, 600}, {500, 600}}}, "observation");
    // Borrowed: no reference taken or dropped.
    EXPECT_EQ(observation->retain_count(), 1u);

    // Every x lies between 1 and 1.05, inside the tolerance band but to the right of the image.
    auto outside = apple::make_object<apple::VNRectangleObservation>(
        apple::CGPoint{1.01, 0.5}, apple::CGPoint{1.04, 0.5}, apple::CGPoint{1.04, 0.4},
        apple::CGPoint{1.01, 0.4});
    const auto result = rectangle_quad(*outside, 1000, 800);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kOutside);
  }
  EXPECT_EQ(apple::Object::live_objects(), live_before);
}

}  // namespace
}  // namespace pellora::vision
