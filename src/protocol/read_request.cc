/*
 * Takes a request from an open file to a checked HelperRequest: the bytes are read under a cap,
 * parsed in two stages, and only then is the version compared. A failure returns at once, and
 * read_request puts the stage in front of the description that parse_request gives.
 */
#include "protocol/read_request.h"

#include <utility>
#include <variant>

#include "protocol/request_document.h"
#include "protocol/request_variant.h"

namespace pellora::protocol {

std::expected<HelperRequest, std::string> parse_request(std::string_view document) {
  std::expected<RequestDocument, std::string> read = read_request_document(document);
  if (!read) return std::unexpected(std::move(read.error()));
  return match_request_variant(std::move(*read));
}

std::expected<HelperRequest, std::string> read_request(io::File source) {
  // The extra byte tells a full request from an oversized one: 65536 bytes pass, while a result of
  // 65537 means the limit was exceeded.
  auto bytes = io::read_at_most(source, kRequestLimitBytes + 1);
  source.close();
  if (!bytes) return std::unexpected("read OCR helper request: " + bytes.error());
  if (bytes->size() > kRequestLimitBytes) {
    return std::unexpected(std::string("read OCR helper request: resource limit"));
  }
  auto request = parse_request(*bytes);
  if (!request) return std::unexpected("parse OCR helper request: " + request.error());
  // Checked only now, so that a malformed request with a wrong version is
  // described by its malformation.
  const std::uint32_t version =
      std::visit([](const auto& variant) { return variant.version; }, request->value);
  if (version != kProtocolVersion) {
    return std::unexpected(std::string("parse OCR helper request: unsupported protocol version"));
  }
  return request;
}

}  // namespace pellora::protocol
