/*
 * Turns a page image into opaque RGBA pixels for the recognizer. Size and buffer length are
 * checked first, then the alpha bytes are scanned; a fully opaque page is passed on as a view of
 * the image's own bytes, and any other is copied and blended over white in the copy.
 */
#include "bin/vision/platform/tesseract_page_pixels.h"

#include <string>

namespace pellora::apple {
namespace {

// The channel seen through alpha in front of white.
constexpr std::uint8_t over_white(std::uint32_t channel, std::uint32_t alpha) noexcept {
  // Adding 127 before the division rounds to nearest: channel 50 at alpha 100 gives (5000 + 39525
  // + 127) / 255 = 175, where plain division would give 174.
  return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

static_assert(over_white(0, 0) == 255 && over_white(0, 255) == 0 && over_white(200, 255) == 200);
static_assert(over_white(0, 128) == 127 && over_white(255, 17) == 255);

std::string size_text(std::size_t width, std::size_t height) {
  return "page image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

std::expected<TesseractPagePixels, std::string> tesseract_page_pixels(const CGImage& image) {
  const std::size_t width = image.width();
  const std::size_t height = image.height();
  if (width == 0 || height == 0) return std::unexpected(size_text(width, height) + " is empty");
  if (width > kTesseractMaxSide || height > kTesseractMaxSide) {
    return std::unexpected(size_text(width, height) + " is larger than the recognizer reads (" +
                           std::to_string(kTesseractMaxSide) + " pixels a side)");
  }
  const std::size_t bytes = width * height * 4;  // sides of at most 32767: no overflow
  // Must come before first(bytes), which requires the span to hold at least that many.
  if (image.rgba().size() < bytes) {
    return std::unexpected(size_text(width, height) + " holds only " +
                           std::to_string(image.rgba().size()) + " bytes");
  }
  const std::span<const std::uint8_t> source = image.rgba().first(bytes);
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);

  bool opaque = true;
  for (std::size_t alpha = 3; alpha < bytes && opaque; alpha += 4) opaque = source[alpha] == 255;
  if (opaque) return TesseractPagePixels(w, h, source, {});

  std::vector<std::uint8_t> composited(source.begin(), source.end());
  for (std::size_t pixel = 0; pixel < bytes; pixel += 4) {
    const std::uint32_t alpha = composited[pixel + 3];
    if (alpha == 255) continue;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      composited[pixel + channel] = over_white(composited[pixel + channel], alpha);
    }
    composited[pixel + 3] = 255;
  }
  // The copy is never empty here, since both sides are at least 1, so rgba() picks it over the
  // empty source.
  return TesseractPagePixels(w, h, {}, std::move(composited));
}

}  // namespace pellora::apple
