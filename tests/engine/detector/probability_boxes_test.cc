/*
 * Paints rectangles of probability on a blank map and checks which boxes probability_boxes
 * returns, where their edges fall and in what order they come. The calls pass the map's size
 * first, then the used area, which may be smaller.
 */
#include "engine/detector/probability_boxes.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellora::apple {
namespace {

// A width x height map of zeros with rectangles of the given probability.
struct Map {
  int width;
  int height;
  std::vector<float> values;

  Map(int w, int h) : width(w), height(h), values(static_cast<std::size_t>(w) * h, 0.0f) {}
  // Right and bottom are exclusive, and the rectangle must lie inside the map because the index is
  // not checked.
  Map& fill(int left, int top, int right, int bottom, float probability) {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) values[static_cast<std::size_t>(y) * width + x] = probability;
    }
    return *this;
  }
};

TEST(ProbabilityBoxes, GrowsEachConfidentCoreBackToItsLine) {
  // A 100 x 10 core grows by 100 * 10 * 1.5 / 220 = 6.8 px each way.
  Map map(256, 96);
  // The lower core is painted first, yet must come second. Its top is 60 - 6.8 = 53.2, expected as
  // 53.
  map.fill(20, 60, 120, 70, 0.9f).fill(20, 20, 120, 30, 0.8f);
  const auto boxes = probability_boxes(map.values, map.width, map.height, 256, 96);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].left, 13);
  EXPECT_EQ(boxes[0].top, 13);
  EXPECT_EQ(boxes[0].right, 127);
  EXPECT_EQ(boxes[0].bottom, 37);
  EXPECT_NEAR(boxes[0].score, 0.8, 1e-6);
  EXPECT_EQ(boxes[1].top, 53);  // top to bottom
}

TEST(ProbabilityBoxes, LeavesOutDoubtfulCoresSpecksAndPadding) {
  struct Case {
    const char* what;
    int left, top, right, bottom;
    float probability;
  };
  const std::vector<Case> cases = {
      {"a core below the box score", 10, 10, 100, 20, 0.5f},
      {"a core at the pixel threshold", 10, 10, 100, 20, 0.3f},
      {"a speck two pixels tall", 10, 10, 100, 12, 0.99f},
      {"a core in the padding past the used area", 10, 70, 100, 90, 0.99f},
  };
  for (const Case& c : cases) {
    Map map(128, 96);
    map.fill(c.left, c.top, c.right, c.bottom, c.probability);
    // Only 64 of the 96 rows are used, so the core starting at row 70 is padding.
    EXPECT_TRUE(probability_boxes(map.values, 128, 96, 128, 64).empty()) << c.what;
  }
}

TEST(ProbabilityBoxes, ClipsGrownBoxesToTheUsedAreaAndRejectsMismatchedMaps) {
  Map map(64, 64);
  // Growth here is 40 * 8 * 1.5 / 96 = 5 px, which would put left and top at -5 without clipping.
  map.fill(0, 0, 40, 8, 0.9f);
  const auto boxes = probability_boxes(map.values, 64, 64, 50, 50);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].left, 0);
  EXPECT_EQ(boxes[0].top, 0);
  EXPECT_LE(boxes[0].right, 50);
  // The map holds 4096 values, but 64 x 63 needs 4032.
  EXPECT_TRUE(probability_boxes(map.values, 64, 63, 64, 63).empty());
  EXPECT_TRUE(probability_boxes({}, 0, 0, 0, 0).empty());
}

}  // namespace
}  // namespace pellora::apple
