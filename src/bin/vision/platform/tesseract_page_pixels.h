// The page as the Tesseract engine hands it to the recognizer: 8-bit RGBA,
// every pixel opaque, transparent parts laid over white.
//
// Colour rather than grey: the recognizer binarizes each colour channel on
// its own, which keeps coloured text whose brightness is close to the
// paper's (light orange print, red on green) that a grey page loses. Grey
// reads some other colour pages better (text under a yellow highlighter)
// and saves about a tenth of the time, but it changes what is read, so the
// recognizer gets the colours.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "bin/vision/platform/core_graphics.h"

namespace pellora::apple {

// The largest width or height the recognizer accepts: it keeps coordinates
// in signed 16-bit integers and refuses anything bigger.
inline constexpr std::size_t kTesseractMaxSide = 32767;

class TesseractPagePixels {
 public:
  TesseractPagePixels(int width, int height, std::span<const std::uint8_t> opaque_source,
                      std::vector<std::uint8_t> composited)
      : width_(width),
        height_(height),
        source_(opaque_source),
        composited_(std::move(composited)) {}

  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }
  [[nodiscard]] int bytes_per_line() const noexcept { return width_ * 4; }
  // width x height x 4 bytes, R, G, B, A = 255, rows packed, top row first.
  // The image's own bytes when they are all opaque already (valid while the
  // image lives), else a composited copy owned here.
  [[nodiscard]] std::span<const std::uint8_t> rgba() const noexcept {
    return composited_.empty() ? source_ : std::span<const std::uint8_t>(composited_);
  }

 private:
  int width_;
  int height_;
  std::span<const std::uint8_t> source_;
  std::vector<std::uint8_t> composited_;
};

// The pixels of image (straight alpha) for the recognizer. Every pixel that
// is not opaque is composited over white (c·a + 255·(255 − a), divided by
// 255 and rounded) and made opaque; an image without such pixels is not
// copied. Fails, allocating nothing, when the image is empty, wider or
// taller than kTesseractMaxSide, or its pixel buffer is shorter than width
// x height x 4 bytes.
[[nodiscard]] std::expected<TesseractPagePixels, std::string> tesseract_page_pixels(
    const CGImage& image);

}  // namespace pellora::apple
