/*
 * Checks how make_image turns a Raster into a platform image: it takes over the pixel buffer,
 * picks a colour space and names the creation that failed. Two pieces of shared state carry the
 * checks. Object::live_objects, compared with live_before_ from the fixture, shows that a finished
 * image stands for four objects and a failed call for none; platform_faults selects the creations
 * that are to fail and is set before the call it is meant for.
 */
#include "png/make_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core_graphics.h"
#include "support/icc_profiles.h"
#include "support/platform_leak_check.h"

namespace pellora::vision {
namespace {

using apple::CGColorSpaceGetModel;
using apple::kCGColorSpaceModelRGB;
using apple::Object;
using apple::platform_faults;

using testing::grey_profile;
using testing::srgb_profile;

// Each byte holds its own index modulo 256, so a moved or missing byte shows. The buffer can be
// allocated only after the sides are set, because byte_count depends on them.
Raster numbered_raster(std::uint32_t width, std::uint32_t height) {
  Raster raster{width, height, nullptr};
  raster.pixels = std::make_unique<std::uint8_t[]>(raster.byte_count());
  for (std::size_t i = 0; i < raster.byte_count(); ++i) {
    raster.pixels[i] = static_cast<std::uint8_t>(i);
  }
  return raster;
}

// Every test ends with no platform object alive: whatever make_image made
// was released, and the image the test held took its pixels with it.
class MakeImageTest : public testing::PlatformLeakCheck {};

TEST_F(MakeImageTest, WrapsThePixelsWithoutCopying) {
  Raster raster = numbered_raster(3, 2);
  // Taken before the move, as the raster gives its buffer away; the same address in the finished
  // image proves that nothing was copied.
  const std::uint8_t* pixels = raster.pixels.get();
  auto image = make_image(std::move(raster), std::nullopt);
  ASSERT_TRUE(image.has_value()) << image.error();
  // The image is the only object left, and the caller owns its one reference.
  EXPECT_EQ(Object::live_objects(), live_before_ + 4);  // image, provider, data, space
  EXPECT_EQ((*image)->retain_count(), 1u);
  EXPECT_EQ((*image)->width(), 3u);
  EXPECT_EQ((*image)->height(), 2u);
  // Three pixels of four bytes each, with no padding at the end of a row.
  EXPECT_EQ((*image)->bytes_per_row(), 12u);
  EXPECT_EQ((*image)->rgba().data(), pixels);
  ASSERT_EQ((*image)->rgba().size(), 24u);
  EXPECT_EQ((*image)->rgba()[23], 23);
  EXPECT_EQ(CGColorSpaceGetModel((*image)->color_space()), kCGColorSpaceModelRGB);
  EXPECT_TRUE((*image)->color_space()->icc_profile().empty());  // named sRGB
}

TEST_F(MakeImageTest, UsesAnRGBProfileAndFallsBackToSRGBOtherwise) {
  const std::vector<std::uint8_t> rgb = srgb_profile();
  std::vector<std::uint8_t> at_limit = rgb;
  // Growing the vector appends zero bytes, and the profile stays usable with them.
  at_limit.resize(kIccProfileLimitBytes);
  std::vector<std::uint8_t> over_limit = rgb;
  over_limit.resize(kIccProfileLimitBytes + 1);
  const std::vector<std::uint8_t> grey = grey_profile();
  const std::vector<std::uint8_t> garbage(3000, 0x5a);

  struct Case {
    const char* name;
    std::optional<std::span<const std::uint8_t>> profile;
    const std::vector<std::uint8_t>* used;  // null: sRGB by name
  };
  // The spans and pointers refer to the vectors above, which must therefore outlive the table and
  // not be resized after it is built.
  const Case cases[] = {
      {"RGB profile", rgb, &rgb},
      {"RGB profile at the size limit", at_limit, &at_limit},
      {"RGB profile over the size limit", over_limit, nullptr},
      {"grey profile", grey, nullptr},
      {"profile the colour management rejects", garbage, nullptr},
      {"empty profile", std::span<const std::uint8_t>(), nullptr},
      {"no profile", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = make_image(numbered_raster(1, 1), c.profile);
    ASSERT_TRUE(image.has_value()) << image.error();
    // Four objects again, whichever way the colour space was chosen: a rejected profile leaves no
    // extra one behind. The image of the previous pass is gone by now, so the base count still
    // fits.
    EXPECT_EQ(Object::live_objects(), live_before_ + 4);
    const apple::CGColorSpace* space = (*image)->color_space();
    EXPECT_EQ(CGColorSpaceGetModel(space), kCGColorSpaceModelRGB);
    const std::vector<std::uint8_t> kept(space->icc_profile().begin(), space->icc_profile().end());
    // A colour space made by name carries no profile bytes, so an empty vector stands for the
    // fallback.
    EXPECT_EQ(kept, c.used == nullptr ? std::vector<std::uint8_t>{} : *c.used);
  }
}

TEST_F(MakeImageTest, EachFailingCreationHasItsMessageAndLeavesNothingBehind) {
  const std::vector<std::uint8_t> rgb = srgb_profile();
  struct Case {
    apple::PlatformFaults faults;
    bool with_rgb_profile;
    const char* message;
  };
  // The second case lets everything fail at once and expects the data provider's message, which
  // pins that creation as the first to be reported. The two image cases show that the message is
  // the same with and without a profile.
  const Case cases[] = {
      {{.fail_data_provider = true}, false, "create CGDataProvider"},
      {{.fail_data_provider = true, .fail_srgb_color_space = true, .fail_image = true},
       true,
       "create CGDataProvider"},
      {{.fail_srgb_color_space = true}, false, "create sRGB color space"},
      {{.fail_image = true}, false, "create CGImage"},
      {{.fail_image = true}, true, "create CGImage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Assigned as a whole in each pass, so no fault of the case before is carried over.
    platform_faults() = c.faults;
    auto image = make_image(
        numbered_raster(2, 2),
        c.with_rgb_profile ? std::optional<std::span<const std::uint8_t>>(rgb) : std::nullopt);
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error(), c.message);
    EXPECT_EQ(Object::live_objects(), live_before_);
  }
  // With a usable profile the named colour space is never asked for.
  platform_faults() = {.fail_srgb_color_space = true};
  auto image = make_image(numbered_raster(2, 2), rgb);
  EXPECT_TRUE(image.has_value());
}

}  // namespace
}  // namespace pellora::vision
