// The engine's preparation of a page, on pages a test makes from the
// fixtures with Leptonica: small text scaled up, turned pages read
// upright, a slanted page straightened, a single line read whole, light
// text on a dark ground. Each runs the real recognizer.
//
// tests/data fixtures used here besides those of engine_test.cc:
//   tesseract_form.png         640x240, a ruled table with a grey header row and two
//                                rows, and two boxed fields with 8-point labels; DejaVu
//                                Sans Bold and Serif at 12 points (see
//                                bench/make_pages.py for pages of this kind)
//   tesseract_korean_line.png  convert -size 656x60 xc:white -font NanumGothic.ttf
//                                -pointsize 32 -annotate +10+44 '주문하신 상품은 내일
//                                오전에 도착합니다' -units PixelsPerInch -density 300
//                                -type Grayscale (one line at 300 ppi, stated in pHYs)
//   tesseract_noisy_receipt.png  472x300, the top of a till receipt of bench/make_pages.py
//                                (monospace, 150 dpi, Gaussian noise), posterized to
//                                16 greys
//   tesseract_bengali_page.png 1485x592, the Bengali page of bench/language_pages.py
//                                (five lines, text2image, 300 dpi)
//   tesseract_korean_page.png  1543x495, the Korean page of bench/language_pages.py
//                                (five lines, text2image, 300 dpi, black and white)
//   tesseract_korean_book_page.png 1182x861, the Korean book page of
//                                bench/language_pages.py at 9 points (eleven lines,
//                                text2image, 300 dpi, scanned), straightened and
//                                thresholded as the engine does before its layout
//   tesseract_russian_page.png 1366x486, the Russian page and line of
//                                bench/language_pages.py in DejaVu Sans at 9 points
//                                (six lines, text2image, 300 dpi, black and white)
//   tesseract_bengali_thresholded_page.png 1138x519, the Bengali page and line of
//                                bench/language_pages.py in Noto Serif Bengali at 14
//                                points (text2image, 300 dpi), scaled to 200 dpi and
//                                thresholded at half (six lines)
//   tesseract_gradient_slide.png 560x660, the left of the gradient page of
//                                bench/make_pages.py (light grey print on a ground
//                                shaded from near black to light grey), grey
//   tesseract_gujarati_small_page.png 1043x511, the Gujarati page and line of
//                                bench/language_pages.py in the line's font at 9
//                                points (six lines, text2image, 300 dpi, black and
//                                white)
//   tesseract_fax_form_top.png 612x400, the top of a fax form of bench/make_pages.py
//                                (72 dpi), grey, posterized to 16 greys
//   tesseract_chinese_line.png 543x85, the traditional Chinese line of
//                                bench/language_pages.py (text2image, 150 ppi in pHYs)
//   tesseract_arabic_jpeg_line.png  695x65, an Arabic line in FreeSerif (text2image, 11
//                                points at 300 ppi), scaled to 200 ppi, blurred 0.5 and
//                                saved as JPEG at quality 30, then as PNG
//   tesseract_chinese_comma_line.png 520x60, the first line of the traditional Chinese
//                                page of bench/language_pages.py (text2image, 150 ppi)
//   tesseract_tamil_line.png   2033x177, the Tamil line of bench/language_pages.py
//                                (Lohit Tamil, text2image, 300 dpi, black and white)
//   tesseract_chinese_page.png 400x150, the traditional Chinese page of
//                                bench/language_pages.py: convert -size 400x150 xc:white
//                                -font WenQuanYi-Zen-Hei-Sharp -pointsize 16
//                                -annotate +10+24 "$LINES" -type Grayscale, its five
//                                lines one a row
//   tesseract_arabic_shaded_line.png 488x69, an Arabic line in FreeSerif (text2image,
//                                11 points at 300 ppi) scaled to 180 ppi, blurred 0.6,
//                                its ground shaded from 60 % grey at the top left to
//                                white at the bottom right, with Gaussian noise
//   tesseract_english_small_line.png 233x18, the fourth line of the English page of
//                                bench/language_pages.py in Liberation Serif (text2image,
//                                8 points at 300 ppi) scaled to 75 ppi
//   tesseract_hindi_small_line.png 193x20, the same of the Hindi page in Noto Sans
//                                Devanagari
//   tesseract_english_line_at_75ppi.png 310x21, the second line of the English page of
//                                bench/language_pages.py in Liberation Serif (text2image,
//                                11 points at 300 ppi) scaled to 75 ppi
//   tesseract_hindi_scanned_small_line.png 320x28, the third line of the Hindi page of
//                                bench/language_pages.py in its line's font at 9 points
//                                (text2image, 300 ppi) scaled to 100 ppi, blurred 0.8,
//                                with Gaussian noise, saved as JPEG at quality 30, then
//                                as PNG
//   tesseract_telugu_scanned_small_line.png 300x28, the same of the Telugu page
//   tesseract_hebrew_line.png  1044x94, the fourth line of the Hebrew page of
//                                bench/language_pages.py in FreeSerif (text2image, 12
//                                points at 300 ppi, black and white)
//   tesseract_hindi_shaded_line.png 499x68, a Hindi line in Noto Serif Devanagari
//                                (text2image, 11 points at 300 ppi) scaled to 180 ppi,
//                                blurred 0.6, its ground shaded from 60 % grey at the
//                                top left to white, with Gaussian noise
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/tesseract/engine.h"
#include "engine/tesseract/page_preparation.h"
#include "platform/autorelease_pool.h"
#include "support/engine_results.h"
#include "support/platform_leak_check.h"

namespace pellora::apple {
namespace {

using testing::Corners;
using testing::fixture_pix;
using testing::lines_of;
using testing::ReadLine;
using testing::texts_of;

const std::vector<std::string> kEnglish{"The quick brown fox", "jumps over 13 lazy dogs"};

// Expects the lines of a turned page to be reference's, in its order, each
// known by its first three characters (three bytes each in Chinese and
// Gujarati): a glyph here and there reads differently from a turned page.
void expect_lines_starting_alike(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& reference) {
  ASSERT_EQ(lines.size(), reference.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, 9), reference[i].substr(0, 9)) << lines[i];
  }
}


// A corner in the raster's pixels (origin top-left, y down).
struct Point {
  double x;
  double y;
};

