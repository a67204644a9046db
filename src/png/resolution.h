// The resolution a PNG file states for its pixels (its pHYs chunk), read
// without the PNG decoder, which never sees that chunk (chunk_filter.h).
#pragma once

#include <optional>
#include <string_view>

namespace pellora::vision {

// Pixels per inch across and down.
struct PngResolution {
  double across = 0;
  double down = 0;
};

// The resolution of the first pHYs chunk of png, when that chunk comes
// ahead of the image data, has a matching CRC, holds its nine bytes, gives
// its unit as the metre and both densities above zero. Anything else - no
// pHYs chunk, a misplaced or damaged one, one that states only the pixels'
// aspect ratio - gives nothing and is not an error.
[[nodiscard]] std::optional<PngResolution> read_png_resolution(std::string_view png);

}  // namespace pellora::vision
