// The answer to a capabilities request.
#pragma once

#include <expected>
#include <string>

#include "json/byte_sink.h"
#include "platform/vision.h"
#include "protocol/helper_capabilities.h"

namespace pellora::helper {

// The recognizer's supported languages and revision for text_request as it
// is configured. Error: "query Vision recognition languages: <description>".
[[nodiscard]] std::expected<protocol::HelperCapabilities, std::string> query_capabilities(
    const apple::VNRecognizeTextRequest& text_request);

// Queries the capabilities and writes their document to sink. Errors: the
// query's, or "write Vision capabilities: <writer error>".
[[nodiscard]] std::expected<void, std::string> answer_capabilities(
    const apple::VNRecognizeTextRequest& text_request, json::ByteSink& sink);

}  // namespace pellora::helper
