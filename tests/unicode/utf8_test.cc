/*
 * Table-driven checks of UTF-8 decoding: a single step at the start of a text, then the validity
 * and UTF-16 length of whole texts. Ill-formed input counts as one U+FFFD for each maximal
 * subpart, so the step lengths in the first table explain the totals in the second.
 */
#include "unicode/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace pellora::unicode {
namespace {

TEST(Utf8Test, StepsOverOneSequenceOrItsMaximalSubpart) {
  struct Case {
    std::string_view name;
    std::string_view bytes;
    // For ill-formed input this is the size of the maximal subpart: E4 B8 before x gives 2 and
    // leaves the x for the next step, while ED A0 80 gives 1 because A0 cannot follow ED.
    std::size_t length;
    // Tells a replacement from a U+FFFD properly encoded in the input, which has the same
    // character value.
    bool well_formed;
    char32_t character;
    // 2 above U+FFFF, where UTF-16 needs a surrogate pair.
    std::uint64_t utf16_units;
  };
  const Case cases[] = {
      {"ASCII, only the first", "ab", 1, true, U'a', 1},
      {"two bytes", "\xC3\xA9", 2, true, U'\u00E9', 1},
      {"three bytes", "\xE3\x80\x80", 3, true, U'\u3000', 1},
      {"four bytes", "\xF0\x9F\x98\x80", 4, true, U'\U0001F600', 2},
      {"the last character", "\xF4\x8F\xBF\xBF", 4, true, U'\U0010FFFF', 2},
      {"lone continuation", "\x80", 1, false, U'\uFFFD', 1},
      {"overlong lead", "\xC0\xAF", 1, false, U'\uFFFD', 1},
      {"overlong three bytes", "\xE0\x80\x80", 1, false, U'\uFFFD', 1},
      {"surrogate", "\xED\xA0\x80", 1, false, U'\uFFFD', 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 1, false, U'\uFFFD', 1},
      {"truncated at the end", "\xE4\xB8", 2, false, U'\uFFFD', 1},
      {"truncated before ASCII", "\xE4\xB8x", 2, false, U'\uFFFD', 1},
      {"truncated astral", "\xF0\x9F\x98", 3, false, U'\uFFFD', 1},
      {"invalid lead", "\xFF", 1, false, U'\uFFFD', 1},
  };
  for (const Case& c : cases) {
    const Utf8Step step = next_utf8_step(c.bytes);
    EXPECT_EQ(step.length, c.length) << c.name;
    EXPECT_EQ(step.well_formed, c.well_formed) << c.name;
    EXPECT_EQ(step.character, c.character) << c.name;
    EXPECT_EQ(step.utf16_units(), c.utf16_units) << c.name;
  }
}

TEST(Utf8Test, ValidatesAndMeasuresWholeTexts) {
  struct Case {
    std::string_view bytes;
    bool valid;
    // The units of the steps added up: a, U+00E9, U+3000 and U+1F600 give 1 + 1 + 1 + 2 = 5.
    std::uint64_t utf16_length;
  };
  const Case cases[] = {
      {"", true, 0},
      {"plain", true, 5},
      {"a\xC3\xA9\xE3\x80\x80\xF0\x9F\x98\x80", true, 5},
      {"\xE4\xB8x", false, 2},         // one U+FFFD, then x
      {"\xF0\x9F\x98", false, 1},      // one U+FFFD
      {"ok\x80\x80", false, 4},        // a U+FFFD for each lone byte
      {"\xED\xA0\x80", false, 3},      // a surrogate is three bad bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf16_length(c.bytes), c.utf16_length) << c.bytes;
  }
}

}  // namespace
}  // namespace pellora::unicode
