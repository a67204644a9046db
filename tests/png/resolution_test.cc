/*
 * Checks how read_png_resolution turns a pHYs chunk into pixels per inch, using tiny PNGs built in
 * memory. Each table row pairs finished file bytes with the expected result, and one loop runs the
 * rows in order. The rows vary the chunk's values, length, position, count and checksum, and end
 * with bytes that are no PNG.
 */
#include "png/resolution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/png_builder.h"

namespace pellora::vision {
namespace {

using testing::PngBuilder;
using testing::PngColor;

std::string phys(std::uint32_t across, std::uint32_t down, std::uint8_t unit) {
  return testing::png_phys_data(across, down, unit);
}

// Returns a fresh builder each time, so no row inherits a chunk added by another.
PngBuilder grey_pixel() { return PngBuilder(1, 1, 8, PngColor::grey); }

TEST(PngResolution, ReadsTheFirstPhysChunkAheadOfTheImageData) {
  // 11811 pixels a metre is 299.9994 per inch; 2835 is 72.009.
  const struct {
    const char* what;
    std::string png;
    // Empty when the reader must report no resolution.
    std::optional<PngResolution> expected;
  } cases[] = {
      {"square pixels", grey_pixel().chunk("pHYs", phys(11811, 11811, 1)).build(),
       PngResolution{299.9994, 299.9994}},
      {"across and down apart", grey_pixel().chunk("pHYs", phys(2835, 11811, 1)).build(),
       PngResolution{72.009, 299.9994}},
      {"only the first counts",
       grey_pixel().chunk("pHYs", phys(2835, 2835, 1)).chunk("pHYs", phys(11811, 11811, 1)).build(),
       PngResolution{72.009, 72.009}},
      {"no pHYs", grey_pixel().build(), std::nullopt},
      {"an aspect ratio only", grey_pixel().chunk("pHYs", phys(1, 1, 0)).build(), std::nullopt},
      {"an unknown unit", grey_pixel().chunk("pHYs", phys(11811, 11811, 2)).build(),
       std::nullopt},
      {"no pixels a metre", grey_pixel().chunk("pHYs", phys(0, 11811, 1)).build(), std::nullopt},
      {"eight bytes", grey_pixel().chunk("pHYs", phys(11811, 11811, 1).substr(0, 8)).build(),
       std::nullopt},
      {"after the image data",
       grey_pixel().chunk("pHYs", phys(11811, 11811, 1), /*after_image_data=*/true).build(),
       std::nullopt},
      {"damaged",
       testing::png_with_bad_crc(grey_pixel().chunk("pHYs", phys(11811, 11811, 1)).build(),
                                 "pHYs"),
       std::nullopt},
      {"not a PNG", "GIF89a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<PngResolution> read = read_png_resolution(c.png);
    // A mismatch ends the whole test, skipping later rows; passing it makes both dereferences
    // below valid.
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (!read) continue;
    // One pixel a metre is 0.0254 per inch, so this tolerance still tells 11811 from 11812.
    EXPECT_NEAR(read->across, c.expected->across, 1e-3);
    EXPECT_NEAR(read->down, c.expected->down, 1e-3);
  }
}

}  // namespace
}  // namespace pellora::vision