Point in_pixels(const CGPoint& corner, double width, double height) {
  return {corner.x * width, (1 - corner.y) * height};
}

// Where a raster point lies once its raster (width x height) is turned
// clockwise by quarter_turns quarter turns.
Point turned(Point p, double width, double height, int quarter_turns) {
  for (int i = 0; i < quarter_turns; ++i) {
    p = {height - p.y, p.x};
    std::swap(width, height);
  }
  return p;
}

// A white grey page with rows of words 10 pixels tall (letters 8 pixels
// wide, 3 apart) in its top-left corner: text the engine wants four times
// larger. With reaching_corners, a word also in its bottom-right corner,
// so that no blank lies around the page's ink.
PixHandle page_of_small_words(int width, int height, bool reaching_corners = true) {
  PixHandle page(pixCreate(width, height, 8));
  if (!page) return page;
  pixSetAll(page.get());
  for (int row = 0; row < 10; ++row) {
    for (int word = 0; word < 6; ++word) {
      for (int letter = 0; letter < 5; ++letter) {
        pixRasterop(page.get(), 20 + 70 * word + 11 * letter, 20 + 25 * row, 8, 10, PIX_CLR,
                    nullptr, 0, 0);
      }
    }
  }
  if (reaching_corners) {
    for (int letter = 0; letter < 5; ++letter) {
      pixRasterop(page.get(), width - 55 + 11 * letter, height - 10, 8, 10, PIX_CLR, nullptr, 0,
                  0);
    }
  }
  return page;
}

TEST(PreparePage, ScalesSmallTextUpWithinItsPixelLimit) {
  struct Case {
    int width;
    int height;
    int prepared_width;
    int prepared_height;
  };
  const Case cases[] = {
      {1000, 500, 4000, 2000},   // four times, the most it scales
      {4000, 2500, 8000, 5000},  // 40,000,000 pixels: twice, exactly at the limit
      {4000, 2501, 7999, 5001},  // a row more: a little less than twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    PixHandle page = page_of_small_words(c.width, c.height);
    ASSERT_TRUE(page);
    const auto prepared =
        prepare_page(std::move(page), PageFrame(c.width, c.height), std::nullopt);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    const int width = pixGetWidth(prepared->image.get());
    const int height = pixGetHeight(prepared->image.get());
    EXPECT_NEAR(width, c.prepared_width, 1);
    EXPECT_NEAR(height, c.prepared_height, 1);
    EXPECT_LE(static_cast<double>(width) * height, kMaxPreparedPixels);
  }
}

// A strip 1200x180 holding one line: ten words of five letters 50 pixels
// tall, and between the words pairs of marks 6 pixels square sitting on
// the letters' top row, as a script's vowel signs and dots stand apart
// from its letters. The marks outnumber the words.
PixHandle line_of_words_and_marks() {
  PixHandle page(pixCreate(1200, 180, 8));
  if (!page) return page;
  pixSetAll(page.get());
  for (int word = 0; word < 10; ++word) {
    const int left = 20 + 110 * word;
    for (int letter = 0; letter < 5; ++letter) {
      pixRasterop(page.get(), left + 11 * letter, 60, 8, 50, PIX_CLR, nullptr, 0, 0);
    }
    if (word == 9) break;
    for (const int mark : {70, 85}) {
      pixRasterop(page.get(), left + mark, 54, 6, 6, PIX_CLR, nullptr, 0, 0);
    }
  }
  return page;
}

// The small words drawn at (left, top) on a white page: they span
// left + 20 .. left + 422 and top + 20 .. top + 255.
PixHandle small_words_on_page(int width, int height, int left, int top) {
  const PixHandle words = page_of_small_words(500, 300, /*reaching_corners=*/false);
  PixHandle page(pixCreate(width, height, 8));
  if (!words || !page) return nullptr;
  pixSetAll(page.get());
  pixRasterop(page.get(), left, top, 500, 300, PIX_SRC, words.get(), 0, 0);
  return page;
}

TEST(PreparePage, CutsAwayTheBlankAroundTheTextBeforeScalingIt) {
  // On a page of 2000 x 1500, two words' height (20 px) of blank is kept
  // around the words (320..722 x 220..455), and the rest scaled up four
  // times.
  PixHandle page = small_words_on_page(2000, 1500, 300, 200);
  ASSERT_TRUE(page);
  const auto prepared = prepare_page(std::move(page), PageFrame(2000, 1500), std::nullopt);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(pixGetWidth(prepared->image.get()), 4 * (722 + 20 - 300));
  EXPECT_EQ(pixGetHeight(prepared->image.get()), 4 * (455 + 20 - 200));
  // The first letter's box in the prepared image lies on the raster where
  // the letter was drawn.
  const auto corners = prepared->frame.normalized_corners({4 * 20, 4 * 20, 4 * 28, 4 * 30});
  EXPECT_NEAR(corners[0].x * 2000, 320, 1e-6);
  EXPECT_NEAR((1 - corners[0].y) * 1500, 220, 1e-6);
  EXPECT_NEAR(corners[2].x * 2000, 328, 1e-6);
  EXPECT_NEAR((1 - corners[2].y) * 1500, 230, 1e-6);
}

