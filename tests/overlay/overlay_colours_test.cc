// The colour legend: tokens by box precision, lines by confidence.
#include "overlay/overlay_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellora::overlay {
namespace {

TEST(OverlayColoursTest, LinesRunFromRedToGreenWithConfidence) {
  // The colours fit red = 255 * (1 - c) and green = 255 * c, rounded to nearest. For 0.5 both are
  // 127.5 and become 128; for 0.9612783789634705 green is 245.13, so 245, and red is 9.87, so 10.
  // Infinity is clamped like 7.0, while NaN counts as having no confidence.
  const struct {
    std::optional<double> confidence;
    Rgb colour;
  } cases[] = {
      {0.0, {255, 0, 0}},
      {1.0, {0, 255, 0}},
      {0.5, {128, 128, 0}},
      {0.9612783789634705, {10, 245, 0}},
      {-0.25, {255, 0, 0}},  // outside 0 to 1: the nearer end
      {7.0, {0, 255, 0}},
      {std::numeric_limits<double>::infinity(), {0, 255, 0}},
      {std::nullopt, kUnratedLineColour},
      {std::nan(""), kUnratedLineColour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.confidence ? std::to_string(*c.confidence) : "none");
    EXPECT_EQ(line_colour(c.confidence), c.colour);
  }
}

TEST(OverlayColoursTest, EveryKindOfQuadHasItsOwnColour) {
  const Rgb word = token_colour(model::BoxPrecision::word);
  const Rgb line = token_colour(model::BoxPrecision::line);
  EXPECT_EQ(word, kWordTokenColour);
  EXPECT_EQ(line, kLineTokenColour);
  // Samples across the scale, ends included: a tint equal to a fixed colour would make two kinds
  // of quad look alike.
  for (const double confidence : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const Rgb tint = line_colour(confidence);
    EXPECT_NE(tint, word);
    EXPECT_NE(tint, line);
    EXPECT_NE(tint, kUnratedLineColour);
  }
  EXPECT_NE(word, line);
  EXPECT_NE(word, kUnratedLineColour);
  EXPECT_NE(line, kUnratedLineColour);
}

}  // namespace
}  // namespace pellora::overlay
