// Pieces of JSON text's grammar that the writer and the request reader
// share.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pellora::json {

// The four bytes JSON allows around its tokens: space, horizontal tab, line
// feed and carriage return.
[[nodiscard]] constexpr bool is_json_whitespace(char byte) noexcept {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// The escape that stands for one byte inside a JSON string.
struct StringEscape {
  std::array<char, 6> bytes{};
  std::size_t size = 0;

  [[nodiscard]] std::string_view view() const noexcept { return {bytes.data(), size}; }
};

// The two-character escape of the quotation mark, the backslash, \b, \t,
// \n, \f and \r; for any other byte \u00XX, in lowercase hex digits. Which
// bytes need escaping is the caller's choice.
[[nodiscard]] constexpr StringEscape string_escape(unsigned char byte) noexcept {
  const auto two = [](char letter) { return StringEscape{{'\\', letter}, 2}; };
  switch (byte) {
    case '"': return two('"');
    case '\\': return two('\\');
    case '\b': return two('b');
    case '\t': return two('t');
    case '\n': return two('n');
    case '\f': return two('f');
    case '\r': return two('r');
    default: break;
  }
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  return StringEscape{{'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]}, 6};
}

}  // namespace pellora::json
