/*
 * Checks that layout_binary turns a page into the same black-and-white image that Tesseract makes
 * of it. Each case builds a page, hands it to one shared TessBaseAPI, and takes that recognizer's
 * thresholded image as the expected answer. The page then goes through layout_binary with one, two
 * and three threads, and each result is compared with that answer. Fixtures supply real print,
 * while painted pages supply grounds and contrasts chosen by number.
 */
#include "engine/tesseract/layout_binary.h"

#include <gtest/gtest.h>
#include <tesseract/baseapi.h>

#include <functional>
#include <string>

#include "engine/tesseract/engine.h"
#include "support/engine_results.h"

namespace pellora::apple {
namespace {

// The page as the engine hands it over: 8 bits a pixel for grey, else 32
// with an opaque alpha byte.
PixHandle as_page(Pix* image) {
  // A grey image with a colormap is converted too, since its pixels are indices into the map and
  // not shades.
  if (pixGetDepth(image) == 8 && pixGetColormap(image) == nullptr) {
    return PixHandle(pixClone(image));
  }
  PixHandle colour(pixConvertTo32(image));
  if (colour) pixSetComponentArbitrary(colour.get(), L_ALPHA_CHANNEL, 255);
  return colour;
}

PixHandle filled(int depth, l_uint32 value) {
  PixHandle pix(pixCreate(300, 200, depth));
  pixSetAllArbitrary(pix.get(), value);
  return pix;
}

// The right and bottom edges are exclusive: left 0 and width 150 paint columns 0 to 149.
void fill(Pix* pix, int left, int top, int width, int height, l_uint32 value) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) pixSetPixel(pix, x, y, value);
  }
}

// The binary must be the recognizer's own, pixel for pixel, on every kind
// of page, on one thread or several: otherwise the layout analysis finds
// other lines than it finds on the page itself.
TEST(LayoutBinary, IsTheRecognizersOwnThresholdingOfThePage) {
  tesseract::TessBaseAPI recognizer;
  ASSERT_EQ(recognizer.Init(tesseract_data_folder(), "eng", tesseract::OEM_LSTM_ONLY), 0);
  const struct {
    const char* what;
    // A function, so that each page is built only when its case runs and freed before the next.
    std::function<PixHandle()> page;
  } cases[] = {
      {"a page of prose at 300 dpi",
       [] { return as_page(testing::fixture_pix("english_prose_300dpi.png").get()); }},
      {"the page of prose in colour",
       [] {
         const PixHandle grey = testing::fixture_pix("english_prose_300dpi.png");
         PixHandle colour(pixConvertTo32(grey.get()));
         // Blue ink on yellowish paper.
         PixHandle tinted(pixMultiplyByColor(nullptr, colour.get(), nullptr, 0xffe0a000));
         // White paper is now 255, 224, 160; alpha is set after the tint so that the
         // multiplication cannot change it.
         pixSetComponentArbitrary(tinted.get(), L_ALPHA_CHANNEL, 255);
         return tinted;
       }},
      {"a line of English",
       [] { return as_page(testing::fixture_pix("tesseract_english.png").get()); }},
      {"a form", [] { return as_page(testing::fixture_pix("tesseract_form.png").get()); }},
      {"a noisy receipt",
       [] { return as_page(testing::fixture_pix("tesseract_noisy_receipt.png").get()); }},
      {"light text on a dark ground",
       [] {
         PixHandle page = as_page(testing::fixture_pix("tesseract_english.png").get());
         pixInvert(page.get(), page.get());
         return page;
       }},
      {"a blank page (one value)", [] { return filled(8, 255); }},
      {"two halves of even size (no clear split)",
       [] {
         PixHandle page = filled(8, 170);
         // Columns 0 to 149 get 80 and the other 150 keep 170, so each value has 30,000 pixels.
         fill(page.get(), 0, 0, 150, 200, 80);
         return page;
       }},
      {"red text on green",
       [] {
         // Red, green, blue, then alpha from the high byte down: a ground of 40, 160, 40 under
         // bars of 200, 40, 40.
         PixHandle page = filled(32, 0x28a028ff);
         fill(page.get(), 20, 20, 200, 12, 0xc82828ff);
         fill(page.get(), 20, 60, 120, 12, 0xc82828ff);
         return page;
       }},
      {"colour text only one channel tells",
       [] {
         PixHandle page = filled(32, 0x808080ff);
         // Only green differs from the ground, 255 against 128.
         fill(page.get(), 30, 30, 100, 20, 0x80ff80ff);
         return page;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PixHandle page = c.page();
    ASSERT_TRUE(page);
    recognizer.SetImage(page.get());
    const PixHandle expected(recognizer.GetThresholdedImage());
    ASSERT_TRUE(expected);
    for (int threads : {1, 2, 3}) {
      SCOPED_TRACE(threads);
      const PixHandle binary = layout_binary(page.get(), threads);
      ASSERT_TRUE(binary);
      // pixEqual returns an error status and puts its answer here; starting from 0, a failed
      // comparison counts as a difference.
      l_int32 same = 0;
      pixEqual(binary.get(), expected.get(), &same);
      EXPECT_TRUE(same) << "differs on " << pixGetWidth(page.get()) << " x "
                        << pixGetHeight(page.get());
    }
  }
  // Other depths are not pages.
  EXPECT_FALSE(layout_binary(filled(1, 0).get(), 1));
  EXPECT_FALSE(layout_binary(filled(16, 0).get(), 1));
}

}  // namespace
}  // namespace pellora::apple
