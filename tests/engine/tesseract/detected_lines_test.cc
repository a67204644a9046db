#include "engine/tesseract/detected_lines.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <vector>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {
namespace {

struct Box {
  int left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

Box box_of(const LineImage& line) {
  return {line.box.left, line.box.top, line.box.right, line.box.bottom};
}

TEST(DetectedLines, AddsTheDetectorsLinesTheLayoutMissedAndReadsRowByRow) {
  // A receipt as the layout analysis saw it: the items, then the prices
  // as a column of their own; it missed the second price and a field
  // typed on an underline, which the detector found.
  const PixHandle page(pixCreate(600, 300, 8));
  ASSERT_TRUE(page);
  pixSetAll(page.get());
  const PixHandle ink(pixCreate(600, 300, 1));
  ASSERT_TRUE(ink);
  std::vector<LineImage> layout;
  for (const PixelBox box : {PixelBox{20, 20, 200, 50}, PixelBox{20, 70, 180, 100},
                             PixelBox{500, 20, 570, 50}}) {
    layout.push_back(crop_line(page.get(), box));
  }
  const std::vector<TextBox> detected = {
      {18, 16, 204, 54, 0.9f},   // the first item again
      {496, 16, 574, 54, 0.9f},  // the first price again
      {496, 66, 574, 104, 0.8f}, // the second price, missed
      {20, 200, 300, 236, 0.9f}, // the field on its underline, missed
  };
  std::vector<LineImage> lines = missed_lines(layout, detected, page.get(), ink.get());
  for (LineImage& line : layout) lines.push_back(std::move(line));
  lines = in_line_order(std::move(lines), false);
  std::vector<Box> boxes;
  for (const LineImage& line : lines) boxes.push_back(box_of(line));
  EXPECT_EQ(boxes, (std::vector<Box>{{20, 20, 200, 50},
                                     {500, 20, 570, 50},
                                     {20, 70, 180, 100},
                                     {496, 66, 574, 104},
                                     {20, 200, 300, 236}}));
  for (const LineImage& line : lines) EXPECT_TRUE(line.image);
}

TEST(DetectedLines, ACropOfTheDetectorsLineKeepsOnlyItsBoxOnTheCropsGround) {
  // Grey ground (200); ink of the line above reaching into the crop's
  // padding, and the line's own ink inside its box.
  const PixHandle page(pixCreate(200, 100, 8));
  ASSERT_TRUE(page);
  pixSetAllArbitrary(page.get(), 200);
  const BoxHandle above(boxCreate(0, 30, 200, 10));
  pixSetInRectArbitrary(page.get(), above.get(), 0);
  const BoxHandle own(boxCreate(60, 50, 80, 10));
  pixSetInRectArbitrary(page.get(), own.get(), 0);
  const PixelBox box{40, 40, 160, 70};
  const LineImage line = crop_detected_line(page.get(), box, nullptr);
  ASSERT_TRUE(line.image);
  ASSERT_LT(line.top, box.top);  // the crop's padding holds the line above
  const auto at = [&](int x, int y) {
    l_uint32 value = 0;
    pixGetPixel(line.image.get(), x - line.left, y - line.top, &value);
    return static_cast<int>(value);
  };
  EXPECT_NEAR(at(50, line.top), 200, 2);  // painted the ground's shade
  EXPECT_NEAR(at(41, 41), 200, 2);
  EXPECT_EQ(at(100, 55), 0);
}

}  // namespace
}  // namespace pellora::apple