TEST(PreparePage, TurnsAPageByItsKnownTurnAfterCuttingAwayItsBlank) {
  // Small English print in a corner of a larger page, upright and on its
  // side (turned a quarter clockwise), the latter prepared with the three
  // quarter turns that bring it upright: both are cut and scaled alike,
  // and a box of the prepared image lies on either raster where the text
  // lies, its corners in the text's order.
  const PixHandle fixture = testing::fixture_pix("tesseract_english.png");
  ASSERT_TRUE(fixture);
  const PixHandle small(pixScale(fixture.get(), 0.3f, 0.3f));
  ASSERT_TRUE(small);
  constexpr int kWidth = 1200;
  constexpr int kHeight = 900;
  PixHandle upright(pixCreate(kWidth, kHeight, 8));
  ASSERT_TRUE(upright);
  pixSetAll(upright.get());
  pixRasterop(upright.get(), 100, 80, pixGetWidth(small.get()), pixGetHeight(small.get()), PIX_SRC,
              small.get(), 0, 0);
  PixHandle side(pixRotateOrth(upright.get(), 1));
  ASSERT_TRUE(side);
  const auto reference =
      prepare_page(std::move(upright), PageFrame(kWidth, kHeight), std::nullopt);
  ASSERT_TRUE(reference.has_value()) << reference.error();
  ASSERT_GT(reference->frame.scale(), 1);
  const auto prepared = prepare_page(std::move(side), PageFrame(kHeight, kWidth), std::nullopt,
                                     InkTurning::kNone, 3);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_FALSE(prepared->upright_by_ink);
  EXPECT_EQ(pixGetWidth(prepared->image.get()), pixGetWidth(reference->image.get()));
  EXPECT_EQ(pixGetHeight(prepared->image.get()), pixGetHeight(reference->image.get()));
  const PixelBox box{40, 30, 200, 90};
  const auto expected = reference->frame.normalized_corners(box);
  const auto corners = prepared->frame.normalized_corners(box);
  for (std::size_t corner = 0; corner < 4; ++corner) {
    SCOPED_TRACE(corner);
    // Upright (x, y) lies at (height - y, x) on the page turned clockwise.
    const double x = expected[corner].x * kWidth;
    const double y = (1 - expected[corner].y) * kHeight;
    EXPECT_NEAR(corners[corner].x * kHeight, kHeight - y, 1e-6);
    EXPECT_NEAR((1 - corners[corner].y) * kWidth, x, 1e-6);
  }
}

TEST(PreparePage, KeepsAPageWhoseTextTakesMoreThanHalfOfIt) {
  // The words and their blank (40..482 x 30..305) are 51 % of 600 x 400.
  PixHandle page = small_words_on_page(600, 400, 40, 30);
  ASSERT_TRUE(page);
  const auto prepared = prepare_page(std::move(page), PageFrame(600, 400), std::nullopt);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(pixGetWidth(prepared->image.get()), 4 * 600);
  EXPECT_EQ(pixGetHeight(prepared->image.get()), 4 * 400);
}

TEST(PreparePage, MeasuresTheWordsOfALineWhoseMarksOutnumberThem) {
  // Counted by clusters, the line's text is its marks' 6 pixels and would
  // be scaled up four times. Its words, 50 of its 180 rows tall, are text
  // on an image of one line, though on a page they would be too tall for
  // it.
  PixHandle page = line_of_words_and_marks();
  ASSERT_TRUE(page);
  const auto prepared = prepare_page(std::move(page), PageFrame(1200, 180), std::nullopt);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(prepared->frame.scale(), 1);
  ASSERT_TRUE(prepared->text_height.has_value());
  EXPECT_NEAR(*prepared->text_height, 50, 1);
}

TEST(PreparePage, MeasuresALineOfWordsJoinedByTheirHeadlinesByItsBand) {
  // A strip 600x60 holding five words of a script whose letters hang from
  // a headline: each word one piece 100 pixels wide and 14 tall (a
  // headline of two rows over bars 3 pixels wide), too wide to be taken
  // for characters. Its band (rows 20 to 34) tells its size: 14 pixels,
  // large enough for an image of one line to be read as it is.
  PixHandle page(pixCreate(600, 60, 8));
  ASSERT_TRUE(page);
  pixSetAll(page.get());
  for (int word = 0; word < 5; ++word) {
    const int left = 10 + 115 * word;
    pixRasterop(page.get(), left, 20, 100, 2, PIX_CLR, nullptr, 0, 0);
    for (int x = left; x < left + 100; x += 9) {
      pixRasterop(page.get(), x, 22, 3, 12, PIX_CLR, nullptr, 0, 0);
    }
  }
  const auto prepared = prepare_page(std::move(page), PageFrame(600, 60), std::nullopt);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  ASSERT_TRUE(prepared->text_height.has_value());
  EXPECT_NEAR(*prepared->text_height, 14, 0.01);
  EXPECT_EQ(prepared->frame.scale(), 1);
}

// A page 600x300 of eight lines of small words whose letters broke into
// scraps, as faint or blurred print leaves them: each letter three scraps
// 8 pixels wide and 5 tall, 2 rows apart, so that each line's band is 19
// rows and its scraps measure 5. Letters are 2 pixels apart, words 15.
PixHandle page_of_scraps() {
  PixHandle page(pixCreate(600, 300, 8));
  if (!page) return page;
  pixSetAll(page.get());
  for (int line = 0; line < 8; ++line) {
    for (int word = 0; word < 8; ++word) {
      for (int letter = 0; letter < 5; ++letter) {
        for (int scrap = 0; scrap < 3; ++scrap) {
          pixRasterop(page.get(), 20 + 63 * word + 10 * letter, 20 + 30 * line + 7 * scrap, 8, 5,
                      PIX_CLR, nullptr, 0, 0);
        }
      }
    }
  }
  return page;
}

TEST(PreparePage, MeasuresAPageOfScrapsByItsLinesBands) {
  // Measured by its scraps, the page would be scaled up four times, the
  // most; its lines' bands tell words of 0.8 x 19 pixels.
  PixHandle page = page_of_scraps();
  ASSERT_TRUE(page);
  const auto prepared = prepare_page(std::move(page), PageFrame(600, 300), std::nullopt);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  ASSERT_TRUE(prepared->text_height.has_value());
  EXPECT_NEAR(*prepared->text_height, kComfortableTextHeight, 0.01);
  EXPECT_NEAR(prepared->frame.scale(), kComfortableTextHeight / (0.8 * 19), 1e-4);
}

TEST(PreparePage, MeasuresAPageOnItsSideByItsPiecesNotItsRowsBands) {
  // On its side, the page's lines run down it and its words make the bands
  // of a strip's rows, 48 rows long: no line's bands. Its pieces measure
  // 8 pixels, and it is scaled up by the most as before.
  PixHandle upright = page_of_scraps();
  ASSERT_TRUE(upright);
  PixHandle page(pixRotate90(upright.get(), 1));
  ASSERT_TRUE(page);
  const auto prepared = prepare_page(std::move(page), PageFrame(300, 600), std::nullopt,
                                     InkTurning::kNone);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(prepared->frame.scale(), kMaxUpscale);
}

