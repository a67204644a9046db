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
