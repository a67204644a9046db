/*
 * Both helpers run the page raster loader on the given bytes and turn the outcome a test did not
 * want into a non-fatal failure, so the caller carries on with an empty value.
 */
#include "support/raster_results.h"

#include <gtest/gtest.h>

#include <variant>

#include "png/raster_loading.h"

namespace pellora::testing {

std::vector<std::uint8_t> pixels_of(std::string_view png) {
  auto result = vision::load_page_raster_from_bytes(png);
  if (!result) {
    ADD_FAILURE() << result.error();
    return {};
  }
  // A successful load can still hold a RasterLimit instead of an image; its warning then becomes
  // the failure message.
  auto* loaded = std::get_if<vision::LoadedRaster>(&*result);
  if (loaded == nullptr) {
    ADD_FAILURE() << std::get<vision::RasterLimit>(*result).warning;
    return {};
  }
  EXPECT_EQ(loaded->image->width(), loaded->width);
  EXPECT_EQ(loaded->image->height(), loaded->height);
  return std::vector<std::uint8_t>(loaded->image->rgba().begin(), loaded->image->rgba().end());
}

std::string error_of(std::string_view png) {
  auto result = vision::load_page_raster_from_bytes(png);
  if (result) {
    ADD_FAILURE() << "loaded";
    return {};
  }
  return result.error();
}

}  // namespace pellora::testing
