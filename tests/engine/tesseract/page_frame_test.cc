/*
 * Checks that PageFrame takes a box in a prepared image back to the raster it came from, as four
 * normalized corners with y running up. Helpers turn those corners into raster pixels again, so
 * most expectations are written in pixels. The tests go from the bare raster through single steps
 * and chains of them to a real run of the same steps in Leptonica, which the frame must agree
 * with.
 */
#include "engine/tesseract/page_frame.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <array>
#include <cmath>
#include <numbers>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {
namespace {

// A corner in raster pixels, read back from its normalized form.
struct RasterPoint {
  double x;
  double y;
};

// Undoes the normalization only, so width and height must be the raster's, not the prepared
// image's. On a raster of 1000 x 500, (0.1, 0.9) comes back as (100, 50).
std::array<RasterPoint, 4> on_raster(const PageFrame& frame, PixelBox box, double width,
                                     double height) {
  const auto normalized = frame.normalized_corners(box);
  std::array<RasterPoint, 4> points;
  for (std::size_t i = 0; i < 4; ++i) {
    points[i] = {normalized[i].x * width, (1 - normalized[i].y) * height};
  }
  return points;
}

void expect_points(const std::array<RasterPoint, 4>& actual,
                   const std::array<RasterPoint, 4>& expected, double tolerance) {
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "corner " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "corner " << i;
  }
}

TEST(PageFrame, TheRasterItselfFlipsYAndDividesByItsSize) {
  const auto corners = PageFrame(1000, 500).normalized_corners({100, 50, 300, 150});
  const std::array<CGPoint, 4> expected{CGPoint{0.1, 0.9}, {0.3, 0.9}, {0.3, 0.7}, {0.1, 0.7}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(corners[i].x, expected[i].x);
    EXPECT_DOUBLE_EQ(corners[i].y, expected[i].y);
  }
}

TEST(PageFrame, ClampsABoxReachingPastTheRaster) {
  // Corners 0 and 2 are opposite each other, so between them they show the clamping of all four
  // edges.
  const auto corners = PageFrame(1000, 500).normalized_corners({-5, -5, 1005, 505});
  EXPECT_EQ(corners[0].x, 0.0);
  EXPECT_EQ(corners[0].y, 1.0);
  EXPECT_EQ(corners[2].x, 1.0);
  EXPECT_EQ(corners[2].y, 0.0);
}

