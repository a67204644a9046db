// Cutting a page into the lines the recognizer reads: the layout analysis
// finds them, and each crop keeps only the analysis's ink, so that rules
// beside the text are not read as letters.
#include "engine/tesseract/line_images.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>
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

// The box of the English fixture's first line.
constexpr PixelBox kFirstLine{30, 35, 520, 100};

// The English fixture as the engine hands a colour page over: 32 bits a
// pixel, every pixel opaque (its fourth byte 255); light on dark when
// inverted.
PixHandle colour_english_page(bool inverted) {
  const PixHandle fixture = testing::fixture_pix("tesseract_english.png");
  if (!fixture) return nullptr;
  PixHandle page(pixConvertTo32(fixture.get()));
  if (!page) return nullptr;
  if (inverted) pixInvert(page.get(), page.get());
  pixSetComponentArbitrary(page.get(), L_ALPHA_CHANNEL, 255);
  return page;
}

// How many pixels of a 32-bit image are not opaque.
l_int32 translucent_pixels(Pix* image) {
  const PixHandle alpha(pixGetRGBComponent(image, L_ALPHA_CHANNEL));
  if (!alpha) return -1;
  const PixHandle below_opaque(pixThresholdToBinary(alpha.get(), 255));
  l_int32 count = -1;
  if (below_opaque) pixCountPixels(below_opaque.get(), &count, nullptr);
  return count;
}

