// Feeds arbitrary bytes through the page raster stage as if read from a
// file: every input must end in an image, an early page or an error, with
// every platform object released afterwards.
//
// Mutations that break a chunk's CRC get no further than the check, so
// most mutated inputs have the CRCs of their whole chunks set right again
// before they run; one in eight keeps them as mutated, for the CRC checks
// themselves.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/object.h"
#include "png/raster_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellora;
  const std::size_t live_before = apple::Object::live_objects();
  {
    auto result = vision::load_page_raster_from_bytes(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (result) {
      if (auto* loaded = std::get_if<vision::LoadedRaster>(&*result)) {
        const apple::CGImage& image = *loaded->image;
        if (image.width() != loaded->width || image.height() != loaded->height ||
            image.rgba().size() != std::size_t{loaded->width} * loaded->height * 4) {
          __builtin_trap();
        }
        // Touch the last pixel so an undersized buffer shows up.
        volatile std::uint8_t last = image.rgba().back();
        (void)last;
      }
    }
  }
  if (apple::Object::live_objects() != live_before) __builtin_trap();
  return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 8 == 0) return size;
  // Chunks start after the 8-byte signature: length, type, data, CRC.
  std::size_t at = 8;
  while (size >= 12 && at <= size - 12) {
    const std::uint32_t length = std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                                 std::uint32_t{data[at + 2]} << 8 | data[at + 3];
    if (length > size - 12 - at) break;
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), data + at + 4, static_cast<uInt>(length) + 4));
    std::uint8_t* out = data + at + 8 + length;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += std::size_t{length} + 12;
  }
  return size;
}