TEST(PreparePage, ScalesAnImageOfOneLineUpOnlyWhereItsWordsAreTooSmallToTell) {
  // Rows of six words of five letters 8 pixels wide and `height` tall, on
  // a strip 600 pixels wide and four words' heights tall a row.
  struct Case {
    int height;
    int rows;
    double scale;
  };
  const Case cases[] = {
      {16, 1, 1},                               // one line, read as it is
      {8, 1, kComfortableLineTextHeight / 8},   // a line too small to tell
      {16, 2, kComfortableTextHeight / 16},     // two lines, laid out as a page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows of words " << c.height << " tall");
    const int strip_height = 4 * c.height * c.rows;
    PixHandle page(pixCreate(600, strip_height, 8));
    ASSERT_TRUE(page);
    pixSetAll(page.get());
    for (int row = 0; row < c.rows; ++row) {
      for (int word = 0; word < 6; ++word) {
        for (int letter = 0; letter < 5; ++letter) {
          pixRasterop(page.get(), 20 + 90 * word + 11 * letter, c.height * (4 * row + 1), 8,
                      c.height, PIX_CLR, nullptr, 0, 0);
        }
      }
    }
    const auto prepared = prepare_page(std::move(page), PageFrame(600, strip_height), std::nullopt);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    EXPECT_NEAR(prepared->frame.scale(), c.scale, 1e-5);
  }
}

TEST(PreparePage, TakesABandOfFewerThanFiveRowsForNoLineOfWords) {
  for (const int rows : {4, 5}) {
    SCOPED_TRACE(rows);
    PixHandle page(pixCreate(600, 60, 8));
    ASSERT_TRUE(page);
    pixSetAll(page.get());
    pixRasterop(page.get(), 10, 20, 580, rows, PIX_CLR, nullptr, 0, 0);
    const auto prepared = prepare_page(std::move(page), PageFrame(600, 60), std::nullopt);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    EXPECT_EQ(prepared->text_height.has_value(), rows == 5);
  }
}

class PagePreparationTest : public testing::RecognizerTest {
 protected:
  static std::vector<ReadLine> read(Pix* page, std::vector<std::string> languages = {"en-US"},
                                    ImageProperties properties = {}) {
    const Ref<CGImage> image = testing::image_of(page);
    return lines_of(engine().perform(*image, languages, properties));
  }
};

TEST_F(PagePreparationTest, ScalesUpAFormOfSmallTextAndPlacesItsWordsOnTheRaster) {
  // The form at 70 %: values of 8 points at 100 ppi in ruled cells, the
  // size of a scanned form's. Read as it comes, half of them are misread.
  const PixHandle form = fixture_pix("tesseract_form.png");
  const PixHandle small(pixScale(form.get(), 0.7f, 0.7f));
  const double width = pixGetWidth(small.get());
  const double height = pixGetHeight(small.get());
  const auto lines = read(small.get());

  // Each value, and its cell (the fixture's cells at 70 %).
  const struct {
    const char* word;
    double left, right, top, bottom;
  } cells[] = {
      {"Shipping", 63, 301, 33.6, 62.3},  {"boxes", 63, 301, 33.6, 62.3},
      {"16", 301, 357, 33.6, 62.3},       {"1,640.96", 357, 434, 33.6, 62.3},
      {"Ballpoint", 63, 301, 62.3, 91},   {"pens", 63, 301, 62.3, 91},
      {"30", 301, 357, 62.3, 91},         {"2,680.80", 357, 434, 62.3, 91},
      {"Oakline", 14, 210, 112, 150.5},   {"Electric", 14, 210, 112, 150.5},
      {"W30346", 224, 434, 112, 150.5},
  };
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.word);
    std::optional<Corners> found;
    for (const ReadLine& line : lines) {
      const std::size_t at = (" " + line.text + " ").find(std::string(" ") + cell.word + " ");
      if (at == std::string::npos) continue;
      const auto box = testing::box_for(*line.candidate, {at, std::string(cell.word).size()});
      ASSERT_TRUE(box.has_value()) << box.error();
      found = *box;
    }
    ASSERT_TRUE(found.has_value()) << "not read";
    const Point top_left = in_pixels((*found)[0], width, height);
    const Point bottom_right = in_pixels((*found)[2], width, height);
    EXPECT_GE(top_left.x, cell.left);
    EXPECT_LE(bottom_right.x, cell.right);
    EXPECT_GE(top_left.y, cell.top);
    EXPECT_LE(bottom_right.y, cell.bottom);
  }
}

TEST_F(PagePreparationTest, ReadsATurnedPageUprightWithCornersInTheTextsOrder) {
  const PixHandle upright = fixture_pix("tesseract_english.png");
  const double width = pixGetWidth(upright.get());
  const double height = pixGetHeight(upright.get());
  const auto reference = read(upright.get());
  ASSERT_EQ(texts_of(reference), kEnglish);

  for (const int turns : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << turns << " quarter turns clockwise");
    const PixHandle page(pixRotateOrth(upright.get(), turns));
    const double page_width = pixGetWidth(page.get());
    const double page_height = pixGetHeight(page.get());
    const auto lines = read(page.get());
    ASSERT_EQ(texts_of(lines), kEnglish);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      for (std::size_t corner = 0; corner < 4; ++corner) {
        // The upright page's corner, turned with the page: the text's
        // top-left stays the first corner wherever it lands.
        const Point expected = turned(in_pixels(reference[i].corners[corner], width, height),
                                      width, height, turns);
        const Point actual = in_pixels(lines[i].corners[corner], page_width, page_height);
        EXPECT_NEAR(actual.x, expected.x, 2.0) << "line " << i << " corner " << corner;
        EXPECT_NEAR(actual.y, expected.y, 2.0) << "line " << i << " corner " << corner;
      }
    }
  }
}

TEST_F(PagePreparationTest, ReadsAPageOfProseOnItsSideOrUpsideDownInOneReading) {
  // Enough text for its ink to tell which way up it is: the page is turned
  // before it is read, not read, doubted and read again.
  const PixHandle upright = fixture_pix("english_prose_300dpi.png");
  const auto reference = texts_of(read(upright.get()));
  ASSERT_GE(reference.size(), 10u);
  EXPECT_EQ(readings_of_last_page(engine()), 1);
  for (const int turns : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << turns << " quarter turns clockwise");
    const PixHandle page(pixRotateOrth(upright.get(), turns));
    EXPECT_EQ(texts_of(read(page.get())), reference);
    EXPECT_EQ(readings_of_last_page(engine()), 1);
  }
}