TEST(LineImages, CropsOfAColourPageStayOpaque) {
  // The recognizer takes a 32-bit pixel's fourth byte for a colour channel:
  // a crop painted or inverted with it left at 0 is read as the shape of
  // the paint.
  struct Case {
    const char* name;
    bool inverted;
    LineImage (*crop)(Pix* page, Pix* ink);
  };
  const Case cases[] = {
      {"plain", false, [](Pix* page, Pix*) { return crop_line(page, kFirstLine); }},
      {"inverted", true, [](Pix* page, Pix*) { return crop_line(page, kFirstLine); }},
      {"ink kept", false,
       [](Pix* page, Pix* ink) {
         LineImage line = crop_line(page, kFirstLine);
         keep_only_ink(line, ink);
         return line;
       }},
      {"detected", false,
       [](Pix* page, Pix* ink) { return crop_detected_line(page, kFirstLine, ink); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle page = colour_english_page(c.inverted);
    ASSERT_TRUE(page);
    const PixHandle grey(pixConvertRGBToLuminance(page.get()));
    ASSERT_TRUE(grey);
    const PixHandle ink(pixThresholdToBinary(grey.get(), 128));
    ASSERT_TRUE(ink);
    const LineImage line = c.crop(page.get(), ink.get());
    ASSERT_TRUE(line.image);
    EXPECT_EQ(line.inverted, c.inverted);
    EXPECT_EQ(translucent_pixels(line.image.get()), 0);
  }
}

TEST(LineImages, KeepsNoSpeckOfAGreyGroundsGrainBesideTheWords) {
  // A line on mid-grey ground: a word, a full stop 5 pixels square, a
  // dot 2 pixels square, and two of the ground's darkest grains of a
  // pixel, which the thresholding took for ink too. In a line of small
  // print (its box under 32 rows) a pixel of ink may be a mark.
  struct Case {
    int box_height;
    bool grains_kept;
  };
  for (const Case& c : {Case{48, false}, Case{31, true}}) {
    SCOPED_TRACE(c.box_height);
    const PixelBox box{20, 20, 380, 20 + c.box_height};
    PixHandle page(pixCreate(400, 100, 8));
    PixHandle ink(pixCreate(400, 100, 1));
    ASSERT_TRUE(page && ink);
    pixSetAllArbitrary(page.get(), 128);
    const auto mark = [&](int left, int top, int width, int height) {
      pixRasterop(page.get(), left, top, width, height, PIX_CLR, nullptr, 0, 0);
      pixRasterop(ink.get(), left, top, width, height, PIX_SET, nullptr, 0, 0);
    };
    mark(40, 24, 120, 20);  // the word
    mark(170, 40, 5, 5);    // the full stop
    mark(190, 40, 2, 2);    // the dot
    mark(220, 44, 1, 1);    // grains
    mark(300, 30, 1, 1);
    LineImage line = crop_line(page.get(), box);
    ASSERT_TRUE(line.image);
    keep_only_ink(line, ink.get());
    const auto value = [&](int x, int y) {
      l_uint32 v = 0;
      pixGetPixel(line.image.get(), x - line.left, y - line.top, &v);
      return v;
    };
    const l_uint32 grain = c.grains_kept ? 0u : 255u;
    EXPECT_EQ(value(60, 30), 0u) << "the word";
    EXPECT_EQ(value(172, 42), 0u) << "the full stop";
    EXPECT_EQ(value(191, 41), 0u) << "the dot";
    EXPECT_EQ(value(220, 44), grain) << "a grain";
    EXPECT_EQ(value(300, 30), grain) << "another grain";
    EXPECT_EQ(value(250, 40), 255u) << "the ground";
  }
}

TEST(LineImages, ACropCutAsItLiesKeepsAllButTheRuledLines) {
  // A light grey page: a word, a rule down through the line beside it,
  // and a speck of the next line's ink.
  PixHandle page(pixCreate(400, 100, 8));
  PixHandle rules(pixCreate(400, 100, 1));
  ASSERT_TRUE(page && rules);
  pixSetAllArbitrary(page.get(), 220);
  pixRasterop(page.get(), 40, 30, 120, 20, PIX_CLR, nullptr, 0, 0);
  pixRasterop(page.get(), 200, 0, 2, 100, PIX_CLR, nullptr, 0, 0);
  pixRasterop(rules.get(), 200, 0, 2, 100, PIX_SET, nullptr, 0, 0);
  pixRasterop(page.get(), 300, 55, 3, 3, PIX_CLR, nullptr, 0, 0);
  const PixelBox crop{20, 20, 380, 60};
  const PixelBox box{24, 24, 376, 56};
  for (Pix* ruled : {static_cast<Pix*>(nullptr), rules.get()}) {
    SCOPED_TRACE(ruled ? "rules given" : "no rules");
    const LineImage line = cut_as_it_lies(page.get(), crop, box, ruled);
    ASSERT_TRUE(line.image);
    EXPECT_EQ(line.left, 20);
    EXPECT_EQ(line.top, 20);
    EXPECT_EQ(pixGetWidth(line.image.get()), 360);
    EXPECT_EQ(pixGetHeight(line.image.get()), 40);
    EXPECT_EQ(line.box.top, 24) << "the line's box, for its margin";
    const auto value = [&](int x, int y) {
      l_uint32 v = 0;
      pixGetPixel(line.image.get(), x - line.left, y - line.top, &v);
      return v;
    };
    EXPECT_EQ(value(60, 40), 0u) << "the word";
    EXPECT_EQ(value(301, 56), 0u) << "the speck, as it lies";
    EXPECT_EQ(value(250, 40), 220u) << "the ground";
    EXPECT_EQ(value(200, 40), ruled ? 220u : 0u) << "the rule";
    EXPECT_EQ(value(202, 40), 220u) << "beside the rule";
  }
}

TEST(LineImages, AColourCropIsReadInGreyByItsLuminance) {
  // Navy print on peach paper, as the engine hands a colour page over.
  const PixHandle fixture = testing::fixture_pix("tesseract_english.png");
  ASSERT_TRUE(fixture);
  const PixHandle ink(pixThresholdToBinary(fixture.get(), 128));
  ASSERT_TRUE(ink);
  PixHandle page(pixCreate(pixGetWidth(ink.get()), pixGetHeight(ink.get()), 32));
  ASSERT_TRUE(page);
  l_uint32 peach = 0;
  l_uint32 navy = 0;
  composeRGBAPixel(238, 211, 189, 255, &peach);
  composeRGBAPixel(20, 40, 160, 255, &navy);
  pixSetAllArbitrary(page.get(), peach);
  ASSERT_EQ(pixPaintThroughMask(page.get(), ink.get(), 0, 0, navy), 0);
  const LineImage read = as_read(crop_line(page.get(), kFirstLine));
  ASSERT_TRUE(read.image);
  ASSERT_EQ(pixGetDepth(read.image.get()), 8);
  const PixHandle luminance(pixConvertRGBToLuminance(page.get()));
  ASSERT_TRUE(luminance);
  l_uint32 ground = 0;
  pixGetPixel(luminance.get(), 0, 0, &ground);
  l_uint32 margin = 0;
  pixGetPixel(read.image.get(), 0, 0, &margin);
  EXPECT_EQ(margin, ground);
  EXPECT_EQ(darkest_in_column(read, 60),
            darkest_in_column(crop_line(luminance.get(), kFirstLine), 60));
  EXPECT_LT(darkest_in_column(read, 60), 128u);
}

TEST(LineImages, AReadingMarginTakesTheShadeOfTheLinesGround) {
  // Ground rows added above and below: a share of the box's 65 rows each.
  const int kRows = static_cast<int>(std::lround(kReadingMargin * 65));
  ASSERT_GT(kRows, 0);
  for (const l_uint32 ground : {255u, 200u}) {
    SCOPED_TRACE(ground);
    PixHandle page = testing::fixture_pix("tesseract_english.png");
    ASSERT_TRUE(page);
    // A shaded page: white becomes the ground's shade, the ink stays dark.
    if (ground != 255) {
      ASSERT_EQ(pixMultConstantGray(page.get(), ground / 255.0f), 0);
    }
    const LineImage line = crop_line(page.get(), kFirstLine);
    ASSERT_TRUE(line.image);
    const LineImage read = as_read(line);
    ASSERT_TRUE(read.image);
    EXPECT_EQ(read.left, line.left);
    EXPECT_EQ(read.top, line.top - kRows);
    EXPECT_EQ(pixGetWidth(read.image.get()), pixGetWidth(line.image.get()));
    ASSERT_EQ(pixGetHeight(read.image.get()), pixGetHeight(line.image.get()) + 2 * kRows);
    for (const int y : {0, kRows - 1, pixGetHeight(read.image.get()) - 1}) {
      l_uint32 value = 0;
      pixGetPixel(read.image.get(), pixGetWidth(read.image.get()) / 2, y, &value);
      EXPECT_EQ(value, ground) << "row " << y;
    }
    // The crop itself is unchanged below the margin: its ink is where it was.
    EXPECT_LT(darkest_in_column(line, 60), 128u);
    l_uint32 darkest = 255;
    for (int y = kRows; y < kRows + pixGetHeight(line.image.get()); ++y) {
      l_uint32 value = 255;
      pixGetPixel(read.image.get(), 60 - read.left, y, &value);
      darkest = std::min(darkest, value);
    }
    EXPECT_EQ(darkest, darkest_in_column(line, 60));
  }
}

}  // namespace
}  // namespace pellora::apple
