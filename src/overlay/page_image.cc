/*
 * Loads the page picture through the vision loader and copies it into a Canvas that can be painted
 * on. The loader can fail outright or answer with a RasterLimit, and both become an error that
 * names the file.
 */
#include "overlay/page_image.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "png/raster_loading.h"
#include "unicode/lossy_utf8.h"

namespace pellora::overlay {
namespace {

// The raster loading's stage text, naming the page as the file it was
// given.
std::string page_failure(std::string_view path, std::string_view stage) {
  return "read PNG '" + unicode::lossy_utf8(path) + "': " + std::string(stage);
}

}  // namespace

std::expected<Canvas, std::string> load_page_image(std::string_view path) {
  auto load = vision::load_page_raster(path);
  if (!load) return std::unexpected(page_failure(path, load.error()));
  if (const auto* limit = std::get_if<vision::RasterLimit>(&*load)) {
    return std::unexpected(page_failure(path, limit->warning));
  }
  const vision::LoadedRaster& raster = std::get<vision::LoadedRaster>(*load);
  const std::span<const std::uint8_t> pixels = raster.image->rgba();
  Canvas canvas{raster.width, raster.height, {}};
  // The span only views the loader's pixels, so they are copied while load is still alive.
  canvas.rgba.assign(pixels.begin(), pixels.end());
  return canvas;
}

}  // namespace pellora::overlay
