// make_image: wraps a decoded page raster in the image object that the text
// recognizer reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/core_graphics.h"
#include "platform/ref.h"

namespace pellora::vision {

// An embedded colour profile longer than this is not used.
inline constexpr std::size_t kIccProfileLimitBytes = 1'048'576;

// A decoded page: 8-bit RGBA, straight alpha, rows top to bottom packed
// with no padding (a row is width x 4 bytes).
struct Raster {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // width x height x 4 bytes, allocated with new[].
  std::unique_ptr<std::uint8_t[]> pixels;

  [[nodiscard]] std::size_t byte_count() const noexcept { return std::size_t{width} * height * 4; }
};

// Builds the 8-bit RGBA image over raster's pixels. The pixel buffer moves,
// without a copy, into a data object that frees it when the image's last
// reference goes. The colour space is the profile's when icc_profile is
// given, at most kIccProfileLimitBytes long and of RGB model; otherwise
// sRGB. The profile is borrowed; the image keeps its own copy.
//
// Success hands the caller the only reference to the image. Errors are
// "create CGDataProvider", "create sRGB color space" or "create CGImage".
// Every other object made here is released before returning, on every
// path; on an error the pixels are freed too.
[[nodiscard]] std::expected<apple::Ref<apple::CGImage>, std::string> make_image(
    Raster raster, std::optional<std::span<const std::uint8_t>> icc_profile);

}  // namespace pellora::vision
