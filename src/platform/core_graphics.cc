/*
 * Creates the reference-counted objects that make up a page image and answers unusable input with
 * a null reference. Pixel bytes are not copied: the image holds the provider, the provider holds
 * the data object, and that object's deallocator runs when its last reference goes. Profile bytes
 * are copied instead, and Little CMS is used only to learn a profile's colour model.
 */
#include "platform/core_graphics.h"

#include <lcms2.h>

#include <cstring>
#include <limits>
#include <utility>

namespace pellora::apple {
namespace {

CGColorSpaceModel model_of(cmsColorSpaceSignature signature) noexcept {
  switch (signature) {
    case cmsSigRgbData:
      return kCGColorSpaceModelRGB;
    case cmsSigGrayData:
      return kCGColorSpaceModelMonochrome;
    case cmsSigCmykData:
      return kCGColorSpaceModelCMYK;
    case cmsSigLabData:
      return kCGColorSpaceModelLab;
    default:
      return kCGColorSpaceModelUnknown;
  }
}

}  // namespace

NSData::NSData(void* bytes, std::size_t length, Deallocator deallocator)
    : bytes_(bytes), length_(length), deallocator_(std::move(deallocator)) {}

NSData::~NSData() {
  // Without a deallocator the bytes stay the responsibility of whoever supplied them.
  if (deallocator_) deallocator_(bytes_, length_);
}

Ref<NSData> NSData::initWithBytesNoCopy(void* bytes, std::size_t length, Deallocator deallocator) {
  return make_object<NSData>(bytes, length, std::move(deallocator));
}

CFData::CFData(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

Ref<CFData> CFDataCreate(std::nullptr_t, const std::uint8_t* bytes, std::size_t length) {
  // A null pointer with length 0 is valid and gives an empty object; with any other length the
  // copy would read through null.
  if (bytes == nullptr && length != 0) return {};
  return make_object<CFData>(std::span<const std::uint8_t>(bytes, length));
}

CGDataProvider::CGDataProvider(Ref<NSData> data) : data_(std::move(data)) {}

Ref<CGDataProvider> CGDataProviderCreateWithCFData(NSData* data) {
  if (data == nullptr || platform_faults().fail_data_provider) return {};
  return make_object<CGDataProvider>(Ref<NSData>::retain(data));
}

CGColorSpace::CGColorSpace(CGColorSpaceModel model, std::vector<std::uint8_t> icc_profile)
    : model_(model), icc_profile_(std::move(icc_profile)) {}

Ref<CGColorSpace> CGColorSpaceCreateWithICCData(CFData* icc) {
  if (icc == nullptr) return {};
  const std::span<const std::uint8_t> profile = icc->bytes();
  // Little CMS takes a 32-bit length, so a larger size would be truncated by the cast below and
  // only part of the profile would be opened.
  if (profile.empty() || profile.size() > std::numeric_limits<cmsUInt32Number>::max()) return {};
  cmsHPROFILE opened =
      cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (opened == nullptr) return {};
  // Read while the profile is still open. An unlisted colour space still produces an object, with
  // the unknown model, so a non-null result does not by itself mean RGB.
  const CGColorSpaceModel model = model_of(cmsGetColorSpace(opened));
  cmsCloseProfile(opened);
  return make_object<CGColorSpace>(model,
                                   std::vector<std::uint8_t>(profile.begin(), profile.end()));
}

// Null maps to the unknown model, so a failed creation can be queried without a separate check.
CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpace* space) noexcept {
  return space == nullptr ? kCGColorSpaceModelUnknown : space->model();
}

Ref<CGColorSpace> CGColorSpaceCreateWithName(const char* name) {
  if (name == nullptr || std::strcmp(name, kCGColorSpaceSRGB) != 0) return {};
  if (platform_faults().fail_srgb_color_space) return {};
  return make_object<CGColorSpace>(kCGColorSpaceModelRGB, std::vector<std::uint8_t>{});
}

CGImage::CGImage(std::size_t width, std::size_t height, Ref<CGDataProvider> provider,
                 Ref<CGColorSpace> space)
    : width_(width), height_(height), provider_(std::move(provider)), space_(std::move(space)) {}

Ref<CGImage> CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                           std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpace* space,
                           std::uint32_t bitmapInfo, CGDataProvider* provider, const double* decode,
                           bool shouldInterpolate, CGColorRenderingIntent intent) {
  if (platform_faults().fail_image) return {};
  if (width == 0 || height == 0) return {};
  // Each division guards the multiplication after it. A wrapped product could equal the size of a
  // small buffer and admit an image larger than its bytes. For width 3 and height 2, row_bytes is
  // 12 and the provider must hold exactly 24 bytes.
  if (width > std::numeric_limits<std::size_t>::max() / 4) return {};
  const std::size_t row_bytes = width * 4;
  if (height > std::numeric_limits<std::size_t>::max() / row_bytes) return {};
  if (bitsPerComponent != 8 || bitsPerPixel != 32 || bytesPerRow != row_bytes) return {};
  if (bitmapInfo != kCGImageAlphaLast || decode != nullptr || shouldInterpolate ||
      intent != kCGRenderingIntentDefault) {
    return {};
  }
  if (space == nullptr || provider == nullptr) return {};
  if (provider->bytes().size() != row_bytes * height) return {};
  return make_object<CGImage>(width, height, Ref<CGDataProvider>::retain(provider),
                              Ref<CGColorSpace>::retain(space));
}

PlatformFaults& platform_faults() noexcept {
  // One record serves the whole process, so a flag that is set affects later creations until it is
  // cleared.
  static PlatformFaults faults;
  return faults;
}

}  // namespace pellora::apple
