// The page document, bounded by the output limit.
#pragma once

#include <expected>
#include <string>

#include "model/ocr_page.h"

namespace pellora::vision {

// Encodes the page (taken over) into at most JsonBuffer::kOutputLimit
// bytes: the complete document, with no newline or anything else after the
// closing brace. A page that does not fit is cut down and encoded again: no
// blocks, outcome resource_limit, and the warning "serialize Vision page:
// output exceeds limit" after its earlier warnings; every other member as it
// was. When even that does not fit, the error is "serialize Vision resource
// limit: Vision JSON exceeds output limit" and no text is returned.
[[nodiscard]] std::expected<std::string, std::string> serialize_page(model::OcrPage page);

}  // namespace pellora::vision
