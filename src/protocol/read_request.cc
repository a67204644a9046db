#include "protocol/read_request.h"

namespace pellora::protocol {

std::expected<HelperRequest, std::string> parse_request(std::string_view) {
  return std::unexpected(std::string("not yet"));
}

std::expected<HelperRequest, std::string> read_request(io::File source) {
  auto bytes = io::read_at_most(source, kRequestLimitBytes + 1);
  source.close();
  if (!bytes) return std::unexpected("read OCR helper request: " + bytes.error());
  if (bytes->size() > kRequestLimitBytes) {
    return std::unexpected(std::string("read OCR helper request: resource limit"));
  }
  auto request = parse_request(*bytes);
  if (!request) return std::unexpected("parse OCR helper request: " + request.error());
  return request;
}

}  // namespace pellora::protocol
