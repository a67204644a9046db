/*
 * Image objects chained by ownership: an image holds its provider and colour space, the provider
 * holds its data, and the data hands its bytes to the deallocator when destroyed.
 */
#include "bin/vision/platform/core_graphics.h"

// Placeholder definitions until the image objects land.
namespace pellora::apple {

CGImage::CGImage(std::size_t width, std::size_t height, Ref<CGDataProvider> provider,
                 Ref<CGColorSpace> space)
    : width_(width), height_(height), provider_(std::move(provider)), space_(std::move(space)) {}
CGDataProvider::CGDataProvider(Ref<NSData> data) : data_(std::move(data)) {}
NSData::NSData(void* bytes, std::size_t length, Deallocator deallocator)
    : bytes_(bytes), length_(length), deallocator_(std::move(deallocator)) {}
NSData::~NSData() {
  // Without a deallocator the bytes are left alone.
  if (deallocator_) deallocator_(bytes_, length_);
}

}  // namespace pellora::apple
