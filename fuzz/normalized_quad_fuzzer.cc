// Feeds arbitrary corners and raster sizes to normalized_quad. Every result
// must be one of its three messages, chosen by the first check that fails,
// or four finite points inside the raster, each the clamped mapping of its
// own corner.
//
// Input: one mode byte, then the eight coordinates (x, y of each corner in
// quad order), then width and height (4 bytes each, little endian; 0 reads
// as 1, the raster is never empty). Mode bit 0 clear: the coordinates are
// raw doubles (8 bytes each), so NaN, infinities, subnormals and huge
// values all come up. Set: each is 2 bytes spread over -0.06..1.06, around
// the tolerance band where the geometry checks decide.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "page/geometry.h"

namespace {

constexpr double kLower = -0.05;
constexpr double kUpper = 1.05;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next n bytes, or zeros once the input has run out.
  void take(void* out, std::size_t n) {
    std::memset(out, 0, n);
    const std::size_t available = std::min(n, size_ - at_);
    std::memcpy(out, data_ + at_, available);
    at_ += available;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

double clamp_unit(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pellora::apple::CGPoint;
  Input input(data, size);
  std::uint8_t mode = 0;
  input.take(&mode, 1);
  std::array<double, 8> coordinates{};
  for (double& value : coordinates) {
    if (mode & 1) {
      std::uint16_t raw = 0;
      input.take(&raw, 2);
      value = -0.06 + 1.12 * (raw / 65535.0);
    } else {
      input.take(&value, 8);
    }
  }
  std::uint32_t width = 0, height = 0;
  input.take(&width, 4);
  input.take(&height, 4);
  width = width == 0 ? 1 : width;
  height = height == 0 ? 1 : height;

  std::array<CGPoint, 4> corners{};
  for (std::size_t i = 0; i < 4; ++i) corners[i] = {coordinates[2 * i], coordinates[2 * i + 1]};

  const auto result = pellora::vision::normalized_quad(corners, width, height);

  bool invalid = false;
  for (double v : coordinates) invalid = invalid || !std::isfinite(v) || v < kLower || v > kUpper;
  bool left = true, right = true, below = true, above = true;
  for (const CGPoint& c : corners) {
    left = left && c.x <= 0;
    right = right && c.x >= 1;
    below = below && c.y <= 0;
    above = above && c.y >= 1;
  }
  const bool outside = left || right || below || above;

  if (!result) {
    const std::string& message = result.error();
    if (invalid) {
      if (message != "convert Vision geometry: invalid normalized corner") __builtin_trap();
    } else if (outside) {
      if (message != "convert Vision geometry: observation outside image") __builtin_trap();
    } else if (message != "convert Vision geometry: observation outside image or degenerate") {
      __builtin_trap();
    }
    return 0;
  }
  if (invalid || outside) __builtin_trap();
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& point = (*result)[i];
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x < 0 || point.y < 0 ||
        point.x > width || point.y > height) {
      __builtin_trap();
    }
    if (point.x != clamp_unit(corners[i].x) * width ||
        point.y != (1 - clamp_unit(corners[i].y)) * height) {
      __builtin_trap();
    }
  }
  return 0;
}
