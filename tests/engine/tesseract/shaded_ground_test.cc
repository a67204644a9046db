#include "engine/tesseract/shaded_ground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pellora::apple {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 120;

// A grey page whose ground at column x has the shade ground(x), with rows
// of letter-sized blocks of the shade ink on it.
PixHandle page_on(const std::function<int(int)>& ground, int ink) {
  PixHandle page(pixCreate(kWidth, kHeight, 8));
  if (!page) return page;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixSetPixel(page.get(), x, y, ground(x));
  }
  for (int row = 0; row < 3; ++row) {
    for (int x = 10; x + 8 < kWidth; x += 12) {
      for (int y = 15 + 35 * row; y < 30 + 35 * row; ++y) {
        for (int dx = 0; dx < 8; ++dx) pixSetPixel(page.get(), x + dx, y, ink);
      }
    }
  }
  return page;
}

// Ground of one shade left of the middle and another right of it.
std::function<int(int)> halves(int left, int right) {
  return [=](int x) { return x < kWidth / 2 ? left : right; };
}

// Ground darkest at the left, lighter in each of the first steps tiles of
// ground (30 pixels wide) to its right by an even share of the way to
// lightest, then even.
std::function<int(int)> stairs(int darkest, int lightest, int steps) {
  return [=](int x) { return darkest + (lightest - darkest) * std::min(x / 30, steps) / steps; };
}

int shade_at(Pix* page, int x, int y) {
  l_uint32 value = 0;
  pixGetPixel(page, x, y, &value);
  return static_cast<int>(value);
}

TEST(EvenedGround, EvensOutOnlyAGroundThatVariesWidelyAndGradually) {
  struct Case {
    const char* name;
    std::function<int(int)> ground;
    bool evened;
  };
  const Case cases[] = {
      {"white", halves(255, 255), false},
      {"evenly tinted", halves(160, 160), false},
      {"shaded by 60 levels", stairs(180, 240, 3), false},
      {"shaded by 61 levels", stairs(179, 240, 3), true},
      {"shaded by 25 levels a tile", stairs(170, 245, 3), true},
      {"shaded by 26 levels a tile", stairs(167, 245, 3), false},
      {"a grey block beside white", halves(160, 250), false},
      {"shaded from 60 % grey to white",
       [](int x) { return 150 + 100 * x / (kWidth - 1); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle page = page_on(c.ground, 0);
    ASSERT_TRUE(page);
    EXPECT_EQ(evened_ground(page.get()) != nullptr, c.evened);
  }
}

TEST(EvenedGround, LeavesAPageOfLightPrintOnADarkGroundAsItIs) {
  // Large light print, shaded from 150 to 250 as a ground might be.
  PixHandle page(pixCreate(kWidth, kHeight, 8));
  ASSERT_TRUE(page);
  pixSetAllArbitrary(page.get(), 30);
  for (int top = 5; top + 20 <= kHeight; top += 50) {
    for (int y = top; y < top + 20; ++y) {
      for (int x = 5; x < kWidth - 5; ++x) {
        pixSetPixel(page.get(), x, y, 150 + 100 * x / (kWidth - 1));
      }
    }
  }
  EXPECT_EQ(evened_ground(page.get()), nullptr);
}

TEST(EvenedGround, BringsAShadedGroundToOneShadeAndKeepsThePrintDark) {
  const PixHandle page = page_on([](int x) { return 150 + 100 * x / (kWidth - 1); }, 20);
  ASSERT_TRUE(page);
  const PixHandle evened = evened_ground(page.get());
  ASSERT_TRUE(evened);
  // Ground between the rows of print, at the dark end and the light end.
  const int dark_end = shade_at(evened.get(), 5, 5);
  const int light_end = shade_at(evened.get(), kWidth - 5, 5);
  EXPECT_NEAR(dark_end, light_end, 15);
  EXPECT_GT(dark_end, 150);
  // Print at the dark end.
  EXPECT_LT(shade_at(evened.get(), 12, 20), dark_end / 2);
}

TEST(EvenedGround, TurnsLightPrintOnTheDarkEndOfAShadedGroundDark) {
  // A slide's gradient, from dark grey at the left to light grey at the
  // right, with light print at its dark end and dark print at its light
  // end, as such a slide's title and its lines of text are printed.
  constexpr int kPageWidth = 600;
  constexpr int kPageHeight = 240;
  const auto ground = [](int x) { return 30 + 200 * x / (kPageWidth - 1); };
  PixHandle page(pixCreate(kPageWidth, kPageHeight, 8));
  ASSERT_TRUE(page);
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) pixSetPixel(page.get(), x, y, ground(x));
  }
  for (int row = 0; row < 5; ++row) {
    for (int x = 10; x + 8 < kPageWidth; x += 12) {
      const int print = x < kPageWidth / 3 ? ground(x) + 90 : x > 2 * kPageWidth / 3 ? 20 : -1;
      if (print < 0) continue;
      for (int y = 20 + 45 * row; y < 35 + 45 * row; ++y) {
        for (int dx = 0; dx < 8; ++dx) pixSetPixel(page.get(), x + dx, y, print);
      }
    }
  }
  const PixHandle evened = evened_ground(page.get());
  ASSERT_TRUE(evened);
  // Ground between the rows, and print, at the dark end and the light end.
  const int dark_end = shade_at(evened.get(), 16, 40);
  const int light_end = shade_at(evened.get(), kPageWidth - 20, 40);
  EXPECT_NEAR(dark_end, light_end, 40);
  EXPECT_LT(shade_at(evened.get(), 16, 25), dark_end - 40);
  EXPECT_LT(shade_at(evened.get(), kPageWidth - 20, 25), light_end / 2);
}

