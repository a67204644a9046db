#include "protocol/json_syntax_error.h"

#include <algorithm>
#include <array>
#include <optional>

#include "json/grammar.h"

namespace pellora::protocol {
namespace {

// What the parser was looking for when it stopped, as its messages name it
// ("syntax error while parsing <context> - <detail>").
enum class Expecting { value, object_key, object_colon, object_next, array_next, unknown };

Expecting expecting_from(std::string_view context) {
  if (context == "value") return Expecting::value;
  if (context == "object key") return Expecting::object_key;
  if (context == "object separator") return Expecting::object_colon;
  if (context == "object") return Expecting::object_next;
  if (context == "array") return Expecting::array_next;
  return Expecting::unknown;
}

std::string_view end_of_input_description(Expecting expecting) {
  switch (expecting) {
    case Expecting::value:
      return "EOF while parsing a value";
    case Expecting::object_key:
    case Expecting::object_colon:
    case Expecting::object_next:
      return "EOF while parsing an object";
    case Expecting::array_next:
      return "EOF while parsing a list";
    case Expecting::unknown:
      break;
  }
  return "unexpected end of input";
}

std::string_view wrong_token_description(Expecting expecting) {
  switch (expecting) {
    case Expecting::value:
      return "expected value";
    case Expecting::object_key:
      return "key must be a string";
    case Expecting::object_colon:
      return "expected `:`";
    case Expecting::object_next:
      return "expected `,` or `}`";
    case Expecting::array_next:
      return "expected `,` or `]`";
    case Expecting::unknown:
      break;
  }
  return "syntax error";
}

constexpr std::array<std::string_view, 3> kLiterals = {"true", "false", "null"};

// Where the literal began when the lexer gave up on it at offset stop, if
// the bytes just before stop are a proper beginning of true, false or null.
// Before a value only whitespace or punctuation can come, so such bytes are
// always a literal being read; a complete literal would have been accepted.
std::optional<std::size_t> literal_start(std::string_view document, std::size_t stop) {
  for (std::size_t length = 1; length <= 4 && length <= stop; ++length) {
    const std::string_view read = document.substr(stop - length, length);
    for (const std::string_view literal : kLiterals) {
      if (read.size() < literal.size() && literal.starts_with(read)) return stop - length;
    }
  }
  return std::nullopt;
}

// First byte of the complete but unexpected token whose last byte is at
// stop, checked against the document; stop itself when the token's extent
// cannot be confirmed.
std::size_t token_start(std::string_view document, std::size_t stop, std::string_view token_name,
                        std::string_view last_token) {
  std::string_view text;
  if (token_name == "true literal") {
    text = "true";
  } else if (token_name == "false literal") {
    text = "false";
  } else if (token_name == "null literal") {
    text = "null";
  } else if (token_name == "string literal" || token_name == "number literal") {
    text = last_token;
  } else {
    return stop;  // a one-byte token, or the end of input
  }
  if (text.empty() || stop >= document.size() || text.size() > stop + 1) return stop;
  const std::size_t start = stop + 1 - text.size();
  return document.substr(start, text.size()) == text ? start : stop;
}

// The comma before offset when only whitespace separates them.
std::optional<std::size_t> comma_before(std::string_view document, std::size_t offset) {
  while (offset > 0 && json::is_json_whitespace(document[offset - 1])) --offset;
  if (offset > 0 && document[offset - 1] == ',') return offset - 1;
  return std::nullopt;
}

std::string at(std::string_view description, std::string_view document, std::size_t offset) {
  return std::string(description) + position_suffix(document, offset);
}

// A lexer error: the lexer stopped inside a token, or at a byte that starts
// none. Its message comes first in detail.
std::string describe_lexer_error(std::string_view document, std::size_t stop, Expecting expecting,
                                 std::string_view detail) {
  const bool at_end = stop >= document.size();
  if (detail.starts_with("invalid string")) {
    if (at_end) return at("EOF while parsing a string", document, stop);
    if (detail.starts_with("invalid string: ill-formed UTF-8 byte")) {
      return at("invalid UTF-8 in string", document, stop);
    }
    if (detail.starts_with("invalid string: control character")) {
      return at("control character (\\u0000-\\u001F) found while parsing a string", document, stop);
    }
    if (detail.starts_with("invalid string: surrogate")) {
      return at("unpaired surrogate in \\u escape", document, stop);
    }
    return at("invalid escape", document, stop);
  }
  if (at_end) return at(end_of_input_description(expecting), document, stop);
  if (detail.starts_with("invalid number")) return at("invalid number", document, stop);
  if (detail.starts_with("invalid BOM")) {
    // The lexer looks for a byte-order mark at the start: a first byte
    // 0xEF that does not begin one is simply not a value.
    return at("expected value", document, 0);
  }
  if (detail.starts_with("invalid literal")) {
    const std::optional<std::size_t> literal = literal_start(document, stop);
    if (literal && expecting == Expecting::value) return at("invalid literal", document, *literal);
    return at(wrong_token_description(expecting), document, literal.value_or(stop));
  }
  return at("syntax error", document, stop);
}

}  // namespace

std::string position_suffix(std::string_view document, std::size_t offset) {
  offset = std::min(offset, document.size());
  const std::string_view before = document.substr(0, offset);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_feed = before.rfind('\n');
  const std::size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start + 1);
}

std::string describe_syntax_error(std::string_view document, std::size_t chars_read,
                                  std::string_view last_token, std::string_view library_message) {
  // chars_read counts the byte at which the parser stopped (or the end of
  // input) as read.
  const std::size_t stop = std::min(chars_read == 0 ? 0 : chars_read - 1, document.size());

  constexpr std::string_view kContextMarker = "syntax error while parsing ";
  const std::size_t marker = library_message.find(kContextMarker);
  if (marker == std::string_view::npos) return at("syntax error", document, stop);
  const std::string_view rest = library_message.substr(marker + kContextMarker.size());
  const std::size_t dash = rest.find(" - ");
  if (dash == std::string_view::npos) return at("syntax error", document, stop);
  const Expecting expecting = expecting_from(rest.substr(0, dash));
  const std::string_view detail = rest.substr(dash + 3);

  constexpr std::string_view kUnexpected = "unexpected ";
  if (!detail.starts_with(kUnexpected)) {
    return describe_lexer_error(document, stop, expecting, detail);
  }

  // A whole token that does not belong here.
  std::string_view token_name = detail.substr(kUnexpected.size());
  token_name = token_name.substr(0, token_name.find(';'));
  if (token_name == "end of input") {
    if (stop >= document.size()) return at(end_of_input_description(expecting), document, stop);
    return at(wrong_token_description(expecting), document, stop);  // a NUL byte
  }
  const std::size_t start = token_start(document, stop, token_name, last_token);
  const bool closes = token_name == "']'" || token_name == "'}'";
  if (closes && (expecting == Expecting::value || expecting == Expecting::object_key)) {
    if (const std::optional<std::size_t> comma = comma_before(document, start)) {
      return at("trailing comma", document, *comma);
    }
  }
  return at(wrong_token_description(expecting), document, start);
}

}  // namespace pellora::protocol