TEST_F(PagePreparationTest, ReadsPagesAsUprightWhicheverWayTheyAreTurned) {
  const struct {
    const char* name;
    const char* fixture;
    const char* language;
    std::size_t lines;
    const char* first_line;
  } cases[] = {
      // Cyrillic lower case hangs below the baseline (д р у ц щ) about as
      // often as it rises above the x-height: on this page its ascenders
      // and descenders would have it upside down, and it was read so.
      {"Russian", "tesseract_russian_page.png", "ru-RU", 6,
       "Каждое утро пекарь открывал свою лавку ещё до рассвета."},
      // A slide shaded from near black at the top to light grey at the
      // bottom, its title and text in light grey on the dark part. Evened
      // out as a ground holding dark print, its print was lost in a band of
      // black; turned, the page was measured by that band, taken for words
      // 110 pixels tall, and read as nothing or as nonsense.
      {"light print on a dark gradient", "tesseract_gradient_slide.png", "en-US", 4,
       "Opening hours"},
      // The orientation detector finds this small Gujarati print on its
      // side when it is upside down, or turned across from its side. Its
      // lines run across, as its ink tells: it was turned a quarter and
      // read as "7", or left upside down.
      {"small Gujarati print", "tesseract_gujarati_small_page.png", "gu-IN", 6,
       "દરરોજ સવારે બેકરીવાળો સૂરજ ઊગે તે પહેલાં દુકાન ખોલતો."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle upright = fixture_pix(c.fixture);
    ASSERT_TRUE(upright);
    const auto reference = texts_of(read(upright.get(), {c.language}));
    ASSERT_EQ(reference.size(), c.lines);
    EXPECT_EQ(reference[0], c.first_line);
    EXPECT_EQ(readings_of_last_page(engine()), 1);
    for (const int turns : {1, 2, 3}) {
      SCOPED_TRACE(::testing::Message() << turns << " quarter turns clockwise");
      const PixHandle page(pixRotateOrth(upright.get(), turns));
      EXPECT_EQ(texts_of(read(page.get(), {c.language})), reference);
    }
  }
}

TEST_F(PagePreparationTest, ReadsAFormUpsideDownTheOrientationDetectorTakesForUpright) {
  // Upside down, the detector takes this form's sparse labels for text
  // upright; it reads at a mean confidence of a quarter, and was kept so.
  const PixHandle upright = fixture_pix("tesseract_fax_form_top.png");
  auto reference = texts_of(read(upright.get(), {"en-US"}));
  ASSERT_GE(reference.size(), 4u);
  EXPECT_EQ(reference[0], "Copperfield Foods");
  reference.resize(4);
  for (const int turns : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << turns << " quarter turns clockwise");
    const PixHandle page(pixRotateOrth(upright.get(), turns));
    auto texts = texts_of(read(page.get(), {"en-US"}));
    ASSERT_GE(texts.size(), 4u);
    texts.resize(4);
    EXPECT_EQ(texts, reference);
  }
}

