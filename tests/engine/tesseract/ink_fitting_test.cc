#include "engine/tesseract/ink_fitting.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tesseract/thresholding.h"

namespace pellora::apple {
namespace {

constexpr l_uint32 kWhite = 255;

void paint(Pix* image, PixelBox box, l_uint32 level) {
  const BoxHandle region(
      boxCreate(box.left, box.top, box.right - box.left, box.bottom - box.top));
  ASSERT_TRUE(region);
  ASSERT_EQ(pixSetInRectArbitrary(image, region.get(), level), 0);
}

// A white page of 200 x 60 with a word drawn as strokes of level: five
// bars 3 px wide and 20 tall at x = 40, 48, ... 72, y = 20 to 40.
PixHandle page_with_word(l_uint32 ground, l_uint32 level) {
  PixHandle image(pixCreate(200, 60, 8));
  if (!image) return image;
  pixSetAllArbitrary(image.get(), ground);
  for (int x = 40; x <= 72; x += 8) paint(image.get(), {x, 20, x + 3, 40}, level);
  return image;
}

constexpr PixelBox kWord{40, 20, 75, 40};
// The recognizer's box for the word: the line's rows and a little slack.
constexpr PixelBox kRecognizerBox{36, 10, 80, 50};

std::string describe(PixelBox box) {
  return "{" + std::to_string(box.left) + ", " + std::to_string(box.top) + ", " +
         std::to_string(box.right) + ", " + std::to_string(box.bottom) + "}";
}

TEST(InkBox, ShrinksAWordBoxToItsInk) {
  const PixHandle black = page_with_word(kWhite, 0);
  const PixHandle grey = page_with_word(kWhite, 170);
  const PixHandle white_on_black = page_with_word(0, kWhite);
  const PixHandle blank = page_with_word(kWhite, kWhite);
  ASSERT_TRUE(black && grey && white_on_black && blank);
  const PixHandle black_ink = ink_of(black.get());
  // What a page's threshold leaves of a grey word beside black rules: a
  // speck of its ink.
  PixHandle speck(pixCreate(200, 60, 1));
  ASSERT_TRUE(black_ink && speck);
  pixSetPixel(speck.get(), 50, 30, 1);
  // A hyphen: a short flat mark, wholly in the page's ink.
  const PixHandle hyphen(pixCreate(200, 60, 8));
  ASSERT_TRUE(hyphen);
  pixSetAllArbitrary(hyphen.get(), kWhite);
  paint(hyphen.get(), {50, 28, 60, 31}, 0);
  const PixHandle hyphen_ink = ink_of(hyphen.get());
  ASSERT_TRUE(hyphen_ink);

  const struct {
    const char* name;
    Pix* ink;
    Pix* image;
    PixelBox box;
    PixelBox expected;
  } cases[] = {
      {"black print, found by the page's threshold", black_ink.get(), black.get(),
       kRecognizerBox, kWord},
      {"grey print the page's threshold lost", speck.get(), grey.get(), kRecognizerBox, kWord},
      {"light print on a dark ground the page's threshold lost", speck.get(),
       white_on_black.get(), kRecognizerBox, kWord},
      {"a hyphen", hyphen_ink.get(), hyphen.get(), kRecognizerBox, {50, 28, 60, 31}},
      {"no ink at all", hyphen_ink.get(), blank.get(), {100, 10, 140, 50}, {100, 10, 140, 50}},
      {"a grey word without the image to look at", speck.get(), nullptr, kRecognizerBox,
       {50, 30, 51, 31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(ink_box(c.ink, c.image, c.box)), describe(c.expected));
  }
}

TEST(InkBox, ThresholdsAColourWordByItsLuminance) {
  const PixHandle grey = page_with_word(kWhite, 170);
  ASSERT_TRUE(grey);
  const PixHandle colour(pixConvertTo32(grey.get()));
  PixHandle speck(pixCreate(200, 60, 1));
  ASSERT_TRUE(colour && speck);
  EXPECT_EQ(describe(ink_box(speck.get(), colour.get(), kRecognizerBox)), describe(kWord));
}

}  // namespace
}  // namespace pellora::apple
