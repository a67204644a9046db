#include "overlay/page_image.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "png/raster_loading.h"
#include "unicode/lossy_utf8.h"

namespace pellora::overlay {
namespace {

// The raster loading names the page as a recognize request would; the
// overlay names it as the file it was given.
std::string restage(std::string_view path, std::string_view message) {
  const std::string helper_prefix = "recognize Vision PNG '" + std::string(path) + "': ";
  if (message.starts_with(helper_prefix)) message.remove_prefix(helper_prefix.size());
  return "read PNG '" + unicode::lossy_utf8(path) + "': " + std::string(message);
}

}  // namespace

std::expected<Canvas, std::string> load_page_image(std::string_view path) {
  auto load = vision::load_page_raster(path);
  if (!load) return std::unexpected(restage(path, load.error()));
  if (const auto* limit = std::get_if<vision::RasterLimit>(&*load)) {
    return std::unexpected(restage(path, limit->warning));
  }
  const vision::LoadedRaster& raster = std::get<vision::LoadedRaster>(*load);
  const std::span<const std::uint8_t> pixels = raster.image->rgba();
  Canvas canvas{raster.width, raster.height, {}};
  canvas.rgba.assign(pixels.begin(), pixels.end());
  return canvas;
}

}  // namespace pellora::overlay
