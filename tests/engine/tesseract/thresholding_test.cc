#include "engine/tesseract/thresholding.h"

#include <gtest/gtest.h>

#include <string>

#include "support/engine_results.h"

namespace pellora::apple {
namespace {

std::string describe(Numa* histogram) {
  std::string counts;
  for (l_int32 level = 0; level < numaGetCount(histogram); ++level) {
    l_float32 count = 0;
    numaGetFValue(histogram, level, &count);
    if (count != 0) counts += std::to_string(level) + ":" + std::to_string(count) + " ";
  }
  return counts;
}

// The threshold of every page and crop comes from this histogram: it must
// be Leptonica's own, count for count, however many bands count it.
TEST(GreyHistogram, IsLeptonicasCountForCount) {
  const PixHandle prose = testing::fixture_pix("english_prose_300dpi.png");
  ASSERT_TRUE(prose);
  const PixHandle prose_grey(pixConvertTo8(prose.get(), 0));
  // More pixels of one level than a float counts one by one (2^24).
  PixHandle flood(pixCreate(4100, 4100, 8));
  ASSERT_TRUE(flood);
  pixSetAllArbitrary(flood.get(), 200);
  pixSetPixel(flood.get(), 7, 4000, 3);
  const PixHandle mapped(pixConvertTo8(prose.get(), 1));  // with a colour map
  ASSERT_NE(pixGetColormap(mapped.get()), nullptr);
  const struct {
    const char* what;
    Pix* image;
  } cases[] = {
      {"a page of prose", prose_grey.get()},
      {"a line-sized crop", nullptr},
      {"more of one level than a float counts", flood.get()},
      {"a colour-mapped image", mapped.get()},
  };
  const BoxHandle line(boxCreate(30, 40, 900, 60));
  const PixHandle crop(pixClipRectangle(prose_grey.get(), line.get(), nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pix* image = c.image != nullptr ? c.image : crop.get();
    ASSERT_NE(image, nullptr);
    const NumaHandle expected(pixGetGrayHistogram(image, 1));
    ASSERT_TRUE(expected);
    for (const int threads : {1, 2, 3}) {
      SCOPED_TRACE(threads);
      const NumaHandle counted = grey_histogram(image, threads);
      ASSERT_TRUE(counted);
      EXPECT_EQ(describe(counted.get()), describe(expected.get()));
    }
  }
}

}  // namespace
}  // namespace pellora::apple

namespace pellora::apple {
namespace {

// How many of image's pixels in box are set.
int set_in(Pix* binary, int left, int top, int width, int height) {
  const BoxHandle box(boxCreate(left, top, width, height));
  l_int32 count = 0;
  if (!box) return -1;
  pixCountPixelsInRect(binary, box.get(), &count, nullptr);
  return count;
}

// A page of 600 x 200 of level ground with 40 letters: a core 12 x 4 of
// level 20 over a stroke 4 x 24 whose rows run from level 100 down to
// level 192, as blurred print's thin strokes are lighter than its heavy
// ones, every shade of them about as common.
PixHandle page_of_blurred_print(l_uint32 ground) {
  PixHandle page(pixCreate(600, 200, 8));
  if (!page) return page;
  pixSetAllArbitrary(page.get(), ground);
  for (int letter = 0; letter < 40; ++letter) {
    const int left = 10 + 14 * letter;
    for (int row = 0; row < 4; ++row) {
      for (int x = 0; x < 12; ++x) pixSetPixel(page.get(), left + x, 50 + row, 20);
    }
    for (int row = 0; row < 24; ++row) {
      for (int x = 4; x < 8; ++x) pixSetPixel(page.get(), left + x, 54 + row, 100 + 4 * row);
    }
  }
  return page;
}

TEST(DarkOf, KeepsTheLightStrokesOfBlurredPrint) {
  const PixHandle page = page_of_blurred_print(250);
  ASSERT_TRUE(page);
  const PixHandle dark = dark_of(page.get());
  ASSERT_TRUE(dark);
  EXPECT_EQ(set_in(dark.get(), 0, 50, 600, 4), 40 * 12 * 4);
  // Its darker three quarters at least (its darkest rows alone: a fifth).
  EXPECT_GE(set_in(dark.get(), 0, 54, 600, 24), 40 * 4 * 24 * 3 / 4);
  EXPECT_EQ(set_in(dark.get(), 0, 0, 600, 50) + set_in(dark.get(), 0, 78, 600, 122), 0);
}

TEST(DarkOf, LeavesAShadedFieldOutOfTheInk) {
  // Black print in a field shaded at 200 that covers a third of the page.
  PixHandle page(pixCreate(600, 200, 8));
  ASSERT_TRUE(page);
  pixSetAllArbitrary(page.get(), 255);
  const BoxHandle field(boxCreate(0, 60, 600, 70));
  ASSERT_TRUE(field);
  pixSetInRectArbitrary(page.get(), field.get(), 200);
  for (int letter = 0; letter < 40; ++letter) {
    const BoxHandle stroke(boxCreate(10 + 14 * letter, 80, 4, 24));
    pixSetInRectArbitrary(page.get(), stroke.get(), 0);
  }
  const PixHandle dark = dark_of(page.get());
  ASSERT_TRUE(dark);
  l_int32 set = 0;
  pixCountPixels(dark.get(), &set, nullptr);
  EXPECT_EQ(set, 40 * 4 * 24);
}

}  // namespace
}  // namespace pellora::apple