TEST_F(PagePreparationTest, ReadsPagesOfWordsJoinedByAStrokeOnceWhicheverWayTheyAreTurned) {
  // Each Bengali word is one piece of ink, hung from its headline, so the
  // orientation detector finds few characters to decide upon: on two of
  // the page's lines too few. Arabic letters stand on the baseline that
  // joins them, and a line of them upside down reads as nonsense, with
  // too few characters for the detector. These strokes
  // tell which way up the text is: on its side, a page's lines run down it
  // and it is turned across; then, or as it lies, it is turned upright as
  // they say, before it is read. Where they did not tell, the detector was
  // asked, or the page was read both ways up.
  const PixHandle page = fixture_pix("tesseract_bengali_page.png");
  ASSERT_TRUE(page);
  BOX* top = boxCreate(0, 0, pixGetWidth(page.get()), 260);
  const PixHandle two_lines(pixClipRectangle(page.get(), top, nullptr));
  boxDestroy(&top);
  const PixHandle line = fixture_pix("tesseract_hindi_shaded_line.png");
  const PixHandle arabic = fixture_pix("tesseract_arabic_line.png");
  ASSERT_TRUE(line && arabic);
  const struct {
    const char* name;
    Pix* upright;
    const char* language;
  } cases[] = {
      {"the page", page.get(), "bn-IN"},
      {"two lines", two_lines.get(), "bn-IN"},
      {"a line of Hindi on a shaded ground", line.get(), "hi-IN"},
      {"a line of Arabic", arabic.get(), "ar-SA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reference = texts_of(read(c.upright, {c.language}));
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(readings_of_last_page(engine()), 1);
    for (const int turns : {1, 2, 3}) {
      SCOPED_TRACE(::testing::Message() << turns << " quarter turns clockwise");
      const PixHandle turned(pixRotateOrth(c.upright, turns));
      EXPECT_EQ(texts_of(read(turned.get(), {c.language})), reference);
      EXPECT_FALSE(doubted_turn_of_last_page(engine()));
      EXPECT_EQ(readings_of_last_page(engine()), 1);
    }
  }
}

TEST_F(PagePreparationTest, ReadsATurnedPageOnceWhereItsLongestLineTellsWhichWayUpItIs) {
  // Upside down, each page's longest line reads as nonsense; read turned
  // over too, it reads the better so, and the page is read once, turned
  // over, without asking the detector. The Gujarati and Russian pages'
  // lines run across them, or down them on their side, where the page is
  // turned across and its longest line tells up from down. The Chinese
  // page's characters stand in rows and columns alike, so its line turned
  // over must read confidently too (a page on its side may read a little
  // better turned over), and on its side it is left to the detector.
  const struct {
    const char* fixture;
    const char* language;
    std::vector<int> turns;
  } cases[] = {
      {"tesseract_gujarati_small_page.png", "gu-IN", {1, 2, 3}},
      {"tesseract_russian_page.png", "ru-RU", {1, 2, 3}},
      {"tesseract_chinese_page.png", "zh-Hant", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const PixHandle upright = fixture_pix(c.fixture);
    ASSERT_TRUE(upright);
    const auto reference = texts_of(read(upright.get(), {c.language}));
    ASSERT_GE(reference.size(), 3u);
    EXPECT_FALSE(asked_orientation_of_last_page(engine()));
    EXPECT_EQ(readings_of_last_page(engine()), 1);
    for (const int turns : c.turns) {
      SCOPED_TRACE(::testing::Message() << turns << " quarter turns clockwise");
      const PixHandle page(pixRotateOrth(upright.get(), turns));
      const auto lines = texts_of(read(page.get(), {c.language}));
      EXPECT_TRUE(doubted_turn_of_last_page(engine()));
      EXPECT_EQ(readings_of_last_page(engine()), 1);
      EXPECT_FALSE(asked_orientation_of_last_page(engine()));
      expect_lines_starting_alike(lines, reference);
    }
  }
}

TEST_F(PagePreparationTest, DoubtsWhichWayUpAChinesePageIsOnlyWhenItReadsAsTurned) {
  const PixHandle upright = fixture_pix("tesseract_chinese_page.png");
  const auto reference = texts_of(read(upright.get(), {"zh-Hant"}));
  ASSERT_EQ(reference.size(), 5u);
  EXPECT_FALSE(doubted_turn_of_last_page(engine()));

  // Turned, it reads as scraps or as nothing the recognizer is sure of.
  for (const int turns : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << turns << " quarter turns clockwise");
    const PixHandle page(pixRotateOrth(upright.get(), turns));
    const auto lines = texts_of(read(page.get(), {"zh-Hant"}));
    // On its side, the page is prepared again the right way up, and reads
    // as it does upright (measured on its side, it was scaled otherwise).
    if (turns == 1) {
      EXPECT_EQ(lines, reference);
    }
    // Upside down, the same lines in the same order. Read once either
    // way: upside down its longest line read turned over tells; on its
    // side, that line reads as nothing, the detector is asked before the
    // rest of the page is read, and the page is read its way.
    expect_lines_starting_alike(lines, reference);
    EXPECT_TRUE(doubted_turn_of_last_page(engine()));
    EXPECT_EQ(readings_of_last_page(engine()), 1);
    EXPECT_EQ(asked_orientation_of_last_page(engine()), turns == 1);
  }

  // Halved, its characters are screen-sized and read with less confidence
  // than Latin letters would need to pass as upright; it was upright all
  // along, and is read once.
  const PixHandle small(pixScale(upright.get(), 0.5f, 0.5f));
  const auto lines = read(small.get(), {"zh-Hant"});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_FALSE(doubted_turn_of_last_page(engine()));
  EXPECT_EQ(readings_of_last_page(engine()), 1);
}

TEST_F(PagePreparationTest, ReadsAnImageOfOneLineUpsideDownTheOtherWayUpToo) {
  // Upside down, these lines read as nonsense at a third of an upright
  // line's confidence or as nothing, with too few characters for the
  // orientation detector; the Hebrew line as nonsense at 0.75, above a
  // page's doubt. Upright, each reads at 0.9 or more, once.
  const struct {
    const char* fixture;
    const char* language;
  } cases[] = {
      {"tesseract_hebrew_line.png", "he-IL"},
      {"tesseract_korean_line.png", "ko-KR"},
      {"tesseract_chinese_line.png", "zh-Hant"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const PixHandle upright = fixture_pix(c.fixture);
    ASSERT_TRUE(upright);
    const auto reference = texts_of(read(upright.get(), {c.language}));
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(readings_of_last_page(engine()), 1);
    const PixHandle page(pixRotateOrth(upright.get(), 2));
    EXPECT_EQ(texts_of(read(page.get(), {c.language})), reference);
    EXPECT_EQ(readings_of_last_page(engine()), 2);
  }
}

TEST_F(PagePreparationTest, ReadsALongPageUpsideDownOnceWhenItsLongestLinesReadAsTurned) {
  // The Chinese page three times over, fifteen lines: upside down, its
  // longest lines read as nothing the recognizer is sure of, and the
  // detector is asked before the rest are read; the page is then read
  // once, the right way up.
  const PixHandle five = fixture_pix("tesseract_chinese_page.png");
  ASSERT_TRUE(five);
  const int width = pixGetWidth(five.get());
  const int height = pixGetHeight(five.get());
  const PixHandle page(pixCreate(width, 3 * height, pixGetDepth(five.get())));
  ASSERT_TRUE(page);
  for (int copy = 0; copy < 3; ++copy) {
    pixRasterop(page.get(), 0, copy * height, width, height, PIX_SRC, five.get(), 0, 0);
  }
  const auto reference = texts_of(read(page.get(), {"zh-Hant"}));
  ASSERT_EQ(reference.size(), 15u);
  EXPECT_FALSE(doubted_turn_of_last_page(engine()));

  const PixHandle upside_down(pixRotateOrth(page.get(), 2));
  const auto lines = texts_of(read(upside_down.get(), {"zh-Hant"}));
  EXPECT_TRUE(doubted_turn_of_last_page(engine()));
  EXPECT_EQ(readings_of_last_page(engine()), 1);
  expect_lines_starting_alike(lines, reference);
}

TEST_F(PagePreparationTest, ReadsASmallChinesePageTurnedOverOnce) {
  // At 55 %, the detector says the page is turned over with a confidence
  // under 1, as it does for most small Chinese pages of a few lines; its
  // longest line read turned over tells without it. Its characters are
  // small enough for a few to be misread.
  const PixHandle upright = fixture_pix("tesseract_chinese_page.png");
  const PixHandle small(pixScale(upright.get(), 0.55f, 0.55f));
  const PixHandle page(pixRotateOrth(small.get(), 2));
  const auto lines = texts_of(read(page.get(), {"zh-Hant"}));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(readings_of_last_page(engine()), 1);
  EXPECT_TRUE(lines[0].starts_with("那年夏天")) << lines[0];
  EXPECT_TRUE(lines[2].starts_with("孩子們")) << lines[2];
}

TEST_F(PagePreparationTest, ReadsALineInWhichSingleLineModeFindsNoWords) {
  // Bengali letters hang from a headline that joins a word's letters, and
  // on the page's third line the recognizer's single-line mode finds no
  // words at all. The line is there, its words read (the first word's
  // last vowel sign comes and goes with the crop's margins).
  const PixHandle page = fixture_pix("tesseract_bengali_page.png");
  const auto lines = read(page.get(), {"bn-IN"});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[2].text.find(" দেয়ালের ধার দিয়ে দৌড়াত আর জেলেদের জাল"), std::string::npos)
      << lines[2].text;
}

TEST_F(PagePreparationTest, ReadsEachLineWholeWhereTheLayoutCutsItAtFalseColumns) {
  // Korean syllables stand in even cells, and the layout analysis takes
  // word spaces standing one above another for the edges of narrow
  // columns.
  const std::vector<std::string> prose = {
      "그해 여름에는 강물이 줄어서 배들이 항구에 머물렀다.",
      "빵집 주인은 매일 아침 해가 뜨기 전에 가게 문을 열었다.",
      "아이들은 담을 따라 달리며 어부들이 그물을 고치는 것을 구경했다.",
      "정오가 되면 광장은 사람들의 목소리와 빵 냄새로 가득했다.",
      "저녁이면 마을 뒤 언덕에서 시원한 바람이 내려왔다.",
  };
  std::vector<std::string> book = prose;
  book.push_back("서명한 서류를 금요일까지 사무실로 보내 주십시오.");
  book.insert(book.end(), prose.rbegin(), prose.rend());
  const struct {
    const char* fixture;
    // What the analysis did.
    const char* fault;
    const std::vector<std::string>& expected;
  } cases[] = {
      {"tesseract_korean_page.png",
       "it cut the last three lines in three pieces each, one through a word, and found a "
       "syllable of the second line twice; read piece by piece, the lines came out column by "
       "column with stray marks at the cut ends",
       prose},
      {"tesseract_korean_book_page.png",
       "on a page of eleven lines it set the syllables of a few narrow columns one under "
       "another, as lines running down the page, and cut every line about them",
       book},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const PixHandle page = fixture_pix(c.fixture);
    EXPECT_EQ(texts_of(read(page.get(), {"ko-KR"})), c.expected);
  }
}

TEST_F(PagePreparationTest, ReadsWordsWhoseHeadlinesTheLayoutTookForRules) {
  // At 200 ppi and thresholded, the headlines of this page's words are
  // thin straight runs a word long, which the layout analysis takes for
  // rules and leaves out of its ink; a line's crop cleaned with that ink
  // lost them, and its words fell apart ("নৌবাগুলো বন্দবেই", "শহপ্নের").
  const PixHandle page = fixture_pix("tesseract_bengali_thresholded_page.png");
  const auto lines = texts_of(read(page.get(), {"bn-IN"}, {200, 200}));
  ASSERT_EQ(lines.size(), 6u);
  for (const auto& [line, words] : std::vector<std::pair<std::size_t, std::string>>{
           {0, "নদীর জল কম ছিল আর নৌকাগুলো বন্দরেই থেকে গেল।"},
           {2, "মানুষের কথা আর রুটির গন্ধে ভরে"},
           {4, "সন্ধ্যায় শহরের পেছনের পাহাড় থেকে"}}) {
    EXPECT_NE(lines[line].find(words), std::string::npos) << lines[line];
  }
}

TEST_F(PagePreparationTest, ReadsImagesOfOneLineExactly) {
  struct Case {
    const char* fixture;
    const char* language;
    // What went wrong with the line.
    const char* fault;
    const char* text;
  };
  const Case cases[] = {
      {"tesseract_chinese_line.png", "zh-Hant",
       "the full stop sits low in its character cell; in a crop that ends a few rows below "
       "the line, the recognizer takes it for a comma",
       "請在星期五之前把簽好字的表格交回辦公室。"},
      {"tesseract_arabic_jpeg_line.png", "ar-SA",
       "the recognizer's single-line mode drops the row as noise, its dots and tall letters "
       "counted among its small pieces; read as a raw line instead, the crop's margin gives "
       "it a second full stop",
       "يبلغ عدد سكان المدينة نحو ثلاثة ملايين نسمة حسب آخر إحصاء."},
      {"tesseract_hindi_shaded_line.png", "hi-IN",
       "the ground darkens towards the left edge, its grain leaving single dark pixels above "
       "and below the line; taken for a page, its edge was read as marks before the first "
       "word",
       "अहमद ने पास की दुकान से तीन नई किताबें खरीदीं।"},
      {"tesseract_chinese_comma_line.png", "zh-Hant",
       "the recognizer's Traditional Chinese data reads the full-width comma as an ASCII one "
       "and sets it apart from the characters on either side, which stand against it",
       "那年夏天河水很淺，船隻都停在港口裡。"},
      {"tesseract_arabic_shaded_line.png", "ar-SA",
       "the ground darkens from white at the right to 60 % grey at the left; no one "
       "threshold parts the print from it, and its darker half read as other letters and digits",
       "تبدأ المحاضرة في الساعة العاشرة صباحا يوم الأحد."},
      {"tesseract_tamil_line.png", "ta-IN",
       "the recognizer's Tamil data ends every word whose last letter carries a pulli with a "
       "zero-width non-joiner, which joins nothing there",
       "கையொப்பமிட்ட படிவத்தை வெள்ளிக்கிழமைக்குள் அலுவலகத்தில் திருப்பித் தரவும்."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.fault);
    const PixHandle page = fixture_pix(c.fixture);
    const auto lines = read(page.get(), {c.language});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.text);
  }
}

