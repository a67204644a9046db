// Encoding the finished overlay as a PNG file's bytes.
#pragma once

#include <expected>
#include <string>

#include "overlay/canvas.h"

namespace pellora::overlay {

// The canvas as an 8-bit RGBA PNG (not interlaced). The canvas must hold
// width x height x 4 bytes, width and height nonzero. Errors are
// "encode PNG: <encoder text>".
[[nodiscard]] std::expected<std::string, std::string> encode_png(const Canvas& canvas);

}  // namespace pellora::overlay
