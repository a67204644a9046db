// The page image under the overlay: the PNG loaded exactly as the helper
// loads it, within the same limits, as a canvas to draw on.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "overlay/canvas.h"

namespace pellora::overlay {

// Loads the PNG at path with the helper's raster loading. Every stage text
// of that loading becomes "read PNG '<path>': <stage text>"; a PNG the
// helper would answer with a resource_limit page (file or pixel limit) is
// an error here too, e.g. "read PNG '<path>': raster exceeds pixel limit".
// The path is shown with ill-formed UTF-8 replaced.
[[nodiscard]] std::expected<Canvas, std::string> load_page_image(std::string_view path);

}  // namespace pellora::overlay
