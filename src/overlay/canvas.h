// Canvas: the page picture the overlay draws on, 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellora::overlay {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Rows top to bottom, pixels left to right, four bytes each (R, G, B, A,
// straight alpha), rows packed: rgba holds width x height x 4 bytes.
struct Canvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  [[nodiscard]] bool contains(std::int64_t x, std::int64_t y) const noexcept {
    return x >= 0 && y >= 0 && x < std::int64_t{width} && y < std::int64_t{height};
  }

  // Paints the pixel opaque in colour; a pixel off the canvas is ignored,
  // so drawing needs no clipping of its own to stay in bounds.
  void paint(std::int64_t x, std::int64_t y, Rgb colour) noexcept {
    if (!contains(x, y)) return;
    std::uint8_t* pixel =
        rgba.data() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
    pixel[3] = 255;
  }
};

}  // namespace pellora::overlay
