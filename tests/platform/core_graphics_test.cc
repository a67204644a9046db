/*
 * Checks how data, provider, colour space and image objects own each other, and which arguments
 * their creation functions refuse. Pixel bytes pass from a data object through a provider to an
 * image, each holding a reference to the one before, so the buffer must live until the last of
 * them goes. Colour spaces come from a name or from ICC profile bytes and report a model. Refused
 * calls are expected to give null.
 */
#include "platform/core_graphics.h"
#include "support/icc_profiles.h"
#include "support/platform_leak_check.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pellora::apple {
namespace {

using testing::grey_profile;
using testing::saved_profile;

// Set length_ before a data object can be released, since the deallocator compares the freed size
// with that field and not with the length the object was made with. Data objects must also go
// before the fixture does, because the deallocator writes to it.
class CoreGraphicsTest : public testing::PlatformLeakCheck {
 protected:
  // A data object over a fresh buffer that counts its own release.
  Ref<NSData> counted_data(std::size_t length) {
    return NSData::initWithBytesNoCopy(new std::uint8_t[length](), length,
                                       [this](void* bytes, std::size_t freed_length) {
                                         ++deallocations_;
                                         EXPECT_EQ(freed_length, length_);
                                         delete[] static_cast<std::uint8_t*>(bytes);
                                       });
  }

  std::size_t live_before_ = 0;
  int deallocations_ = 0;
  std::size_t length_ = 0;
};

TEST_F(CoreGraphicsTest, DataIsFreedOnceWhenItsLastOwnerGoes) {
  length_ = 2 * 3 * 4;
  Ref<NSData> data = counted_data(length_);
  const std::uint8_t* pixels = data->bytes().data();
  Ref<CGDataProvider> provider = CGDataProviderCreateWithCFData(data.get());
  ASSERT_TRUE(provider);
  Ref<CGColorSpace> space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  Ref<CGImage> image = CGImageCreate(2, 3, 8, 32, 8, space.get(), kCGImageAlphaLast, provider.get(),
                                     nullptr, false, kCGRenderingIntentDefault);
  ASSERT_TRUE(image);
  // From here the image is the only owner left: it holds the provider, which holds the data. A
  // missing retain along that chain would free the buffer now and leave the reads below dangling.
  data.reset();
  provider.reset();
  space.reset();
  EXPECT_EQ(deallocations_, 0);
  EXPECT_EQ(image->rgba().data(), pixels);  // never copied
  EXPECT_EQ(image->rgba().size(), length_);
  EXPECT_EQ(image->bytes_per_row(), 8u);
  EXPECT_EQ(CGColorSpaceGetModel(image->color_space()), kCGColorSpaceModelRGB);
  image.reset();
  EXPECT_EQ(deallocations_, 1);
}

TEST_F(CoreGraphicsTest, CFDataKeepsACopy) {
  std::uint8_t bytes[] = {1, 2, 3};
  Ref<CFData> data = CFDataCreate(nullptr, bytes, sizeof bytes);
  // Changed after creation, so an object that only pointed at the array would show 9 first.
  bytes[0] = 9;
  ASSERT_TRUE(data);
  EXPECT_EQ(std::vector<std::uint8_t>(data->bytes().begin(), data->bytes().end()),
            (std::vector<std::uint8_t>{1, 2, 3}));
  // A null pointer is accepted only with length zero, which gives an empty object; with length 1
  // there is nothing to copy and creation fails.
  EXPECT_TRUE(CFDataCreate(nullptr, nullptr, 0));
  EXPECT_FALSE(CFDataCreate(nullptr, nullptr, 1));
}

TEST_F(CoreGraphicsTest, ColourSpaceModelComesFromTheProfile) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> profile;
    CGColorSpaceModel model;
  };
  // The XYZ row keeps two outcomes apart: a profile that opens but matches none of the known
  // models still gives an object, whose model is unknown, while one that does not open gives no
  // object.
  const Case cases[] = {
      {"sRGB", saved_profile(cmsCreate_sRGBProfile()), kCGColorSpaceModelRGB},
      {"grey", grey_profile(), kCGColorSpaceModelMonochrome},
      {"CMYK", saved_profile(cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 300)),
       kCGColorSpaceModelCMYK},
      {"Lab", saved_profile(cmsCreateLab4Profile(nullptr)), kCGColorSpaceModelLab},
      {"XYZ", saved_profile(cmsCreateXYZProfile()), kCGColorSpaceModelUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<CFData> data = CFDataCreate(nullptr, c.profile.data(), c.profile.size());
    Ref<CGColorSpace> space = CGColorSpaceCreateWithICCData(data.get());
    ASSERT_TRUE(space);
    EXPECT_EQ(CGColorSpaceGetModel(space.get()), c.model);
    EXPECT_EQ(std::vector<std::uint8_t>(space->icc_profile().begin(), space->icc_profile().end()),
              c.profile);
  }
}

TEST_F(CoreGraphicsTest, ProfilesTheColourManagementCannotOpenGiveNoColourSpace) {
  std::vector<std::uint8_t> truncated = saved_profile(cmsCreate_sRGBProfile());
  // Shorter than the 128-byte header an ICC profile starts with, so the profile breaks off inside
  // it.
  truncated.resize(100);
  const std::vector<std::vector<std::uint8_t>> rejected = {
      {},
      std::vector<std::uint8_t>(4096, 0x41),
      truncated,
  };
  for (const auto& bytes : rejected) {
    Ref<CFData> data = CFDataCreate(nullptr, bytes.data(), bytes.size());
    EXPECT_FALSE(CGColorSpaceCreateWithICCData(data.get())) << bytes.size();
  }
  EXPECT_FALSE(CGColorSpaceCreateWithICCData(nullptr));
  EXPECT_EQ(CGColorSpaceGetModel(nullptr), kCGColorSpaceModelUnknown);
}

