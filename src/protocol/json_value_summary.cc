/*
 * Builds value summaries and turns them into the wording of error messages. The of_ functions
 * start from of_kind, so whatever does not belong to the kind keeps its default, and u32 is filled
 * only when an integer fits. describe_value later chooses its wording by kind, while printable
 * serves names that are echoed between backquotes.
 */
#include "protocol/json_value_summary.h"

#include <limits>
#include <utility>

#include "json/grammar.h"

namespace pellora::protocol {
namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Bytes from 0x80 up do not count as control characters, so multi-byte UTF-8 sequences pass
// through both escaping loops unchanged.
bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

JsonValueSummary JsonValueSummary::of_kind(JsonKind kind) {
  JsonValueSummary value;
  value.kind = kind;
  return value;
}

JsonValueSummary JsonValueSummary::of_boolean(bool boolean) {
  JsonValueSummary value = of_kind(JsonKind::boolean);
  value.boolean = boolean;
  return value;
}

JsonValueSummary JsonValueSummary::of_signed(std::int64_t number) {
  JsonValueSummary value = of_kind(JsonKind::integer);
  // The sign is tested before the cast, which would turn -1 into a huge unsigned number.
  // 4294967296 keeps its text but leaves u32 empty.
  if (number >= 0 && static_cast<std::uint64_t>(number) <= kU32Max) {
    value.u32 = static_cast<std::uint32_t>(number);
  }
  value.text = std::to_string(number);
  return value;
}

JsonValueSummary JsonValueSummary::of_unsigned(std::uint64_t number) {
  JsonValueSummary value = of_kind(JsonKind::integer);
  if (number <= kU32Max) value.u32 = static_cast<std::uint32_t>(number);
  value.text = std::to_string(number);
  return value;
}

// The kind starts as integer and changes at the first exponent or separator: "1e400" becomes
// floating point, while "12345678901" stays an integer. u32 is left empty either way, so a field
// of type u32 rejects both.
JsonValueSummary JsonValueSummary::of_number_literal(std::string_view literal) {
  JsonValueSummary value = of_kind(JsonKind::integer);
  value.text.reserve(literal.size());
  for (const char c : literal) {
    const bool digit = c >= '0' && c <= '9';
    if (c == 'e' || c == 'E') value.kind = JsonKind::floating_point;
    if (digit || c == '-' || c == '+' || c == 'e' || c == 'E') {
      value.text += c;
    } else {
      // The reader converts with the C library, which writes the decimal
      // separator of the current locale; the document had a '.'.
      value.kind = JsonKind::floating_point;
      value.text += '.';
    }
  }
  return value;
}

JsonValueSummary JsonValueSummary::of_string(std::string text) {
  JsonValueSummary value = of_kind(JsonKind::string);
  value.text = std::move(text);
  return value;
}

std::string describe_value(const JsonValueSummary& value) {
  switch (value.kind) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case JsonKind::integer:
      return "integer `" + value.text + "`";
    case JsonKind::floating_point:
      return "floating point `" + value.text + "`";
    case JsonKind::sequence:
      return "sequence";
    case JsonKind::map:
      return "map";
    case JsonKind::string:
      break;
  }
  std::string out = "string \"";
  // The extra 1 is for the closing quote; escapes can still make the string grow beyond this.
  out.reserve(out.size() + value.text.size() + 1);
  for (const char c : value.text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || is_control(byte)) {
      out += json::string_escape(byte).view();
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control(byte)) {
      out += json::string_escape(byte).view();
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace pellora::protocol
