#include "engine/tesseract/ink_orientation.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <optional>

#include "support/engine_results.h"

namespace pellora::apple {
namespace {

using testing::fixture_pix;

// The ink of a grey fixture, one bit a pixel.
PixHandle ink_of_fixture(const char* name) {
  const PixHandle grey = fixture_pix(name);
  return grey ? PixHandle(pixConvertTo1(grey.get(), 128)) : PixHandle();
}

TEST(InkOrientation, TellsEachQuarterTurnOfAPageOfEnglishProse) {
  // Words about 36 pixels tall: counted halved first.
  const PixHandle upright = ink_of_fixture("english_prose_300dpi.png");
  ASSERT_TRUE(upright);
  for (const int turns : {0, 1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << "page turned " << turns << " quarter turns clockwise");
    const PixHandle page(turns == 0 ? pixClone(upright.get())
                                    : pixRotateOrth(upright.get(), turns));
    EXPECT_EQ(quarter_turns_from_ink(page.get(), 36), (4 - turns) % 4);
    // A page on its side measures its text wrongly; the ink tells anyway.
    EXPECT_EQ(quarter_turns_from_ink(page.get(), 12), (4 - turns) % 4);
  }
}

TEST(InkOrientation, TellsNothingWithoutAlphabeticTextEnough) {
  struct Case {
    const char* name;
    PixHandle ink;
  };
  Case cases[] = {
      {"a blank page", ink_of_fixture("tesseract_blank.png")},
      {"two short lines", ink_of_fixture("tesseract_english.png")},
      {"a line of Korean", ink_of_fixture("tesseract_korean_line.png")},
      {"a grey image", fixture_pix("tesseract_english.png")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.ink) << c.name;
    EXPECT_EQ(quarter_turns_from_ink(c.ink.get(), 30), std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace pellora::apple
