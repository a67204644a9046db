/*
 * Wraps decoded pixels in a CGImage without copying them: the raster's buffer passes to an NSData,
 * which backs the data provider the image reads from. The colour space comes from the ICC profile
 * if it is usable, and is sRGB otherwise.
 */
#include "png/make_image.h"

#include <utility>

namespace pellora::vision {

std::expected<apple::Ref<apple::CGImage>, std::string> make_image(
    Raster raster, std::optional<std::span<const std::uint8_t>> icc_profile) {
  using namespace apple;

  const std::size_t byte_count = raster.byte_count();
  // From here the data object owns the buffer; its deallocator uses delete[] to match the array
  // the raster released, so the early returns below free it too.
  Ref<NSData> data = NSData::initWithBytesNoCopy(
      raster.pixels.release(), byte_count,
      [](void* bytes, std::size_t) { delete[] static_cast<std::uint8_t*>(bytes); });

  Ref<CGDataProvider> provider = CGDataProviderCreateWithCFData(data.get());
  if (!provider) return std::unexpected(std::string("create CGDataProvider"));

  Ref<CGColorSpace> space;
  // A profile over the size limit is ignored, not reported as an error.
  if (icc_profile.has_value() && icc_profile->size() <= kIccProfileLimitBytes) {
    Ref<CFData> profile = CFDataCreate(nullptr, icc_profile->data(), icc_profile->size());
    Ref<CGColorSpace> from_profile = CGColorSpaceCreateWithICCData(profile.get());
    // The recognizer reads RGB samples; a profile of another model would
    // describe them wrongly, so it is dropped rather than trusted.
    if (CGColorSpaceGetModel(from_profile.get()) == kCGColorSpaceModelRGB) {
      space = std::move(from_profile);
    }
  }
  if (!space) {
    space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
    if (!space) return std::unexpected(std::string("create sRGB color space"));
  }

  // Four 8-bit samples per pixel, alpha last and not premultiplied, with no padding between rows:
  // a width of 100 gives 400 bytes per row.
  Ref<CGImage> image =
      CGImageCreate(raster.width, raster.height, 8, 32, std::size_t{raster.width} * 4, space.get(),
                    kCGImageAlphaLast, provider.get(), nullptr, false, kCGRenderingIntentDefault);
  if (!image) return std::unexpected(std::string("create CGImage"));
  return image;
}

}  // namespace pellora::vision
