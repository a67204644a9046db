// Feeds arbitrary bytes through the page raster stage as if read from a
// file: every input must end in an image, an early page or an error, with
// every platform object released afterwards.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "bin/vision/platform/object.h"
#include "bin/vision/raster_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellora;
  const std::size_t live_before = apple::Object::live_objects();
  {
    auto result = vision::load_page_raster_from_bytes(
        "/fuzz/page.png", std::string_view(reinterpret_cast<const char*>(data), size));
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
