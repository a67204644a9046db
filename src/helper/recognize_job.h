// The recognize job: a recognize request in, its page document out.
#pragma once

#include <expected>
#include <string>

#include "platform/vision.h"
#include "protocol/helper_request.h"

namespace pellora::helper {

// Has the page recognized, encodes it within the output limit and writes
// the document to standard output in one piece. The text request is
// borrowed; the request is taken over. Errors are those of recognition and
// of encoding unchanged, or "write Vision page: <system error text>".
[[nodiscard]] std::expected<void, std::string> run_recognize_job(
    apple::VNRecognizeTextRequest& text_request, protocol::HelperRequest request);

}  // namespace pellora::helper