TEST(EvenedGround, KeepsHeavyPrintOnAShadedGroundDark) {
  // A block of heavy print two tiles of ground across (a heading's
  // letters set close) is no dark part of the ground.
  PixHandle page = page_on([](int x) { return 150 + 100 * x / (kWidth - 1); }, 20);
  ASSERT_TRUE(page);
  Box* block = boxCreate(200, 30, 60, 60);
  pixSetInRectArbitrary(page.get(), block, 0);
  boxDestroy(&block);
  const PixHandle evened = evened_ground(page.get());
  ASSERT_TRUE(evened);
  EXPECT_LT(shade_at(evened.get(), 230, 60), 50);
  EXPECT_GT(shade_at(evened.get(), 230, 100), 150);
}

// A page of side x side pixels whose ground at column x has the shade
// ground(x), with rows of letter-sized black blocks on it.
PixHandle large_page_on(int side, const std::function<int(int)>& ground) {
  PixHandle page(pixCreate(side, side, 8));
  if (!page) return page;
  const auto fill = [&](int x, int y, int width, int height, int shade) {
    Box* box = boxCreate(x, y, width, height);
    pixSetInRectArbitrary(page.get(), box, shade);
    boxDestroy(&box);
  };
  for (int x = 0; x < side; ++x) fill(x, 0, 1, side, ground(x));
  for (int y = 20; y + 15 < side; y += 35) {
    for (int x = 10; x + 8 < side; x += 12) fill(x, y, 8, 15, 0);
  }
  return page;
}

TEST(EvenedGround, TellsTheGroundOfALargePageAsOfASmallOne) {
  // Pages of four million pixels or more are looked at in one pixel of
  // four in each direction.
  constexpr int kSide = 2100;
  struct Case {
    const char* name;
    std::function<int(int)> ground;
    bool evened;
  };
  const Case cases[] = {
      {"shaded from 60 % grey to white", [](int x) { return 150 + 100 * x / (kSide - 1); }, true},
      {"a grey block beside white", [](int x) { return x < kSide / 2 ? 160 : 250; }, false},
      {"white", [](int) { return 255; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle page = large_page_on(kSide, c.ground);
    ASSERT_TRUE(page);
    EXPECT_EQ(evened_ground(page.get()) != nullptr, c.evened);
  }
}

TEST(EvenedGround, LeavesAnImageSmallerThanATileOfGroundAsItIs) {
  PixHandle page(pixCreate(200, 20, 8));
  ASSERT_TRUE(page);
  for (int x = 0; x < 200; ++x) {
    for (int y = 0; y < 20; ++y) pixSetPixel(page.get(), x, y, 130 + 120 * x / 199);
  }
  EXPECT_EQ(evened_ground(page.get()), nullptr);
}

}  // namespace
}  // namespace pellora::apple
