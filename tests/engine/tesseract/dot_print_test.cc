#include "engine/tesseract/dot_print.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "engine/tesseract/ink_components.h"
#include "engine/tesseract/thresholding.h"
#include "support/engine_results.h"

namespace pellora::apple {
namespace {

// The prose fixture's ink, one bit a pixel.
PixHandle prose_ink() {
  const PixHandle prose = testing::fixture_pix("english_prose_300dpi.png");
  return prose ? PixHandle(pixConvertTo1(prose.get(), 128)) : PixHandle();
}

TEST(DotPitch, FindsThePitchOfDotPrintAndOfNothingElse) {
  const PixHandle prose = prose_ink();
  ASSERT_TRUE(prose);
  const PixHandle fine_dots = testing::dot_printed(prose.get(), 4, 3);
  const PixHandle coarse_dots = testing::dot_printed(prose.get(), 6, 4);
  // The same among a scanner's specks of a pixel, a third as many as the
  // dots.
  PixHandle speckled(pixCopy(nullptr, fine_dots.get()));
  ASSERT_TRUE(speckled);
  std::mt19937 speck_random(11);
  std::uniform_int_distribution<int> speck_x(0, pixGetWidth(speckled.get()) - 1);
  std::uniform_int_distribution<int> speck_y(0, pixGetHeight(speckled.get()) - 1);
  const std::size_t dot_count = component_boxes(fine_dots.get()).size();
  for (std::size_t i = 0; i < dot_count / 3; ++i) {
    pixSetPixel(speckled.get(), speck_x(speck_random), speck_y(speck_random), 1);
  }
  // Prose beside a halftone picture: a screen of dots as many as the
  // letters' pieces several times over.
  PixHandle with_picture(pixCopy(nullptr, prose.get()));
  ASSERT_TRUE(fine_dots && coarse_dots && with_picture);
  PixHandle screen(pixCreate(pixGetWidth(prose.get()), pixGetHeight(prose.get()), 1));
  ASSERT_TRUE(screen);
  pixSetAll(screen.get());
  const PixHandle halftone = testing::dot_printed(screen.get(), 5, 3);
  ASSERT_TRUE(halftone);
  pixRasterop(with_picture.get(), 1300, 900, 1100, 800, PIX_SRC, halftone.get(), 0, 0);
  // Small print at a low resolution: its letters' pieces as small as dots.
  const PixHandle small_print(pixScaleBinary(prose.get(), 0.3f, 0.3f));
  ASSERT_TRUE(small_print);
  // Rows of letters all alike, 8 x 10 pixels, 3 apart along the rows.
  PixHandle blocks(pixCreate(800, 400, 1));
  ASSERT_TRUE(blocks);
  for (int row = 0; row < 12; ++row) {
    for (int letter = 0; letter < 60; ++letter) {
      pixRasterop(blocks.get(), 20 + 11 * letter, 20 + 25 * row, 8, 10, PIX_SET, nullptr, 0, 0);
    }
  }
  // Specks scattered over a page, as noise leaves them.
  PixHandle specks(pixCreate(2000, 2000, 1));
  ASSERT_TRUE(specks);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> at(0, 1997);
  for (int i = 0; i < 3000; ++i) {
    pixRasterop(specks.get(), at(random), at(random), 2, 2, PIX_SET, nullptr, 0, 0);
  }
  // A dotted letter or two: too few dots to tell.
  const BoxHandle word(boxCreate(235, 246, 70, 68));
  const PixHandle one_word(pixClipRectangle(fine_dots.get(), word.get(), nullptr));
  ASSERT_TRUE(one_word);

  const struct {
    const char* name;
    Pix* ink;
    std::optional<int> pitch;
  } cases[] = {
      {"prose printed in dots 4 pixels apart", fine_dots.get(), 4},
      {"prose printed in larger dots 6 pixels apart", coarse_dots.get(), 6},
      {"prose printed in dots among specks", speckled.get(), 4},
      {"prose in solid strokes", prose.get(), std::nullopt},
      {"small print at a low resolution", small_print.get(), std::nullopt},
      {"rows of letters all alike", blocks.get(), std::nullopt},
      {"prose beside a halftone picture", with_picture.get(), std::nullopt},
      {"scattered specks", specks.get(), std::nullopt},
      {"a dotted letter or two", one_word.get(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<int> pitch = dot_pitch(c.ink);
    ASSERT_EQ(pitch.has_value(), c.pitch.has_value());
    // Dots cut by a stroke's edge sit a little nearer their neighbours.
    if (pitch) {
      EXPECT_NEAR(*pitch, *c.pitch, 1);
    }
  }
}

TEST(DotPitch, LooksAtNoPageOfMorePiecesThanItsLimit) {
  // A screen of dots 2 pixels square, 4 apart: exactly the limit's count,
  // then one dot more.
  constexpr int kColumns = 1000;
  constexpr int kRows = static_cast<int>(kMaxDotPrintPieces / kColumns);
  static_assert(static_cast<std::size_t>(kColumns) * kRows == kMaxDotPrintPieces);
  PixHandle screen(pixCreate(4 * kColumns + 4, 4 * kRows, 1));
  ASSERT_TRUE(screen);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      pixRasterop(screen.get(), 4 * column, 4 * row, 2, 2, PIX_SET, nullptr, 0, 0);
    }
  }
  EXPECT_EQ(dot_pitch(screen.get()), 4);
  pixRasterop(screen.get(), 4 * kColumns, 0, 2, 2, PIX_SET, nullptr, 0, 0);
  EXPECT_EQ(dot_pitch(screen.get()), std::nullopt);
}

TEST(JoinedDots, JoinsTheDotsOfAStrokeWhateverTheirShade) {
  // A stroke of ten dots, 3 pixels square and 4 apart.
  PixHandle stroke(pixCreate(60, 20, 1));
  ASSERT_TRUE(stroke);
  for (int x = 8; x < 48; x += 4) pixRasterop(stroke.get(), x, 8, 3, 3, PIX_SET, nullptr, 0, 0);
  ASSERT_EQ(component_boxes(stroke.get()).size(), 10u);
  // Grey dots on white, white dots on black.
  const PixHandle dark(pixConvert1To8(nullptr, stroke.get(), 255, 90));
  const PixHandle light(pixConvert1To8(nullptr, stroke.get(), 0, 255));
  ASSERT_TRUE(dark && light);
  const PixHandle dark_colour(pixConvertTo32(dark.get()));
  ASSERT_TRUE(dark_colour);
  const struct {
    const char* name;
    Pix* image;
  } cases[] = {
      {"grey on white", dark.get()},
      {"white on black", light.get()},
      {"grey on white in colour", dark_colour.get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle joined = joined_dots(c.image, stroke.get(), 4);
    ASSERT_TRUE(joined);
    EXPECT_EQ(pixGetDepth(joined.get()), pixGetDepth(c.image));
    const PixHandle ink = ink_of(joined.get());
    ASSERT_TRUE(ink);
    EXPECT_EQ(component_boxes(ink.get()).size(), 1u);
  }
}

}  // namespace
}  // namespace pellora::apple
