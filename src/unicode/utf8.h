// Stepping through bytes that should be UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace pellora::unicode {

struct Utf8Step {
  // Bytes taken by this step, at least 1.
  std::size_t length = 1;
  // Whether they are one well-formed sequence; otherwise they are the
  // maximal subpart of one (or a lone bad byte), the unit that a single
  // U+FFFD replaces.
  bool well_formed = false;
};

// The step at the start of bytes, which must not be empty.
[[nodiscard]] Utf8Step next_utf8_step(std::string_view bytes) noexcept;

// Whether all of bytes is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

}  // namespace pellora::unicode
