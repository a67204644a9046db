// What the raster loading makes of a PNG file's bytes, for tests that
// expect an image or an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellora::testing {

// Loads png, which must give an image (whose size must be the one
// reported beside it), and returns its RGBA pixels. Anything else fails the
// test and gives no pixels.
[[nodiscard]] std::vector<std::uint8_t> pixels_of(std::string_view png);

// Loads png, which must fail, and returns the error. A success fails the
// test and gives an empty text.
[[nodiscard]] std::string error_of(std::string_view png);

}  // namespace pellora::testing
