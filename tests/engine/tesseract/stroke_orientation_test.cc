/*
 * Checks how the lie of a script's joining strokes tells an upright image from one upside down.
 * Each fixture is reduced to one-bit ink, then judged as it stands and after a turn by Leptonica.
 * The answer is 0 for upright, 2 for upside down, or empty when the strokes settle nothing. It
 * depends on the text height and on the side where letters join, both given by the caller.
 */
#include "engine/tesseract/stroke_orientation.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <optional>

#include "support/engine_results.h"

namespace pellora::apple {
namespace {

using testing::fixture_pix;

// The ink of a fixture, one bit a pixel.
PixHandle ink_of_fixture(const char* name) {
  // A fixture that cannot be had gives a null handle, which the tests assert on before using it.
  const PixHandle image = fixture_pix(name);
  if (!image) return nullptr;
  // The clone shares the pixels but holds its own reference, so they outlive the handle released
  // on return. For grey input, levels under 128 become ink.
  return PixHandle(pixGetDepth(image.get()) == 1 ? pixClone(image.get())
                                                 : pixConvertTo1(image.get(), 128));
}

TEST(StrokeOrientation, TellsPagesAndLinesUprightAndUpsideDownByWhereTheirLettersLie) {
  const struct {
    const char* fixture;
    double text_height;
    JoinedAt joined_at;
  } cases[] = {
      {"tesseract_bengali_page.png", 50, JoinedAt::kTop},
      // At 200 ppi and thresholded, its headlines two or three pixels
      // thick; told from the least height looked at.
      {"tesseract_bengali_thresholded_page.png", 30, JoinedAt::kTop},
      {"tesseract_bengali_thresholded_page.png", kMinStrokeTextHeight, JoinedAt::kTop},
      // Its shaded ground thresholded at half: grain over and under the
      // words.
      {"tesseract_hindi_shaded_line.png", 24, JoinedAt::kTop},
      {"tesseract_arabic_line.png", 40, JoinedAt::kFoot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fixture << ", words " << c.text_height << " tall");
    const PixHandle upright = ink_of_fixture(c.fixture);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright_or_down_by_strokes(upright.get(), c.text_height, c.joined_at), 0);
    // Two quarter turns make a new image, and the original stays as it was.
    const PixHandle upside_down(pixRotateOrth(upright.get(), 2));
    EXPECT_EQ(upright_or_down_by_strokes(upside_down.get(), c.text_height, c.joined_at), 2);
  }
  // Taken for Arabic, a Bengali page reads as upside down, and the other
  // way round.
  const PixHandle bengali = ink_of_fixture("tesseract_bengali_page.png");
  const PixHandle arabic = ink_of_fixture("tesseract_arabic_line.png");
  ASSERT_TRUE(bengali && arabic);
  // The ink is the same as in the upright cases above; changing only the joining side turns the
  // answer from 0 to 2.
  EXPECT_EQ(upright_or_down_by_strokes(bengali.get(), 50, JoinedAt::kFoot), 2);
  EXPECT_EQ(upright_or_down_by_strokes(arabic.get(), 40, JoinedAt::kTop), 2);
}

TEST(StrokeOrientation, TellsNothingWhereTheStrokesDoNot) {
  const PixHandle page = ink_of_fixture("tesseract_bengali_page.png");
  ASSERT_TRUE(page);
  const PixHandle on_its_side(pixRotateOrth(page.get(), 1));
  // The same fixture is told at exactly kMinStrokeTextHeight in the test above, so half a pixel
  // less shows that the limit itself still counts.
  const PixHandle thresholded = ink_of_fixture("tesseract_bengali_thresholded_page.png");
  ASSERT_TRUE(thresholded);
  const PixHandle blank = ink_of_fixture("tesseract_blank.png");
  ASSERT_TRUE(blank);
  // Taken without ink_of_fixture, so it is not reduced to one bit.
  const PixHandle grey = fixture_pix("tesseract_hindi_shaded_line.png");
  ASSERT_TRUE(grey);
  const struct {
    const char* name;
    // Borrowed from the handles above, which must live until the loop ends.
    Pix* ink;
    double text_height;
  } cases[] = {
      {"a page on its side, its headlines running down it", on_its_side.get(), 50},
      {"words just under the height looked at", thresholded.get(), kMinStrokeTextHeight - 0.5},
      {"a blank page", blank.get(), 30},
      {"a grey image", grey.get(), 30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upright_or_down_by_strokes(c.ink, c.text_height, JoinedAt::kTop), std::nullopt)
        << c.name;
  }
}

}  // namespace
}  // namespace pellora::apple
