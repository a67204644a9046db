// The ICC colour profile embedded in a PNG file (its iCCP chunk), read
// without the PNG decoder, which never sees that chunk
// (chunk_filter.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pellora::vision {

// The inflated profile of the first iCCP chunk of png, when that chunk
// comes ahead of PLTE and IDAT, has a matching CRC, holds a keyword of 1 to
// 79 bytes, a NUL, compression method 0 and a zlib stream, and the stream
// inflates without error to 1 to kIccProfileLimitBytes (make_image.h) bytes
// (bytes after the end of the stream are ignored). Anything else - no iCCP
// chunk, a misplaced or damaged one, one that inflates past the limit -
// gives no profile and is not an error: the page is then sRGB.
//
// Inflating stops as soon as the output passes the limit, so a small chunk
// that would inflate without bound costs at most about the limit in memory
// and the time to produce it.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_png_icc_profile(std::string_view png);

}  // namespace pellora::vision
