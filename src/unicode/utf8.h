// Stepping through bytes that should be UTF-8: the one decoder every
// reader of text goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellora::unicode {

struct Utf8Step {
  // Bytes taken by this step, at least 1.
  std::size_t length = 1;
  // Whether they are one well-formed sequence; otherwise they are the
  // maximal subpart of one (or a lone bad byte), the unit that a single
  // U+FFFD replaces.
  bool well_formed = false;
  // The character of a well-formed step; U+FFFD for any other.
  char32_t character = 0xFFFD;

  // The UTF-16 code units of the step: two for a character past U+FFFF
  // (the four-byte sequences), else one; an ill-formed step counts as its
  // one U+FFFD.
  [[nodiscard]] std::uint64_t utf16_units() const noexcept {
    return well_formed && length == 4 ? 2 : 1;
  }
};

// The step at the start of bytes, which must not be empty. Accepts only
// well-formed UTF-8: no overlong forms, surrogates or values past
// U+10FFFF.
[[nodiscard]] Utf8Step next_utf8_step(std::string_view bytes) noexcept;

// Whether all of bytes is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// The UTF-16 code units of bytes, step by step as next_utf8_step reads
// them (by which platform strings measure their length and ranges).
[[nodiscard]] std::uint64_t utf16_length(std::string_view bytes) noexcept;

}  // namespace pellora::unicode