TEST_F(CoreGraphicsTest, OnlySRGBHasAName) {
  Ref<CGColorSpace> srgb = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  ASSERT_TRUE(srgb);
  EXPECT_EQ(CGColorSpaceGetModel(srgb.get()), kCGColorSpaceModelRGB);
  EXPECT_TRUE(srgb->icc_profile().empty());
  EXPECT_FALSE(CGColorSpaceCreateWithName("kCGColorSpaceGenericGray"));
  EXPECT_FALSE(CGColorSpaceCreateWithName(nullptr));
}

TEST_F(CoreGraphicsTest, FaultsMakeTheirCallFail) {
  length_ = 4;
  Ref<NSData> data = counted_data(length_);
  platform_faults().fail_data_provider = true;
  EXPECT_FALSE(CGDataProviderCreateWithCFData(data.get()));
  platform_faults().fail_srgb_color_space = true;
  EXPECT_FALSE(CGColorSpaceCreateWithName(kCGColorSpaceSRGB));
  // Both faults are still set here. Without clearing them the provider and space below would be
  // null, and the image call would fail for that reason instead of its own fault.
  platform_faults() = {};
  Ref<CGDataProvider> provider = CGDataProviderCreateWithCFData(data.get());
  Ref<CGColorSpace> space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  platform_faults().fail_image = true;
  // One pixel of 4 bytes over 4 bytes of data is a valid request, so only the fault can refuse it.
  EXPECT_FALSE(CGImageCreate(1, 1, 8, 32, 4, space.get(), kCGImageAlphaLast, provider.get(),
                             nullptr, false, kCGRenderingIntentDefault));
  EXPECT_FALSE(CGDataProviderCreateWithCFData(nullptr));
}

// Every parameter CGImageCreate checks, one wrong at a time.
TEST_F(CoreGraphicsTest, ImageCreationAcceptsOnlyThePackedRGBALayout) {
  length_ = 3 * 2 * 4;
  Ref<NSData> data = counted_data(length_);
  Ref<CGDataProvider> provider = CGDataProviderCreateWithCFData(data.get());
  Ref<CGColorSpace> space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  // This maps each component's range onto itself, yet it must be refused: only a null decode array
  // is accepted.
  const double decode[] = {0, 1, 0, 1, 0, 1, 0, 1};

  // The defaults describe a valid image of 3 by 2 pixels in rows of 3 * 4 = 12 bytes, 24 in all,
  // so a table row names only what it changes. Height 1 needs 12 bytes and height 3 needs 36;
  // neither matches the data.
  struct Call {
    const char* name;
    std::size_t width = 3, height = 2, bits_per_component = 8, bits_per_pixel = 32,
                bytes_per_row = 12;
    bool no_space = false;
    std::uint32_t bitmap_info = kCGImageAlphaLast;
    bool no_provider = false;
    const double* decode = nullptr;
    bool interpolate = false;
    std::int32_t intent = kCGRenderingIntentDefault;
    bool accepted = false;
  };
  const Call calls[] = {
      {.name = "valid", .accepted = true},
      {.name = "zero width", .width = 0, .bytes_per_row = 0},
      {.name = "zero height", .height = 0},
      {.name = "more bytes than rows", .height = 1},
      {.name = "fewer bytes than rows", .height = 3},
      {.name = "16 bits per component", .bits_per_component = 16},
      {.name = "24 bits per pixel", .bits_per_pixel = 24},
      {.name = "padded rows", .bytes_per_row = 16},
      {.name = "no colour space", .no_space = true},
      {.name = "premultiplied", .bitmap_info = kCGImageAlphaPremultipliedLast},
      {.name = "alpha first", .bitmap_info = kCGImageAlphaFirst},
      {.name = "byte order flag", .bitmap_info = kCGImageAlphaLast | (2u << 12)},
      {.name = "no provider", .no_provider = true},
      {.name = "decode array", .decode = decode},
      {.name = "interpolation", .interpolate = true},
      {.name = "perceptual intent", .intent = 2},
      {.name = "overflowing width", .width = SIZE_MAX / 2, .bytes_per_row = 0},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    Ref<CGImage> image =
        CGImageCreate(call.width, call.height, call.bits_per_component, call.bits_per_pixel,
                      call.bytes_per_row, call.no_space ? nullptr : space.get(), call.bitmap_info,
                      call.no_provider ? nullptr : provider.get(), call.decode, call.interpolate,
                      static_cast<CGColorRenderingIntent>(call.intent));
    EXPECT_EQ(static_cast<bool>(image), call.accepted);
    if (image) {
      EXPECT_EQ(image->width(), 3u);
      EXPECT_EQ(image->height(), 2u);
      // One reference is the test's and one the image's. The image goes at the end of its pass,
      // which brings both counts back to 1.
      EXPECT_EQ(provider->retain_count(), 2u);
      EXPECT_EQ(space->retain_count(), 2u);
    }
  }
  // A refused call that kept a reference to its arguments would show here as a count above 1.
  EXPECT_EQ(provider->retain_count(), 1u);
  EXPECT_EQ(space->retain_count(), 1u);
}

}  // namespace
}  // namespace pellora::apple
