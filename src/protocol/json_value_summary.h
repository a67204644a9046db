// JsonValueSummary: what the request reader keeps of one JSON value until it
// knows what the value should have been, and how error messages describe it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellora::protocol {

enum class JsonKind { null, boolean, integer, floating_point, string, sequence, map };

// Scalars are kept whole; arrays and objects by their kind alone.
struct JsonValueSummary {
  JsonKind kind = JsonKind::null;
  bool boolean = false;
  // An integer's value when it lies in 0..4294967295; empty otherwise.
  std::optional<std::uint32_t> u32;
  // An integer or floating point number as written (for an integer in the
  // 64-bit range, its decimal value); a string's decoded value.
  std::string text;

  [[nodiscard]] static JsonValueSummary of_kind(JsonKind kind);
  [[nodiscard]] static JsonValueSummary of_boolean(bool value);
  [[nodiscard]] static JsonValueSummary of_signed(std::int64_t value);
  [[nodiscard]] static JsonValueSummary of_unsigned(std::uint64_t value);
  // A number the reader could not hold as a 64-bit integer: written with a
  // fraction or an exponent (a floating point number) or an integer beyond
  // the 64-bit range (out of range for u32 by definition). `literal` must be
  // a JSON number; a decimal separator other than '.' is read as '.'.
  [[nodiscard]] static JsonValueSummary of_number_literal(std::string_view literal);
  [[nodiscard]] static JsonValueSummary of_string(std::string value);
};

// The "found" part of a type or value error: integer `-1`,
// floating point `2.0`, string "2", boolean `true`, null, map, sequence.
// Always one line: a string's quote, backslash and control characters are
// written as JSON escapes.
[[nodiscard]] std::string describe_value(const JsonValueSummary& value);

// text with its control characters (U+0000..U+001F, U+007F) written as JSON
// escapes, so that a member or variant name echoed between backquotes
// cannot break the one-line message. Everything else is copied.
[[nodiscard]] std::string printable(std::string_view text);

}  // namespace pellora::protocol
