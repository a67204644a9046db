#include "engine/tesseract/line_direction.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include "support/engine_results.h"

namespace pellora::apple {
namespace {

using testing::fixture_pix;

// The ink of a grey fixture, or of the left width_share of it, turned
// clockwise by quarter_turns, one bit a pixel.
PixHandle turned_ink(const char* name, int quarter_turns, double width_share = 1) {
  PixHandle grey = fixture_pix(name);
  if (!grey) return PixHandle();
  if (width_share < 1) {
    Box* left = boxCreate(0, 0, static_cast<l_int32>(width_share * pixGetWidth(grey.get())),
                          pixGetHeight(grey.get()));
    grey.reset(pixClipRectangle(grey.get(), left, nullptr));
    boxDestroy(&left);
    if (!grey) return PixHandle();
  }
  PixHandle ink(pixConvertTo1(grey.get(), 128));
  if (!ink || quarter_turns == 0) return ink;
  return PixHandle(pixRotateOrth(ink.get(), quarter_turns));
}

TEST(LineDirection, TellsWhichWayAPagesLinesRunWhateverItsScript) {
  struct Case {
    const char* name;
    const char* fixture;
    int quarter_turns;
    LineDirection direction;
    double width_share = 1;
  };
  const Case cases[] = {
      {"English prose", "english_prose_300dpi.png", 0, LineDirection::kAcross},
      {"English prose on its side", "english_prose_300dpi.png", 1, LineDirection::kDown},
      {"English prose upside down", "english_prose_300dpi.png", 2, LineDirection::kAcross},
      {"English prose on its other side", "english_prose_300dpi.png", 3, LineDirection::kDown},
      // A tall, narrow column (a receipt's shape).
      {"a column of English prose", "english_prose_300dpi.png", 0, LineDirection::kAcross, 0.15},
      {"a column of English prose on its side", "english_prose_300dpi.png", 1,
       LineDirection::kDown, 0.15},
      // Each word one piece of ink, hung from its headline.
      {"Bengali", "tesseract_bengali_page.png", 0, LineDirection::kAcross},
      {"Bengali on its side", "tesseract_bengali_page.png", 1, LineDirection::kDown},
      {"Bengali on its other side", "tesseract_bengali_page.png", 3, LineDirection::kDown},
      {"a line of Tamil", "tesseract_tamil_line.png", 0, LineDirection::kAcross},
      {"a line of Tamil on its side", "tesseract_tamil_line.png", 3, LineDirection::kDown},
      {"a line of Hindi on a shaded ground", "tesseract_hindi_shaded_line.png", 0,
       LineDirection::kAcross},
      // Along one line, the gaps between syllables make the columns'
      // projection the sharper one.
      {"a line of Korean", "tesseract_korean_line.png", 0, LineDirection::kAcross},
      {"a line of Korean on its side", "tesseract_korean_line.png", 1, LineDirection::kDown},
      {"a line of Chinese on its side", "tesseract_chinese_line.png", 3, LineDirection::kDown},
      // Han characters make columns as sharp as rows: the ink does not tell.
      {"Chinese", "tesseract_chinese_page.png", 0, LineDirection::kUntold},
      {"Chinese on its side", "tesseract_chinese_page.png", 1, LineDirection::kUntold},
      {"a form of ruled cells", "tesseract_form.png", 0, LineDirection::kAcross},
      {"a blank page", "tesseract_blank.png", 0, LineDirection::kUntold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle ink = turned_ink(c.fixture, c.quarter_turns, c.width_share);
    ASSERT_TRUE(ink);
    EXPECT_EQ(line_direction(ink.get()), c.direction);
  }
}

}  // namespace
}  // namespace pellora::apple
