#include "engine/tesseract/line_direction.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include "support/engine_results.h"

namespace pellora::apple {
namespace {

using testing::fixture_pix;

// The ink of a grey fixture turned clockwise by quarter_turns, one bit a
// pixel.
PixHandle turned_ink(const char* name, int quarter_turns) {
  const PixHandle grey = fixture_pix(name);
  if (!grey) return PixHandle();
  PixHandle ink(pixConvertTo1(grey.get(), 128));
  if (!ink || quarter_turns == 0) return ink;
  return PixHandle(pixRotateOrth(ink.get(), quarter_turns));
}

TEST(LineDirection, TellsLinesRunningDownAPageWhateverItsScript) {
  struct Case {
    const char* name;
    const char* fixture;
    int quarter_turns;
    bool down;
  };
  const Case cases[] = {
      {"English prose", "english_prose_300dpi.png", 0, false},
      {"English prose on its side", "english_prose_300dpi.png", 1, true},
      {"English prose upside down", "english_prose_300dpi.png", 2, false},
      {"English prose on its other side", "english_prose_300dpi.png", 3, true},
      // Each word one piece of ink, hung from its headline.
      {"Bengali", "tesseract_bengali_page.png", 0, false},
      {"Bengali on its side", "tesseract_bengali_page.png", 1, true},
      {"Bengali on its other side", "tesseract_bengali_page.png", 3, true},
      {"a line of Tamil", "tesseract_tamil_line.png", 0, false},
      {"a line of Tamil on its side", "tesseract_tamil_line.png", 3, true},
      {"a line of Hindi on a shaded ground", "tesseract_hindi_shaded_line.png", 0, false},
      // Han characters make columns as sharp as rows: the ink does not tell.
      {"Chinese", "tesseract_chinese_page.png", 0, false},
      {"Chinese on its side", "tesseract_chinese_page.png", 1, false},
      {"a form of ruled cells", "tesseract_form.png", 0, false},
      {"a blank page", "tesseract_blank.png", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle ink = turned_ink(c.fixture, c.quarter_turns);
    ASSERT_TRUE(ink);
    EXPECT_EQ(lines_run_down(ink.get()), c.down);
  }
}

}  // namespace
}  // namespace pellora::apple
