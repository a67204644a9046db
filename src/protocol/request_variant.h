// The second stage of reading a request: the kept members matched against
// the variant that "operation" named.
#pragma once

#include <expected>
#include <string>

#include "protocol/helper_request.h"
#include "protocol/request_document.h"

namespace pellora::protocol {

// Matches document's members one after the other, in document order,
// against the members of its variant; then requires every member of the
// variant. The first problem is the error:
//   "unknown field `<name>`, expected <the variant's members>"
//   "duplicate field `<name>`"
//   "invalid type: <found>, expected <u32 | path string | a string |
//                                     a sequence | a boolean>"
//   "invalid value: <found>, expected u32" (an integer outside 0..4294967295)
//   "missing field `<name>`" (the first missing one in declared order).
// Only JSON types and the u32 range are checked; the version and the value
// rules are left to the callers.
[[nodiscard]] std::expected<HelperRequest, std::string> match_request_variant(
    RequestDocument document);

}  // namespace pellora::protocol