TEST_F(PagePreparationTest, ReadsADoubtfulImageOfOneLineAgainAsItIs) {
  // Cut to their bands and given a margin, these lines of small print read
  // at 0.83, 0.82 and 0.88 with a letter or two wrong; as they are, right,
  // and with more confidence.
  const struct {
    const char* fixture;
    const char* language;
    const char* text;
  } cases[] = {
      {"tesseract_english_small_line.png", "en-US",
       "By noon the square was full of voices, carts and the smell of bread."},
      {"tesseract_hindi_small_line.png", "hi-IN",
       "दोपहर तक चौक आवाज़ों और रोटी की खुशबू से भर जाता था।"},
      {"tesseract_english_line_at_75ppi.png", "en-US",
       "Every morning the baker opened his shop before the sun came up."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const PixHandle page = fixture_pix(c.fixture);
    ASSERT_TRUE(page);
    const auto lines = read(page.get(), {c.language});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.text);
    EXPECT_EQ(readings_of_last_page(engine()), 2);
    // The line's corners hold its ink, a pixel or two around it.
    const double width = pixGetWidth(page.get());
    const double height = pixGetHeight(page.get());
    const PixHandle ink(pixThresholdToBinary(page.get(), 160));
    ASSERT_TRUE(ink);
    l_int32 left = 0;
    l_int32 top = 0;
    l_int32 ink_width = 0;
    l_int32 ink_height = 0;
    BOX* bounds = nullptr;
    ASSERT_EQ(pixClipToForeground(ink.get(), nullptr, &bounds), 0);
    const BoxHandle held(bounds);
    boxGetGeometry(bounds, &left, &top, &ink_width, &ink_height);
    const Point top_left = in_pixels(lines[0].corners[0], width, height);
    const Point bottom_right = in_pixels(lines[0].corners[2], width, height);
    EXPECT_NEAR(top_left.x, left, 2);
    EXPECT_NEAR(top_left.y, top, 2);
    EXPECT_NEAR(bottom_right.x, left + ink_width, 2);
    EXPECT_NEAR(bottom_right.y, top + ink_height, 2);
  }
}

