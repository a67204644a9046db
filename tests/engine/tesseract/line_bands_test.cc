#include "engine/tesseract/line_bands.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pellora::apple {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Rows of letter-sized blocks across a 1-bit page, each made of scraps
// parted by empty rows, as print whose strokes broke apart leaves them.
struct Line {
  int top;
  // The scraps' heights, top to bottom, gap rows apart.
  std::vector<int> scraps;
  int gap = 0;
  // How many rows the line drops over the page's width.
  int slant = 0;
  // The blocks from this column on reach this many rows lower.
  int longer_from = kWidth;
  int longer_by = 0;
};

PixHandle page_of(const std::vector<Line>& lines) {
  PixHandle page(pixCreate(kWidth, kHeight, 1));
  if (!page) return page;
  for (const Line& line : lines) {
    for (int x = 8; x + 8 <= kWidth - 8; x += 10) {
      int top = line.top + line.slant * x / kWidth;
      for (const int scrap : line.scraps) {
        pixRasterop(page.get(), x, top, 8, scrap, PIX_SET, nullptr, 0, 0);
        top += scrap + line.gap;
      }
      if (x >= line.longer_from) {
        pixRasterop(page.get(), x, top, 8, line.longer_by, PIX_SET, nullptr, 0, 0);
      }
    }
  }
  return page;
}

TEST(TypicalBandHeight, TakesTheMedianOfTheBandsOfEachStrip) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    int strip_width;
    std::optional<int> band;
  };
  const Case cases[] = {
      {"three whole lines", {{20, {20}}, {70, {20}}, {120, {20}}}, 64, 20},
      {"scraps two rows apart are one band",
       {{20, {5, 5, 5}, 2}, {70, {5, 5, 5}, 2}, {120, {5, 5, 5}, 2}},
       64,
       19},
      {"scraps three rows apart are bands of their own",
       {{20, {5, 5, 5}, 3}, {70, {5, 5, 5}, 3}, {120, {5, 5, 5}, 3}},
       64,
       5},
      {"bands of four rows count", {{20, {4}}, {70, {4}}, {120, {4}}}, 64, 4},
      {"bands of three rows are rules and specks", {{20, {3}}, {70, {3}}, {120, {3}}}, 64,
       std::nullopt},
      {"bands of a quarter of the page count", {{0, {50}}, {60, {50}}, {120, {50}}}, 64, 50},
      {"taller ones are pictures and frames", {{0, {51}}, {60, {51}}, {120, {51}}}, 64,
       std::nullopt},
      {"two lines are too few", {{20, {20}}, {70, {20}}}, kWidth, std::nullopt},
      {"no strip", {{20, {20}}, {70, {20}}, {120, {20}}}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle page = page_of(c.lines);
    ASSERT_TRUE(page);
    EXPECT_EQ(typical_band_height(page.get(), c.strip_width), c.band);
  }
}

TEST(TypicalBandHeight, MeasuresASlantedPageInStripsAsIfStraight) {
  // Lines 20 rows tall, each dropping 20 rows over the page's width: across
  // the whole width each spans 38 rows, in strips of 64 columns 24 or fewer.
  const PixHandle page = page_of({{20, {20}, 0, 20}, {80, {20}, 0, 20}, {140, {20}, 0, 20}});
  ASSERT_TRUE(page);
  EXPECT_EQ(typical_band_height(page.get(), kWidth), 38);
  const std::optional<int> in_strips = typical_band_height(page.get(), 64);
  ASSERT_TRUE(in_strips.has_value());
  EXPECT_LE(*in_strips, 24);
}

TEST(TypicalBandHeight, MeasuresAPageTurnedOverAsUpright) {
  // Strips of 140 columns leave the last 40 of the page's 320 out, where
  // the lines' last blocks reach 8 rows lower. Taken from the left alone, the
  // strips would take them in once the page is turned over, and its bands
  // would measure 20 rows, not 12.
  const Line line{.top = 0, .scraps = {12}, .longer_from = 288, .longer_by = 8};
  std::vector<Line> lines(3, line);
  lines[0].top = 20;
  lines[1].top = 80;
  lines[2].top = 140;
  const PixHandle page = page_of(lines);
  ASSERT_TRUE(page);
  const PixHandle turned_over(pixRotate180(nullptr, page.get()));
  ASSERT_TRUE(turned_over);
  EXPECT_EQ(typical_band_height(page.get(), 140), 12);
  EXPECT_EQ(typical_band_height(turned_over.get(), 140), 12);
}

}  // namespace
}  // namespace pellora::apple
