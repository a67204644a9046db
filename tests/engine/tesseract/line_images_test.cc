// Cutting a page into the lines the recognizer reads: the layout analysis
// finds them, and each crop keeps only the analysis's ink, so that rules
// beside the text are not read as letters.
#include "engine/tesseract/line_images.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/tesseract/engine.h"
#include "support/engine_results.h"

namespace pellora::apple {
namespace {

// The English fixture (900x220, grey, two lines of text, the first ending
// near x 440) on a page 1,200 pixels tall, with a rule 3 pixels wide down
// the whole page at x 450: inside the first line's crop, apart from its
// text, and long enough for the analysis to take it for a rule.
constexpr int kRuleLeft = 450;
constexpr int kRuleWidth = 3;

PixHandle ruled_english_page() {
  const PixHandle fixture = testing::fixture_pix("tesseract_english.png");
  if (!fixture) return nullptr;
  PixHandle page(pixAddBorderGeneral(fixture.get(), 0, 0, 0, 980, 255));
  if (page) {
    pixRasterop(page.get(), kRuleLeft, 0, kRuleWidth, pixGetHeight(page.get()), PIX_CLR, nullptr,
                0, 0);
  }
  return page;
}

// The darkest value in column x of an 8-bit crop whose left edge lies at
// left on the page; 255 when the column is not in the crop.
l_uint32 darkest_in_column(const LineImage& line, int x) {
  const int column = x - line.left;
  l_uint32 darkest = 255;
  if (column < 0 || column >= pixGetWidth(line.image.get())) return darkest;
  for (int y = 0; y < pixGetHeight(line.image.get()); ++y) {
    l_uint32 value = 255;
    pixGetPixel(line.image.get(), column, y, &value);
    darkest = std::min(darkest, value);
  }
  return darkest;
}

TEST(LineImages, CropsOfAGreyPageKeepOnlyTheAnalysedInk) {
  const PixHandle page = ruled_english_page();
  ASSERT_TRUE(page);
  ASSERT_EQ(pixGetDepth(page.get()), 8);
  tesseract::TessBaseAPI api;
  ASSERT_EQ(api.Init(tesseract_data_folder(), "eng", tesseract::OEM_LSTM_ONLY), 0);

  const std::vector<LineImage> lines = find_text_lines(api, page.get(), 300);
  ASSERT_EQ(lines.size(), 2u);
  const LineImage& first = lines[0];
  ASSERT_TRUE(first.image);
  EXPECT_FALSE(first.inverted);
  ASSERT_LE(first.left, kRuleLeft);
  ASSERT_GE(first.left + pixGetWidth(first.image.get()), kRuleLeft + kRuleWidth)
      << "the rule must lie inside the first line's crop for this test";
  // The rule is gone from the crop; the text is kept.
  EXPECT_EQ(darkest_in_column(first, kRuleLeft + 1), 255u);
  EXPECT_LT(darkest_in_column(first, 60), 128u);
}

}  // namespace
}  // namespace pellora::apple
