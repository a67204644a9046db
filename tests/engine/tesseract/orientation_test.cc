/*
 * Draws a grid of equal filled rectangles on a blank binary page and checks whether
 * has_characters_to_orient finds enough of them shaped like characters, varying their count, size
 * and proportions.
 */
#include "engine/tesseract/orientation.h"

#include <gtest/gtest.h>

namespace pellora::apple {
namespace {

// A page of count pieces of ink, each width x height pixels, set apart.
PixHandle pieces(int count, int width, int height) {
  PixHandle page(pixCreate(1000, 400, 1));
  if (!page) return page;
  for (int i = 0; i < count; ++i) {
    // Twenty pieces go on a row, 48 pixels apart across and 60 down, so even the 21-pixel-wide
    // ones never touch; the 25th starts at (202, 70).
    pixRasterop(page.get(), 10 + (i % 20) * 48, 10 + (i / 20) * 60, width, height, PIX_SET,
                nullptr, 0, 0);
  }
  return page;
}

TEST(OrientationDetector, IsAskedOnlyWithCharactersEnoughToDecideUpon) {
  struct Case {
    const char* name;
    int count;
    int width;
    int height;
    bool enough;
  };
  // A proportion of exactly two passes, as 10 x 20 does; 9 x 20 and 21 x 10 are just past it.
  const Case cases[] = {
      {"25 characters", 25, 12, 20, true},
      {"24 characters: a line", 24, 12, 20, false},
      {"characters 10 pixels tall", 25, 10, 10, true},
      {"characters 9 pixels tall", 25, 9, 9, false},
      {"characters twice as tall as wide", 25, 10, 20, true},
      {"pieces more than twice as tall as wide", 25, 9, 20, false},
      {"pieces more than twice as wide as tall", 25, 21, 10, false},
      {"blank", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle page = pieces(c.count, c.width, c.height);
    ASSERT_TRUE(page);
    EXPECT_EQ(has_characters_to_orient(page.get()), c.enough);
  }
}

}  // namespace
}  // namespace pellora::apple
