// recognize: one recognize request in, one recognized page out.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "model/ocr_page.h"
#include "platform/vision.h"
#include "protocol/helper_request.h"

namespace pellora::vision {

// Limits on what one page may hold; a value equal to a limit passes.
inline constexpr std::size_t kLineTextLimitBytes = 65'536;
inline constexpr std::size_t kPageTextLimitBytes = 4'194'304;
inline constexpr std::size_t kPageWordLimit = 100'000;

// Validates the request, loads its PNG, runs text_request (borrowed: its
// recognition languages are set here; the caller keeps and releases it)
// over the page and assembles one block with one line per observation.
// The request is taken over.
//
// A page is returned whenever the run leaves a reliable page, also one cut
// short by a limit (outcome resource_limit, no blocks) or one whose lines
// were dropped for their geometry (partial, engine_failure). Errors end the
// job; every one but the first below reads "recognize Vision PNG
// '<png_path>': <stage message>":
//   "recognize Vision page: expected recognition request"
//   "invalid path, recognition settings or language mapping"
//   the raster loading's stage texts (also its resource_limit warnings)
//   "perform accurate text request: <description>"
//   "text request returned no results array"
//   "text candidate returned invalid confidence"
// Every platform object obtained here is released before returning, on
// every path.
[[nodiscard]] std::expected<model::OcrPage, std::string> recognize(
    apple::VNRecognizeTextRequest& text_request, protocol::HelperRequest request);

}  // namespace pellora::vision
