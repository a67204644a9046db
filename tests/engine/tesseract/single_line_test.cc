/*
 * Checks which binary strips are taken for a single line of text, and which rows that line's band
 * then spans. Each case lists runs of inked rows, which are drawn on an empty strip and handed to
 * single_line_band. The band that comes back is compared as text with the expected one, where none
 * means the strip is not one line. A last test holds the ink alike and varies the image's width by
 * one pixel to pin the least shape accepted.
 */
#include "engine/tesseract/single_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pellora::apple {
namespace {

// Six times as wide as tall, so the cases turn on their ink and not on the strip's shape.
constexpr int kWidth = 600;
constexpr int kHeight = 100;

// Rows top to bottom - 1 of a strip, inked as a row of letters (bars 4 px
// wide, 10 apart, from x = 10 to 590), as a rule across it, as a speck 2 px
// wide or as a square blot as wide as it is tall.
struct Rows {
  // The bottom row is left empty: {30, 42} and {44, 60} have two empty rows between them, 42 and
  // 43.
  int top;
  int bottom;
  enum Kind { kLetters, kRule, kSpeck, kBlot } kind = kLetters;
  // How many rows the letters drop from the left edge to the right one.
  int slant = 0;
};

PixHandle strip_of(const std::vector<Rows>& rows) {
  PixHandle strip(pixCreate(kWidth, kHeight, 1));
  if (!strip) return strip;
  for (const Rows& r : rows) {
    const int height = r.bottom - r.top;
    switch (r.kind) {
      case Rows::kLetters:
        for (int x = 10; x < 590; x += 10) {
          // With a slant of 20 the last bar, at x = 580, drops 20 * 580 / 600 = 19 rows, so
          // letters in rows 20 to 50 reach down to 69.
          pixRasterop(strip.get(), x, r.top + r.slant * x / kWidth, 4, height, PIX_SET, nullptr,
                      0, 0);
        }
        break;
      case Rows::kRule:
        pixRasterop(strip.get(), 10, r.top, 580, height, PIX_SET, nullptr, 0, 0);
        break;
      case Rows::kSpeck:
        pixRasterop(strip.get(), 300, r.top, 2, height, PIX_SET, nullptr, 0, 0);
        break;
      case Rows::kBlot:
        pixRasterop(strip.get(), 100, r.top, height, height, PIX_SET, nullptr, 0, 0);
        break;
    }
  }
  return strip;
}

// Gives only the rows, so top and bottom decide a comparison, and a failure prints them readably.
std::string describe(const std::optional<PixelBox>& band) {
  if (!band) return "none";
  return "rows " + std::to_string(band->top) + " to " + std::to_string(band->bottom);
}

TEST(SingleLineBand, TellsOneLineFromSeveral) {
  struct Case {
    const char* name;
    std::vector<Rows> rows;
    std::optional<PixelBox> band;
  };
  // Many cases sit in pairs either side of a limit: two empty rows join and three part, a blot of
  // two pixels is passed over and one of three is not. The close-set lines leave no empty row
  // between them, so gaps alone can't tell them apart.
  const Case cases[] = {
      {"one line", {{30, 60}}, PixelBox{0, 30, kWidth, 60}},
      {"marks above the letters, a row apart", {{20, 26, Rows::kSpeck}, {27, 60}},
       PixelBox{0, 20, kWidth, 60}},
      {"the parts of syllables two empty rows apart", {{30, 42}, {44, 60}},
       PixelBox{0, 30, kWidth, 60}},
      {"letters over a rule", {{30, 60}, {62, 64, Rows::kRule}}, PixelBox{0, 30, kWidth, 64}},
      {"two lines three empty rows apart", {{10, 40}, {43, 73}}, std::nullopt},
      {"three lines set close, a speck between each two",
       {{10, 35}, {35, 36, Rows::kSpeck}, {36, 61}, {61, 62, Rows::kSpeck}, {62, 87}},
       std::nullopt},
      {"three lines touching by specks' rows",
       {{10, 35}, {33, 39, Rows::kSpeck}, {37, 62}, {60, 66, Rows::kSpeck}, {64, 89}},
       std::nullopt},
      {"three lines slanted into each other's rows",
       {{5, 22, Rows::kLetters, 20}, {32, 49, Rows::kLetters, 20}, {59, 76, Rows::kLetters, 20}},
       std::nullopt},
      {"one line slanted", {{20, 50, Rows::kLetters, 20}}, PixelBox{0, 20, kWidth, 69}},
      {"a line, its marks and its rule", {{20, 26, Rows::kSpeck}, {27, 60}, {62, 64, Rows::kRule}},
       PixelBox{0, 20, kWidth, 64}},
      {"a line with the ground's grain above and below it",
       {{3, 4, Rows::kBlot}, {8, 10, Rows::kBlot}, {30, 60}, {90, 92, Rows::kBlot}},
       PixelBox{0, 30, kWidth, 60}},
      {"a line under a blot three pixels wide", {{4, 7, Rows::kBlot}, {30, 60}}, std::nullopt},
      {"a line and the dots under a letter, four empty rows apart",
       {{30, 60}, {65, 69, Rows::kBlot}}, PixelBox{0, 30, kWidth, 69}},
      {"a line and dots too far under it", {{30, 60}, {70, 74, Rows::kBlot}}, std::nullopt},
      {"a line and a rule four empty rows under it", {{30, 60}, {65, 67, Rows::kRule}},
       std::nullopt},
      {"a line and a short line of letters under it", {{30, 60}, {65, 72}}, std::nullopt},
      {"two lines with grain between them", {{10, 30}, {40, 42, Rows::kBlot}, {55, 75}},
       std::nullopt},
      {"blank", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle strip = strip_of(c.rows);
    ASSERT_TRUE(strip);
    const std::optional<PixelBox> band = single_line_band(strip.get());
    EXPECT_EQ(describe(band), describe(c.band));
  }
}

// At 100 rows tall the limit is 300 columns: 299 gives none, and exactly 300 is enough.
TEST(SingleLineBand, IsNoneForAnImageLessThanThreeTimesAsWideAsTall) {
  const PixHandle square(pixCreate(299, 100, 1));
  ASSERT_TRUE(square);
  pixRasterop(square.get(), 10, 40, 280, 20, PIX_SET, nullptr, 0, 0);
  EXPECT_FALSE(single_line_band(square.get()).has_value());
  const PixHandle strip(pixCreate(300, 100, 1));
  ASSERT_TRUE(strip);
  pixRasterop(strip.get(), 10, 40, 280, 20, PIX_SET, nullptr, 0, 0);
  EXPECT_TRUE(single_line_band(strip.get()).has_value());
}

}  // namespace
}  // namespace pellora::apple
