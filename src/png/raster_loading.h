// Page raster loading: the PNG file named by a recognize request, read
// within a byte limit, decoded strictly as PNG within a pixel limit,
// converted to 8-bit RGBA and wrapped in the image the recognizer reads.
// The image data of a large page is inflated on a second thread, ahead of
// the decoder, when the page may be worked on by more than one
// (system/cores.h); the result is the same either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core_graphics.h"
#include "platform/ref.h"
#include "png/decoder_memory.h"
#include "png/resolution.h"

namespace pellora::vision {

// Limits; a value equal to a limit is accepted.
inline constexpr std::size_t kEncodedPngLimitBytes = 134'217'728;
inline constexpr std::uint64_t kRasterPixelLimit = 25'000'000;
// Decoder settings: a larger side, or a decoder needing more memory than
// kDecoderMemoryLimitBytes (decoder_memory.h), is an error rather than a
// page cut short.
inline constexpr std::uint32_t kDecoderSideLimit = 25'000'000;

// The page image with the raster's size in pixels.
struct LoadedRaster {
  apple::Ref<apple::CGImage> image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The resolution the PNG states, if any (resolution.h).
  std::optional<PngResolution> resolution;
};

// A page that stops here: outcome resource_limit with this one warning (a
// stage text, which the caller names the page in) and this raster size.
struct RasterLimit {
  std::string warning;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using RasterLoad = std::variant<LoadedRaster, RasterLimit>;

// Called once the header has passed its checks, just before the pixels
// are decoded: lets the caller start work that would otherwise wait for
// the decoding (it is not called for a page refused before then).
using BeforeDecoding = std::function<void()>;

// Reads png_path (at most one byte over kEncodedPngLimitBytes; the file is
// closed before decoding starts) and goes on as load_page_raster_from_bytes.
// A file over the limit is RasterLimit "encoded PNG exceeds limit" with
// size 0 x 0. Errors and warnings are the bare stage texts, without the
// path: the caller prefixes them with its own name for the page. They are
// "read page: <system error text>" and those below.
[[nodiscard]] std::expected<RasterLoad, std::string> load_page_raster(
    std::string_view png_path, const BeforeDecoding& before_decoding = {});

// The same stage over bytes already read and within the byte limit. Stage
// texts:
//   "read PNG header: <decoder text>"  the decoder refused the header or a
//                                      critical chunk ahead of the image
//                                      data, or one of those fails its CRC
//                                      (ancillary chunks never reach it;
//                                      the profile is read on the side and
//                                      dropped when unusable)
//   "raster exceeds pixel limit"       RasterLimit, with the header's size
//   "raster dimensions must be nonzero"
//   "decode PNG: <decoder text>"       the image data could not be decoded,
//                                      or fails a check to the end of its
//                                      stream (checked_image_data.h): an
//                                      IDAT chunk's CRC ("invalid chunk
//                                      checksum"), the stream's checksum or
//                                      data ("IDAT stream error"), its end
//                                      ("IDAT stream too short", "end of
//                                      stream")
//   make_image's "create ..." texts
// On success the caller holds the only reference to the image.
[[nodiscard]] std::expected<RasterLoad, std::string> load_page_raster_from_bytes(
    std::string_view png_bytes, const BeforeDecoding& before_decoding = {});

}  // namespace pellora::vision