// Each step taken back exactly, corners in the order of the text as the
// prepared image shows it upright.
TEST(PageFrame, TakesEachStepBackToTheRaster) {
  const PageFrame raster(1000, 500);
  // Steps are undone last first. In the final case the region is 400 x 300, scaled to 800 x 600
  // and turned to 600 x 800. The prepared (50, 0) was (0, 550) before the turn, (0, 275) before
  // the scaling, and (200, 375) once the region's corner is added.
  const struct {
    const char* what;
    PageFrame frame;
    PixelBox box;
    std::array<RasterPoint, 4> expected;  // top-left, top-right, bottom-right, bottom-left
  } cases[] = {
      {"scaled by 2.5, fractions kept", raster.scaled(2.5), {25, 26, 250, 101},
       {{{10, 10.4}, {100, 10.4}, {100, 40.4}, {10, 40.4}}}},
      {"turned a quarter clockwise: the text's top-left is the raster's bottom-left",
       raster.turned(1), {0, 0, 50, 100},
       {{{0, 500}, {0, 450}, {100, 450}, {100, 500}}}},
      {"turned half way: the text's top-left is the raster's bottom-right", raster.turned(2),
       {0, 0, 100, 50},
       {{{1000, 500}, {900, 500}, {900, 450}, {1000, 450}}}},
      {"turned three quarters: the text's top-left is the raster's top-right",
       raster.turned(3), {0, 0, 50, 100},
       {{{1000, 0}, {1000, 50}, {900, 50}, {900, 0}}}},
      {"scaled, then turned half way", raster.scaled(2).turned(2), {0, 0, 200, 100},
       {{{1000, 500}, {900, 500}, {900, 450}, {1000, 450}}}},
      {"in a border of 10 pixels", raster.straightened(10, 0), {10, 10, 110, 60},
       {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}}},
      {"cut to a region: moved by its corner", raster.cut_to({200, 100, 600, 400}),
       {0, 0, 100, 50}, {{{200, 100}, {300, 100}, {300, 150}, {200, 150}}}},
      {"cut, scaled and turned a quarter: turned within the region",
       raster.cut_to({200, 100, 600, 400}).scaled(2).turned(1), {0, 0, 50, 100},
       {{{200, 400}, {200, 375}, {250, 375}, {250, 400}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_points(on_raster(c.frame, c.box, 1000, 500), c.expected, 1e-9);
  }
}

TEST(PageFrame, UndoesAClockwiseRotationAboutTheBorderedCentre) {
  // 100 x 60 in a border of 20: 140 x 100, centre (70, 50). Turned a
  // quarter clockwise about it, the bordered image's point (70, 10) above
  // the centre came from (30, 50), left of it: (10, 30) on the raster.
  const PageFrame frame = PageFrame(100, 60).straightened(20, std::numbers::pi / 2);
  // A box without width or height puts all four corners on one point, so checking the first is
  // enough.
  const auto points = on_raster(frame, {70, 10, 70, 10}, 100, 60);
  EXPECT_NEAR(points[0].x, 10, 1e-9);
  EXPECT_NEAR(points[0].y, 30, 1e-9);
}

// The frame follows what Leptonica does to the page: a mark drawn on a
// raster is found, after the engine's steps, where the frame says.
TEST(PageFrame, AgreesWithLeptonicasCuttingScalingTurningAndRotation) {
  constexpr int kWidth = 300;
  constexpr int kHeight = 200;
  const PixHandle raster(pixCreate(kWidth, kHeight, 8));
  // Setting every bit of an 8-bit image makes it white (255); clearing them for the square makes
  // it black (0).
  pixSetAll(raster.get());
  // A dark square, 10 pixels a side, at (40, 150).
  pixRasterop(raster.get(), 40, 150, 10, 10, PIX_CLR, nullptr, 0, 0);

  constexpr l_float32 kScale = 2;
  constexpr int kTurns = 3;
  constexpr int kPad = 60;
  const double radians = 4 * std::numbers::pi / 180;
  constexpr PixelBox kRegion{20, 100, 280, 190};
  // The square's centre (45, 155) becomes (25, 55) in the cut, (50, 110) scaled, (110, 470) after
  // three quarter turns and (170, 530) inside the border, before the last rotation by 4 degrees.
  const BoxHandle region(boxCreate(kRegion.left, kRegion.top, kRegion.right - kRegion.left,
                                   kRegion.bottom - kRegion.top));
  const PixHandle cut(pixClipRectangle(raster.get(), region.get(), nullptr));
  ASSERT_TRUE(cut);
  const PixHandle scaled(pixScale(cut.get(), kScale, kScale));
  const PixHandle turned(pixRotateOrth(scaled.get(), kTurns));
  const PixHandle bordered(pixAddBorder(turned.get(), kPad, 255));
  // Zero width and height keep pixRotate from embedding the image in a larger one, so the bordered
  // size stays as the frame reckons it.
  const PixHandle rotated(pixRotate(bordered.get(), static_cast<l_float32>(radians),
                                    L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
  ASSERT_TRUE(rotated);

  // The dark square's centre in the prepared image.
  const PixHandle dark(pixThresholdToBinary(rotated.get(), 128));
  l_float32 x = 0;
  l_float32 y = 0;
  // Thresholding sets the pixels darker than 128, so the centroid weighs the square alone and not
  // the white brought in around it.
  ASSERT_EQ(pixCentroid(dark.get(), nullptr, nullptr, &x, &y), 0);

  // The calls must follow the order of the Leptonica steps above: a cut after scaling, for one,
  // would be in other pixels.
  const PageFrame frame =
      PageFrame(kWidth, kHeight).cut_to(kRegion).scaled(kScale).turned(kTurns).straightened(
          kPad, radians);
  // Rounding moves the point by up to half a prepared pixel each way, about a quarter of a raster
  // pixel at scale 2, well within the tolerance of 1.
  const int px = static_cast<int>(std::lround(x));
  const int py = static_cast<int>(std::lround(y));
  const auto points = on_raster(frame, {px, py, px, py}, kWidth, kHeight);
  EXPECT_NEAR(points[0].x, 45, 1.0);
  EXPECT_NEAR(points[0].y, 155, 1.0);
}

}  // namespace
}  // namespace pellora::apple
