// Stand-ins for the Core Foundation and Core Graphics objects of a page
// image: data objects, a data provider, colour spaces and the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/ref.h"

namespace pellora::apple {

// A byte buffer the data object does not copy; the deallocator frees it
// when the last reference to the data object goes.
class NSData final : public Object {
 public:
  using Deallocator = std::function<void(void* bytes, std::size_t length)>;
  // initWithBytesNoCopy:length:deallocator:
  [[nodiscard]] static Ref<NSData> initWithBytesNoCopy(void* bytes, std::size_t length,
                                                       Deallocator deallocator);
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept {
    return {static_cast<const std::uint8_t*>(bytes_), length_};
  }

  NSData(void* bytes, std::size_t length, Deallocator deallocator);
  ~NSData() override;

 private:
  void* bytes_;
  std::size_t length_;
  Deallocator deallocator_;
};

// An immutable copy of some bytes (CFDataCreate).
class CFData final : public Object {
 public:
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
  explicit CFData(std::span<const std::uint8_t> bytes);

 private:
  std::vector<std::uint8_t> bytes_;
};
// A copy of length bytes; the default allocator is the only one there is.
[[nodiscard]] Ref<CFData> CFDataCreate(std::nullptr_t allocator, const std::uint8_t* bytes,
                                       std::size_t length);

// Supplies an image's bytes; holds a reference to its data object.
class CGDataProvider final : public Object {
 public:
  explicit CGDataProvider(Ref<NSData> data);
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return data_->bytes(); }

 private:
  Ref<NSData> data_;
};
// A provider holding its own reference to data. Null when data is null or
// creation is made to fail (see PlatformFaults).
[[nodiscard]] Ref<CGDataProvider> CGDataProviderCreateWithCFData(NSData* data);

enum CGColorSpaceModel : std::int32_t {
  kCGColorSpaceModelUnknown = -1,
  kCGColorSpaceModelMonochrome = 0,
  kCGColorSpaceModelRGB = 1,
  kCGColorSpaceModelCMYK = 2,
  kCGColorSpaceModelLab = 3,
};

// A colour space: from an ICC profile (which it keeps) or the named sRGB.
class CGColorSpace final : public Object {
 public:
  CGColorSpace(CGColorSpaceModel model, std::vector<std::uint8_t> icc_profile);
  [[nodiscard]] CGColorSpaceModel model() const noexcept { return model_; }
  // Empty for a named colour space.
  [[nodiscard]] std::span<const std::uint8_t> icc_profile() const noexcept { return icc_profile_; }

 private:
  CGColorSpaceModel model_;
  std::vector<std::uint8_t> icc_profile_;
};
// A colour space over a copy of the profile, its model taken from the
// profile's colour space (RGB, grey, CMYK, Lab, otherwise unknown). Null
// when icc is null or the colour management cannot open the profile.
[[nodiscard]] Ref<CGColorSpace> CGColorSpaceCreateWithICCData(CFData* icc);
[[nodiscard]] CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpace* space) noexcept;
// The one named colour space there is: model RGB, no profile bytes.
inline constexpr const char* kCGColorSpaceSRGB = "kCGColorSpaceSRGB";
// Null for any other name or when creation is made to fail.
[[nodiscard]] Ref<CGColorSpace> CGColorSpaceCreateWithName(const char* name);

enum CGImageAlphaInfo : std::uint32_t {
  kCGImageAlphaNone = 0,
  kCGImageAlphaPremultipliedLast = 1,
  kCGImageAlphaPremultipliedFirst = 2,
  kCGImageAlphaLast = 3,
  kCGImageAlphaFirst = 4,
};
enum CGColorRenderingIntent : std::int32_t {
  kCGRenderingIntentDefault = 0,
};

class CGImage;
// Null when the parameters are not the 8-bit RGBA layout this layer reads
// (nonzero width and height, 8 bits per component, 32 per pixel, width x 4
// bytes per row, alpha last with no byte-order flag, no decode array, no
// interpolation, default intent), when space or provider is missing, when
// the provider does not hold exactly width x height x 4 bytes, or when
// creation is made to fail. The image keeps its own references to space
// and provider.
[[nodiscard]] Ref<CGImage> CGImageCreate(std::size_t width, std::size_t height,
                                         std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                                         std::size_t bytesPerRow, CGColorSpace* space,
                                         std::uint32_t bitmapInfo, CGDataProvider* provider,
                                         const double* decode, bool shouldInterpolate,
                                         CGColorRenderingIntent intent);

// An 8-bit RGBA image (straight alpha, rows packed, top row first).
class CGImage final : public Object {
 public:
  CGImage(std::size_t width, std::size_t height, Ref<CGDataProvider> provider,
          Ref<CGColorSpace> space);

  [[nodiscard]] std::size_t width() const noexcept { return width_; }
  [[nodiscard]] std::size_t height() const noexcept { return height_; }
  [[nodiscard]] std::size_t bytes_per_row() const noexcept { return width_ * 4; }
  // width x height x 4 bytes, R, G, B, A.
  [[nodiscard]] std::span<const std::uint8_t> rgba() const noexcept { return provider_->bytes(); }
  [[nodiscard]] const CGColorSpace* color_space() const noexcept { return space_.get(); }

 private:
  std::size_t width_;
  std::size_t height_;
  Ref<CGDataProvider> provider_;
  Ref<CGColorSpace> space_;
};

// Lets tests make the creation calls fail that never fail in practice.
struct PlatformFaults {
  bool fail_data_provider = false;
  bool fail_srgb_color_space = false;
  bool fail_image = false;
};
PlatformFaults& platform_faults() noexcept;

}  // namespace pellora::apple
