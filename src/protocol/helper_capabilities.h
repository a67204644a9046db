// HelperCapabilities: the answer to a capabilities request.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "json/byte_sink.h"
#include "protocol/helper_request.h"

namespace pellora::protocol {

struct HelperCapabilities {
  std::uint32_t version = kProtocolVersion;
  std::uint64_t revision = 0;
  // Recognition languages as the recognizer names them, in its order.
  std::vector<std::string> languages;
};

// Writes {"version":..,"revision":..,"languages":[..]} to sink, nothing
// after the closing brace. Fails only with the sink's refusal.
[[nodiscard]] std::expected<void, std::string> encode_capabilities(
    const HelperCapabilities& capabilities, json::ByteSink& sink);

}  // namespace pellora::protocol