TEST_F(PagePreparationTest, KeepsAScannedLineOfSmallPrintAsItIsWhereItsCropReadsALittleSurer) {
  // Its crop reads at 0.76 with two words wrong; as it is, right, at 0.70.
  const PixHandle page = fixture_pix("tesseract_telugu_scanned_small_line.png");
  ASSERT_TRUE(page);
  const auto lines = read(page.get(), {"te-IN"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "పిల్లలు గోడ వెంట పరిగెత్తి జాలర్లు వలలు బాగు చేయడం చూసేవారు.");
  EXPECT_EQ(readings_of_last_page(engine()), 2);
}

TEST_F(PagePreparationTest, ReadsALineOfSmallPrintTheOtherWayUpOnlyWhenItMayBeUpsideDown) {
  // This scanned line of small print reads at 0.76 upright, more than small
  // print reads upside down, and is read twice: its crop and as it is.
  // Upside down it reads as less, and is read the other way up too.
  const PixHandle upright = fixture_pix("tesseract_hindi_scanned_small_line.png");
  ASSERT_TRUE(upright);
  const auto reference = texts_of(read(upright.get(), {"hi-IN"}));
  ASSERT_EQ(reference.size(), 1u);
  EXPECT_FALSE(doubted_turn_of_last_page(engine()));
  EXPECT_EQ(readings_of_last_page(engine()), 2);
  const PixHandle upside_down(pixRotateOrth(upright.get(), 2));
  EXPECT_EQ(texts_of(read(upside_down.get(), {"hi-IN"})), reference);
  EXPECT_TRUE(doubted_turn_of_last_page(engine()));
  EXPECT_EQ(readings_of_last_page(engine()), 3);
}

TEST_F(PagePreparationTest, ReadsANoisyReceiptOfSmallTextTurnedUpright) {
  // The orientation detector is unsure of the receipt's small, noisy
  // letters once the engine has scaled them up, sure of them as they are.
  const PixHandle upright = fixture_pix("tesseract_noisy_receipt.png");
  const PixHandle page(pixRotateOrth(upright.get(), 3));
  const auto lines = read(page.get());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "FRESH GROCER");
  EXPECT_EQ(lines[1].text, "556 MILL LANE");
  EXPECT_EQ(lines[2].text, "BOULDER, CO 80302");
}

TEST_F(PagePreparationTest, ReadsFadedDotPrint) {
  // The prose's title and first lines as a worn dot-matrix ribbon prints
  // them: grey dots 2 pixels square, 4 apart. Each dot is a speck of its
  // own; read as they are, the specks make no text.
  const PixHandle prose = fixture_pix("english_prose_300dpi.png");
  ASSERT_TRUE(prose);
  const BoxHandle top(boxCreate(0, 200, 2480, 420));
  const PixHandle ink(pixConvertTo1(prose.get(), 128));
  ASSERT_TRUE(ink);
  const PixHandle lines(pixClipRectangle(ink.get(), top.get(), nullptr));
  ASSERT_TRUE(lines);
  const PixHandle dots = testing::dot_printed(lines.get(), 4, 2);
  ASSERT_TRUE(dots);
  const PixHandle page(pixConvert1To8(nullptr, dots.get(), 255, 110));
  ASSERT_TRUE(page);
  const auto read_lines = read(page.get());
  ASSERT_GE(read_lines.size(), 2u);
  EXPECT_EQ(read_lines[0].text, "The Ferry at Hollin Reach");
  EXPECT_NE(read_lines[1].text.find("century"), std::string::npos) << read_lines[1].text;
}

TEST_F(PagePreparationTest, StraightensASlantedPageAndSlantsItsQuadsWithTheText) {
  const PixHandle upright = fixture_pix("tesseract_english.png");
  // Turned 3 degrees clockwise inside a larger white page.
  const double radians = 3 * std::numbers::pi / 180;
  const PixHandle slanted(pixRotate(upright.get(), static_cast<l_float32>(radians),
                                     L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 1000, 300));
  const double width = pixGetWidth(slanted.get());
  const double height = pixGetHeight(slanted.get());
  const auto lines = read(slanted.get());
  ASSERT_EQ(texts_of(lines), kEnglish);
  for (const ReadLine& line : lines) {
    SCOPED_TRACE(line.text);
    const Point top_left = in_pixels(line.corners[0], width, height);
    const Point top_right = in_pixels(line.corners[1], width, height);
    // Down to the right, as the text runs.
    EXPECT_NEAR((top_right.y - top_left.y) / (top_right.x - top_left.x), std::tan(radians), 0.01);
  }
}

TEST_F(PagePreparationTest, ReadsAnImageOfOneLineAsThatLine) {
  // The layout analysis finds no line, or false ones, on a strip of text.
  const PixHandle line = fixture_pix("tesseract_korean_line.png");
  const auto lines = read(line.get(), {"ko-KR"}, {300, 300});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].text.starts_with("주문하신 상품은 내일 오전에 ")) << lines[0].text;
  EXPECT_TRUE(lines[0].text.ends_with("니다")) << lines[0].text;
  EXPECT_EQ(std::ranges::count(lines[0].text, ' '), 4) << "five words";
}

TEST_F(PagePreparationTest, ReadsLightTextOnADarkGround) {
  const PixHandle page = fixture_pix("tesseract_english.png");
  pixInvert(page.get(), page.get());
  EXPECT_EQ(texts_of(read(page.get())), kEnglish);
}

}  // namespace
}  // namespace pellora::apple
