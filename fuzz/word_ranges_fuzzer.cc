// Splits arbitrary bytes into words and checks every word against a plain
// character-by-character reading of the same text: the same words, the
// same UTF-16 ranges, views that stay inside the text, and a blank verdict
// that agrees. Well-formed UTF-8 is what the recognizer hands over; any
// other byte counts as one word character of one UTF-16 unit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "unicode/word_ranges.h"
#include "valid_utf8.h"

namespace {

// The 25 characters with the Unicode White_Space property.
constexpr char32_t kWhiteSpace[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

struct ExpectedWord {
  std::size_t byte_start;
  std::size_t byte_length;
  std::uint64_t location;
  std::uint64_t length;
};

std::vector<ExpectedWord> reference_words(std::string_view text) {
  std::vector<ExpectedWord> words;
  std::size_t at = 0;
  std::uint64_t unit = 0;
  bool open = false;
  ExpectedWord word{};
  while (at < text.size()) {
    std::size_t length = pellora::fuzzing::utf8_sequence_length(text, at);
    bool white = false;
    std::uint64_t units = 1;
    if (length == 0) {
      length = 1;
    } else {
      const char32_t c = pellora::fuzzing::utf8_code_point(text, at, length);
      white = std::find(std::begin(kWhiteSpace), std::end(kWhiteSpace), c) != std::end(kWhiteSpace);
      if (c >= 0x10000) units = 2;
    }
    if (white && open) {
      word.byte_length = at - word.byte_start;
      word.length = unit - word.location;
      words.push_back(word);
      open = false;
    } else if (!white && !open) {
      word = {at, 0, unit, 0};
      open = true;
    }
    at += length;
    unit += units;
  }
  if (open) {
    word.byte_length = text.size() - word.byte_start;
    word.length = unit - word.location;
    words.push_back(word);
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<pellora::unicode::Word> words = pellora::unicode::word_ranges(text);
  const std::vector<ExpectedWord> expected = reference_words(text);
  if (words.size() != expected.size()) __builtin_trap();
  for (std::size_t i = 0; i < words.size(); ++i) {
    const pellora::unicode::Word& word = words[i];
    const ExpectedWord& want = expected[i];
    if (word.text.data() != text.data() + want.byte_start ||
        word.text.size() != want.byte_length || word.text.empty() ||
        word.range.location != want.location || word.range.length != want.length ||
        word.range.length == 0) {
      __builtin_trap();
    }
  }
  if (pellora::unicode::is_blank(text) != words.empty()) __builtin_trap();
  return 0;
}
