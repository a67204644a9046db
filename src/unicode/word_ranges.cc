#include "unicode/word_ranges.h"

#include <cstddef>
#include <cstdint>

#include "unicode/utf8.h"

namespace pellora::unicode {
namespace {

struct Character {
  char32_t code_point;
  std::size_t bytes;          // UTF-8 length, 1 to 4
  std::uint64_t utf16_units;  // 1, or 2 from U+10000 on
};

// The character at text[at], which must be in bounds. A byte that does not
// start a well-formed sequence stands alone for U+FFFD, which is not
// White_Space and takes one UTF-16 unit.
Character character_at(std::string_view text, std::size_t at) noexcept {
  const Utf8Step step = next_utf8_step(text.substr(at));
  if (!step.well_formed) return {step.character, 1, 1};
  return {step.character, step.length, step.utf16_units()};
}

}  // namespace

bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c > 0x3000) return false;  // most letters of most scripts
  if (c < 0x1680) return c == 0x85 || c == 0xA0;
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank(std::string_view text) noexcept {
  for (std::size_t at = 0; at < text.size();) {
    const Character character = character_at(text, at);
    if (!is_white_space(character.code_point)) return false;
    at += character.bytes;
  }
  return true;
}

std::vector<Word> word_ranges(std::string_view text) {
  std::vector<Word> words;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t byte_offset = 0;
  std::uint64_t utf16_offset = 0;

  // Moves past the character at byte_offset; tells whether it was
  // White_Space.
  const auto step = [&]() {
    const unsigned char lead = bytes[byte_offset];
    if (lead < 0x80) {  // ASCII needs no decoding
      ++byte_offset;
      ++utf16_offset;
      return lead == 0x20 || (lead >= 0x09 && lead <= 0x0D);
    }
    const Character character = character_at(text, byte_offset);
    byte_offset += character.bytes;
    utf16_offset += character.utf16_units;
    return is_white_space(character.code_point);
  };
  // Moves past a run of printable ASCII, the bulk of most words: one
  // well-predicted comparison per byte.
  const auto skip_printable_ascii = [&]() {
    const std::size_t start = byte_offset;
    while (byte_offset < size && bytes[byte_offset] > 0x20 && bytes[byte_offset] < 0x80) {
      ++byte_offset;
    }
    utf16_offset += byte_offset - start;
  };

  while (byte_offset < size) {
    // Between words: white space until a character that is not.
    std::size_t word_byte_start;
    std::uint64_t word_utf16_start;
    do {
      if (byte_offset == size) return words;
      word_byte_start = byte_offset;
      word_utf16_start = utf16_offset;
    } while (step());
    // In a word: up to the next White_Space character or the end.
    std::size_t word_byte_end;
    std::uint64_t word_utf16_end;
    do {
      skip_printable_ascii();
      word_byte_end = byte_offset;
      word_utf16_end = utf16_offset;
    } while (byte_offset < size && !step());
    words.push_back(Word{text.substr(word_byte_start, word_byte_end - word_byte_start),
                         Utf16Range{word_utf16_start, word_utf16_end - word_utf16_start}});
  }
  return words;
}

}  // namespace pellora::unicode
