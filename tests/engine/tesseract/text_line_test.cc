/*
 * Checks how words become one line of text and how a range of that text leads back to a place on
 * the page. Words are added in reading order with their pixel boxes, and add_word decides whether
 * a space goes before each. box_for_range then takes a range in UTF-16 units and a page size, and
 * answers the united corners of the words it touches, or an error text.
 */
#include "engine/tesseract/text_line.h"

#include <gtest/gtest.h>

#include <limits>

namespace pellora::apple {
namespace {

using Corners = std::array<CGPoint, 4>;

// Corners run top left, top right, bottom right, bottom left, as fractions of the page with y
// counted up from its bottom edge. Hello's pixel rows 10 to 60 of 100 thus become y = 0.9 and 0.4.
// The comparison allows for rounding in the last digits, as such fractions are not exact in
// binary.
void expect_corners(const RangeBox& box, const Corners& expected) {
  // A failed ASSERT leaves only this helper, before the empty corners are dereferenced; the
  // calling test goes on with its next range.
  ASSERT_TRUE(box.corners.has_value()) << box.error.value_or("(no error)");
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ((*box.corners)[i].x, expected[i].x) << "corner " << i;
    EXPECT_DOUBLE_EQ((*box.corners)[i].y, expected[i].y) << "corner " << i;
  }
}

// Words of a 1000 x 100 image, 100 pixels apart.
TesseractTextLine three_words() {
  TesseractTextLine line;
  line.add_word("Hello", {0, 10, 100, 60});
  line.add_word("\xF0\x9D\x84\x9Ex", {200, 20, 300, 70});  // U+1D11E: two UTF-16 units
  line.add_word("w\xC3\xB6rld", {400, 0, 500, 50});
  return line;
}

TEST(TesseractTextLine, JoinsWordsWithSingleSpaces) {
  const TesseractTextLine line = three_words();
  EXPECT_EQ(line.text(), "Hello \xF0\x9D\x84\x9Ex w\xC3\xB6rld");
  EXPECT_EQ(line.words_box().left, 0);
  EXPECT_EQ(line.words_box().top, 0);
  EXPECT_EQ(line.words_box().right, 500);
  EXPECT_EQ(line.words_box().bottom, 70);
}

TEST(TesseractTextLine, RangesAnswerTheWordsTheyTouchInUtf16Units) {
  // The spaces take units 5 and 9. The clef is two units and the o with dots one, though they are
  // four and two bytes in UTF-8; counted in bytes, the last word would start at 12 instead of 10.
  const TesseractTextLine line = three_words();  // words at [0,5), [6,9), [10,15)
  const Corners hello{CGPoint{0.0, 0.9}, {0.1, 0.9}, {0.1, 0.4}, {0.0, 0.4}};
  const Corners clef{CGPoint{0.2, 0.8}, {0.3, 0.8}, {0.3, 0.3}, {0.2, 0.3}};
  const Corners world{CGPoint{0.4, 1.0}, {0.5, 1.0}, {0.5, 0.5}, {0.4, 0.5}};
  expect_corners(line.box_for_range({0, 5}, PageFrame(1000, 100)), hello);
  expect_corners(line.box_for_range({6, 3}, PageFrame(1000, 100)), clef);
  expect_corners(line.box_for_range({7, 1}, PageFrame(1000, 100)), clef);  // the low surrogate
  expect_corners(line.box_for_range({10, 5}, PageFrame(1000, 100)), world);
  expect_corners(line.box_for_range({14, 1}, PageFrame(1000, 100)), world);
  // From the last letter of Hello to the first of the clef: both, united.
  expect_corners(line.box_for_range({4, 3}, PageFrame(1000, 100)),
                 {CGPoint{0.0, 0.9}, {0.3, 0.9}, {0.3, 0.3}, {0.0, 0.3}});
  // The union takes the outermost edge of each side: pixel row 0 comes from the last word and row
  // 70 from the clef, hence y from 1.0 down to 0.3.
  expect_corners(line.box_for_range({0, 15}, PageFrame(1000, 100)),
                 {CGPoint{0.0, 1.0}, {0.5, 1.0}, {0.5, 0.3}, {0.0, 0.3}});
}

// An empty range touches nothing, whether inside Hello (2) or at the end of the text (15). A range
// whose end passes 15 lies outside, even {0, 16}, which covers every word.
TEST(TesseractTextLine, RangesThatTouchNoWordHaveNoBox) {
  const TesseractTextLine line = three_words();
  // In 64 bits kMax + 1 wraps to 0, so an end computed by plain addition would seem to lie inside
  // the text. The limit is tried once as location and once as length.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    NSRange range;
    const char* error;
  } cases[] = {
      {{5, 1}, "range does not touch a recognized word"},
      {{9, 1}, "range does not touch a recognized word"},
      {{2, 0}, "range does not touch a recognized word"},
      {{15, 0}, "range does not touch a recognized word"},
      {{15, 1}, "range lies outside the recognized text"},
      {{0, 16}, "range lies outside the recognized text"},
      {{kMax, 1}, "range lies outside the recognized text"},
      {{1, kMax}, "range lies outside the recognized text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.range.location << "+" << c.range.length);
    const RangeBox box = line.box_for_range(c.range, PageFrame(1000, 100));
    EXPECT_FALSE(box.corners.has_value());
    EXPECT_EQ(box.error, c.error);
  }
}

// A space is dropped where the characters on both sides of the joint belong to scripts written
// without spaces; one such side is not enough, as ABC shows on both of its sides. A false last
// argument drops it whatever the scripts are.
TEST(TesseractTextLine, ScriptsWrittenWithoutSpacesJoinTheirWords) {
  TesseractTextLine line;
  line.add_word("日本", {0, 0, 10, 10});
  line.add_word("語", {10, 0, 20, 10});          // Han after Han: joined
  line.add_word("ABC", {30, 0, 40, 10});         // Latin after Han: spaced
  line.add_word("です。", {50, 0, 60, 10});      // kana after Latin: spaced
  line.add_word("カナ", {60, 0, 70, 10});        // after an ideographic full stop: joined
  line.add_word("한국어", {80, 0, 90, 10});      // Hangul is written with spaces
  line.add_word("x", {100, 0, 110, 10}, false);  // the recognizer saw no space
  EXPECT_EQ(line.text(), "日本語 ABC です。カナ 한국어x");
  // 日本語 are units 0-2; the range of 語 alone answers its own box.
  expect_corners(line.box_for_range({2, 1}, PageFrame(200, 10)),
                 {CGPoint{0.05, 1.0}, {0.1, 1.0}, {0.1, 0.0}, {0.05, 0.0}});
}

TEST(TesseractTextLine, KnowsTheScriptsWrittenWithoutSpaces) {
  for (const char32_t c : {U'\u3002', U'\u3042', U'\u30AB', U'\u4E00', U'\u9FFF', U'\uFF01',
                           U'\U00020000'}) {
    // The cast prints the code point as a number; a char stream does not accept a char32_t since
    // C++20.
    EXPECT_TRUE(written_without_spaces(c)) << static_cast<std::uint32_t>(c);
  }
  // U+2FFF lies just below the block that starts with U+3000, and U+AC00 is the first Hangul
  // syllable: East Asian, yet written with spaces.
  for (const char32_t c : {U'a', U'\u00E9', U'\u0416', U'\u05D0', U'\u0627', U'\u0905',
                           U'\uAC00', U'\u2FFF'}) {
    EXPECT_FALSE(written_without_spaces(c)) << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace pellora::apple
