// Splitting a recognized line into words, each with its range in the
// UTF-16 code units by which the recognizer indexes its strings.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pellora::unicode {

// A run of UTF-16 code units: where it starts and how many it holds.
struct Utf16Range {
  std::uint64_t location = 0;
  std::uint64_t length = 0;
};

struct Word {
  std::string_view text;  // a view into the text given to word_ranges
  Utf16Range range;       // in UTF-16 code units of that text
};

// Whether the character has the Unicode White_Space property (exactly 25
// characters; U+200B, U+FEFF and U+001C..U+001F are not among them).
[[nodiscard]] bool is_white_space(char32_t character) noexcept;

// Whether the text is empty or made only of White_Space characters.
[[nodiscard]] bool is_blank(std::string_view text) noexcept;

// The maximal runs of non-White_Space characters of text, in text order.
// The word texts are views into text and live as long as it does. Text is
// expected to be UTF-8; a byte that does not start a well-formed sequence
// counts as one word character of one UTF-16 unit, and nothing is read
// outside text.
[[nodiscard]] std::vector<Word> word_ranges(std::string_view text);

}  // namespace pellora::unicode
