// The page as the Tesseract engine hands it to the recognizer: every pixel
// opaque, transparent parts laid over white; 8-bit grey when every pixel is
// grey, else 8-bit RGBA.
//
// Colour rather than grey: the recognizer binarizes each colour channel on
// its own, which keeps coloured text whose brightness is close to the
// paper's (light orange print, red on green) that a grey page loses. Grey
// reads some other colour pages better (text under a yellow highlighter)
// and saves a tenth to a fifth of the time on colour scans, but it changes
// what is read, so the recognizer gets the colours. A page whose every
// pixel is grey carries nothing in colour that its grey values lack, and
// the recognizer reads its one-byte form exactly as the RGBA one (same
// lines, boxes and confidences) in about a tenth less time, so such a page
// goes over as grey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/leptonica/leptonica.h"
#include "platform/core_graphics.h"

namespace pellora::apple {

// The largest width or height the recognizer accepts: it keeps coordinates
// in signed 16-bit integers and refuses anything bigger.
inline constexpr std::size_t kTesseractMaxSide = 32767;

class TesseractPagePixels {
 public:
  TesseractPagePixels(int width, int height, int bytes_per_pixel,
                      std::span<const std::uint8_t> borrowed, std::vector<std::uint8_t> owned)
      : width_(width),
        height_(height),
        bytes_per_pixel_(bytes_per_pixel),
        borrowed_(borrowed),
        owned_(std::move(owned)) {}

  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }
  // 1 for grey, 4 for RGBA.
  [[nodiscard]] int bytes_per_pixel() const noexcept { return bytes_per_pixel_; }
  [[nodiscard]] int bytes_per_line() const noexcept { return width_ * bytes_per_pixel_; }
  // width x height x bytes_per_pixel() bytes, rows packed, top row first:
  // grey values, or R, G, B, A = 255. The image's own bytes when they are
  // RGBA, all opaque already (valid while the image lives), else a copy
  // owned here.
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept {
    return owned_.empty() ? borrowed_ : std::span<const std::uint8_t>(owned_);
  }

 private:
  int width_;
  int height_;
  int bytes_per_pixel_;
  std::span<const std::uint8_t> borrowed_;
  std::vector<std::uint8_t> owned_;
};

// The pixels of image (straight alpha) for the recognizer. Every pixel that
// is not opaque is first composited over white (c·a + 255·(255 − a),
// divided by 255 and rounded) and made opaque. When then every pixel has
// R = G = B, the result is that one value per pixel; otherwise it is RGBA,
// and an opaque image is not copied. Fails, allocating nothing, when the
// image is empty, wider or taller than kTesseractMaxSide, or its pixel
// buffer is shorter than width x height x 4 bytes.
[[nodiscard]] std::expected<TesseractPagePixels, std::string> tesseract_page_pixels(
    const CGImage& image);

// The pixels as a Leptonica image: 8 bits a pixel for grey, else 32 bits
// a pixel with three samples (red, green, blue). Null only when Leptonica
// cannot allocate it.
[[nodiscard]] PixHandle page_pix(const TesseractPagePixels& pixels);

}  // namespace pellora::apple
