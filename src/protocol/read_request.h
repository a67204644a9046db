// read_request: reads, bounds and parses the helper's one request.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "io/file.h"
#include "protocol/helper_request.h"

namespace pellora::protocol {

// Largest request document accepted, in bytes.
inline constexpr std::size_t kRequestLimitBytes = 65'536;

// Reads source to its end through a reader capped one byte over the limit,
// releases the source (before parsing, on every path), parses the document
// and checks its version. Errors:
//   "read OCR helper request: <system error text>"
//   "read OCR helper request: resource limit"
//   "parse OCR helper request: <description>"
//   "parse OCR helper request: unsupported protocol version"
[[nodiscard]] std::expected<HelperRequest, std::string> read_request(io::File source);

// Parses one request document strictly; the error is the parser's
// description alone, without the "parse OCR helper request: " stage. The
// version is not checked here.
[[nodiscard]] std::expected<HelperRequest, std::string> parse_request(std::string_view document);

}  // namespace pellora::protocol
