// The headlines the layout analysis takes for rules, given back to its ink.
#include "engine/tesseract/headline_ink.h"

#include <gtest/gtest.h>

namespace pellora::apple {
namespace {

// A page of 40-pixel lines: what it is (binary) and what the analysis
// kept of it (analysed), each piece of ink drawn into both or into the
// page alone.
class Page {
 public:
  Page() : binary_(pixCreate(800, 300, 1)), analysed_(pixCreate(800, 300, 1)) {}
  void ink(int left, int top, int width, int height, bool kept) {
    pixRasterop(binary_.get(), left, top, width, height, PIX_SET, nullptr, 0, 0);
    if (kept) pixRasterop(analysed_.get(), left, top, width, height, PIX_SET, nullptr, 0, 0);
  }
  // Letters 8 pixels wide, 10 apart, from left to right, each hung from
  // top (kept by the analysis).
  void letters(int left, int right, int top, int height) {
    for (int x = left; x + 8 <= right; x += 10) ink(x, top, 8, height, true);
  }
  Pix* binary() const { return binary_.get(); }
  Pix* analysed() const { return analysed_.get(); }

 private:
  PixHandle binary_;
  PixHandle analysed_;
};

bool set_at(Pix* image, int x, int y) {
  l_uint32 value = 0;
  pixGetPixel(image, x, y, &value);
  return value != 0;
}

TEST(HeadlineInk, GivesBackTheHeadlinesLettersHangFromAndNoRule) {
  Page page;
  // A word: a headline 3 pixels thick and 120 long, taken out.
  page.ink(20, 20, 120, 3, false);
  page.letters(20, 140, 23, 25);
  // Letters over an underline 2 pixels below them, taken out.
  page.letters(200, 320, 20, 25);
  page.ink(200, 47, 120, 2, false);
  // A rule longer than six lines over letters hanging from it.
  page.ink(20, 100, 300, 3, false);
  page.letters(20, 320, 103, 25);
  // A shaded cell's dots over letters, taken out.
  for (int x = 400; x < 520; x += 10) page.ink(x, 100, 6, 3, false);
  page.letters(400, 520, 103, 25);

  const PixHandle ink = with_headlines(page.binary(), page.analysed(), 40);
  ASSERT_TRUE(ink);
  const struct {
    const char* what;
    int x, y;
    bool expected;
  } cases[] = {
      {"a letter", 25, 30, true},
      {"the headline between two letters", 29, 21, true},
      {"the underline", 250, 47, false},
      {"the long rule", 150, 101, false},
      {"a dot", 402, 101, false},
  };
  for (const auto& c : cases) EXPECT_EQ(set_at(ink.get(), c.x, c.y), c.expected) << c.what;
}

TEST(HeadlineInk, AnswersNothingForImagesThatDoNotMatch) {
  const PixHandle binary(pixCreate(100, 50, 1));
  const PixHandle smaller(pixCreate(90, 50, 1));
  const PixHandle grey(pixCreate(100, 50, 8));
  EXPECT_FALSE(with_headlines(binary.get(), smaller.get(), 40));
  EXPECT_FALSE(with_headlines(binary.get(), grey.get(), 40));
  EXPECT_FALSE(with_headlines(binary.get(), binary.get(), 0));
}

}  // namespace
}  // namespace pellora::apple
