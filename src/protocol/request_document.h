// The first stage of reading a request: the document read as a whole, its
// "operation" resolved and every other member kept, unexamined, for the
// second stage to match against the variant.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json_value_summary.h"

namespace pellora::protocol {

// Deepest nesting of arrays and objects accepted; the request object itself
// is level 1. No valid request goes deeper than 2.
inline constexpr std::size_t kMaxRequestNesting = 128;

enum class RequestOperation { capabilities, recognize };

// One member other than "operation", as the document gave it.
struct KeptMember {
  std::string name;
  JsonValueSummary value;
  // For an array value: its elements from the first, as long as they are
  // strings, and the first element that is not a string, if there is one
  // (nothing after it is kept).
  std::vector<std::string> strings;
  std::optional<JsonValueSummary> first_non_string;
};

struct RequestDocument {
  RequestOperation operation = RequestOperation::capabilities;
  // Every member but "operation", in document order, repeats included.
  std::vector<KeptMember> members;
};

// Reads document as exactly one JSON text (RFC 8259): one value with
// optional space, tab, line feed and carriage return around it, valid
// UTF-8, no byte-order mark, nesting no deeper than kMaxRequestNesting.
// The value must be an object with exactly one "operation" member whose
// value is the string "capabilities" or "recognize".
// Errors are descriptions of the first problem met, in document order:
// a syntax error (with " at line L column C"), or one of
//   "invalid type: <found>, expected internally tagged enum HelperRequest"
//   "duplicate field `operation`"
//   "invalid type: <found>, expected variant identifier"
//   "unknown variant `<name>`, expected `capabilities` or `recognize`"
//   "missing field `operation`" (found at the end of the object).
// Never throws.
[[nodiscard]] std::expected<RequestDocument, std::string> read_request_document(
    std::string_view document);

}  // namespace pellora::protocol
