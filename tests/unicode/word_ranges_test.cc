/*
 * Tests the splitting of UTF-8 text at white space into words that view the input and carry their
 * place in UTF-16 units, along with the white space and blank predicates. The word tables go
 * through expect_words, which passes the text in an ExactBuffer because truncated sequences at the
 * end tempt a decoder to read too far. Ill-formed bytes count as word characters throughout.
 */
#include "unicode/word_ranges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellora::unicode {
namespace {

// location and length are UTF-16 units from the start of the whole text, not bytes.
struct ExpectedWord {
  std::string_view text;
  std::uint64_t location;
  std::uint64_t length;
};

struct Case {
  std::string_view name;
  std::string_view text;
  std::vector<ExpectedWord> words;
};

// Copies text into a heap block of exactly its size, so that a read past
// the end is caught by the address sanitizer.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::string_view text)
      : size_(text.size()), bytes_(std::make_unique<char[]>(text.size())) {
    // An empty view may have a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (size_ != 0) std::memcpy(bytes_.get(), text.data(), size_);
  }
  [[nodiscard]] std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

void expect_words(const Case& c) {
  // Must outlive words, whose texts point into it.
  const ExactBuffer buffer(c.text);
  const std::vector<Word> words = word_ranges(buffer.view());
  // A fatal failure leaves only this function, so the indexing below stays in bounds and the
  // caller still goes on to its next case.
  ASSERT_EQ(words.size(), c.words.size()) << c.name;
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].text, c.words[i].text) << c.name << " word " << i;
    // The text is a view into the input, not a copy.
    EXPECT_GE(words[i].text.data(), buffer.view().data()) << c.name << " word " << i;
    EXPECT_LE(words[i].text.data() + words[i].text.size(),
              buffer.view().data() + buffer.view().size())
        << c.name << " word " << i;
    EXPECT_EQ(words[i].range.location, c.words[i].location) << c.name << " word " << i;
    EXPECT_EQ(words[i].range.length, c.words[i].length) << c.name << " word " << i;
  }
}

// In "  ab  cd " the two leading spaces put ab at 2, and two more put cd at 6. U+1F600 takes two
// units, so with the a after it the word is 3 long, the space sits at 3 and b starts at 4.
TEST(WordRangesTest, SplitsAtWhiteSpaceAndCountsUtf16Units) {
  const Case cases[] = {
      {"empty", "", {}},
      {"only white space", " \t\n\r\v\f\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000",
       {}},
      {"spaces around", "  ab  cd ", {{"ab", 2, 2}, {"cd", 6, 2}}},
      {"word at the end", "a bc", {{"a", 0, 1}, {"bc", 2, 2}}},
      {"other separators", "a\tb\nc\rd\u00a0e\u3000f",
       {{"a", 0, 1}, {"b", 2, 1}, {"c", 4, 1}, {"d", 6, 1}, {"e", 8, 1}, {"f", 10, 1}}},
      {"next line separates", "a\u0085b", {{"a", 0, 1}, {"b", 2, 1}}},
      {"zero width space joins", "a\u200bb", {{"a\u200bb", 0, 3}}},
      {"unit separator joins", "a\x1f" "b", {{"a\x1f" "b", 0, 3}}},
      {"byte order mark joins", "\ufeffx", {{"\ufeffx", 0, 2}}},
      {"mongolian vowel separator joins", "a\u180eb", {{"a\u180eb", 0, 3}}},
      {"precomposed letter", "\u00e9 x", {{"\u00e9", 0, 1}, {"x", 2, 1}}},
      {"combining mark", "e\u0301 x", {{"e\u0301", 0, 2}, {"x", 3, 1}}},
      {"astral character", "\U0001F600a b", {{"\U0001F600a", 0, 3}, {"b", 4, 1}}},
      {"ideographs", "\u4e2d\u6587 \u5b57", {{"\u4e2d\u6587", 0, 2}, {"\u5b57", 3, 1}}},
  };
  for (const Case& c : cases) expect_words(c);
}

// Here each ill-formed byte counts as one unit, unlike a count of one U+FFFD per maximal subpart:
// E4 B8 before a space is 2 long, which puts b at 3 rather than 2.
TEST(WordRangesTest, IllFormedBytesAreSingleUnitWordCharacters) {
  const Case cases[] = {
      {"truncated at the end", "a\xe4\xb8", {{"a\xe4\xb8", 0, 3}}},
      {"truncated astral at the end", "\xf0\x9f\x98", {{"\xf0\x9f\x98", 0, 3}}},
      {"truncated before a space", "\xe4\xb8 b", {{"\xe4\xb8", 0, 2}, {"b", 3, 1}}},
      {"truncated ideographic space", "\xe3\x80 x", {{"\xe3\x80", 0, 2}, {"x", 3, 1}}},
      {"lone continuation", "\x80 x", {{"\x80", 0, 1}, {"x", 2, 1}}},
      {"overlong", "\xc0\xaf x", {{"\xc0\xaf", 0, 2}, {"x", 3, 1}}},
      {"overlong space", "a\xc0\xa0" "b", {{"a\xc0\xa0" "b", 0, 4}}},
      {"surrogate", "\xed\xa0\x80 x", {{"\xed\xa0\x80", 0, 3}, {"x", 4, 1}}},
      {"past U+10FFFF", "\xf4\x90\x80\x80 x", {{"\xf4\x90\x80\x80", 0, 4}, {"x", 5, 1}}},
      {"invalid lead", "\xff\xfe", {{"\xff\xfe", 0, 2}}},
  };
  for (const Case& c : cases) expect_words(c);
}

TEST(WordRangesTest, WhiteSpaceIsExactlyTheTwentyFiveCharacters) {
  const std::set<char32_t> white_space = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
  };
  // A value listed twice would shrink the set, so this proves the list has 25 distinct characters.
  ASSERT_EQ(white_space.size(), 25u);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Fatal, so that a broken predicate stops at its first mismatch instead of reporting up to a
    // million. The unary plus turns c into a plain integer, which the stream can print in hex.
    ASSERT_EQ(is_white_space(c), white_space.contains(c)) << std::hex << "U+" << +c;
  }
}

TEST(WordRangesTest, BlankMeansEmptyOrOnlyWhiteSpace) {
  // U+200B and U+FEFF look empty but are not white space, so a text holding one is not blank.
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"   ", true},
      {"\t\u3000\u00a0\n", true},
      {" a ", false},
      {"\u200b", false},
      {"\ufeff", false},
      {"\xff", false},
      {"\xe3\x80", false},  // a truncated U+3000 is not white space
  };
  for (const auto& [text, blank] : cases) {
    const ExactBuffer buffer(text);
    EXPECT_EQ(is_blank(buffer.view()), blank) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace pellora::unicode
