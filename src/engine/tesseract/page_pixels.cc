#include "engine/tesseract/page_pixels.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/tesseract/row_bands.h"
#include "system/cores.h"

namespace pellora::apple {
namespace {

// The channel seen through alpha in front of white.
constexpr std::uint8_t over_white(std::uint32_t channel, std::uint32_t alpha) noexcept {
  return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

static_assert(over_white(0, 0) == 255 && over_white(0, 255) == 0 && over_white(200, 255) == 200);
static_assert(over_white(0, 128) == 127 && over_white(255, 17) == 255);

// The loops below look at a row of pixels at a time with no branch inside,
// which the compiler turns into vector code, and stop after the first row
// that answers the question.

// Whether every pixel of the RGBA rows is opaque.
bool all_opaque(std::span<const std::uint8_t> rgba, std::size_t row_bytes) noexcept {
  for (std::size_t row = 0; row < rgba.size(); row += row_bytes) {
    const std::uint8_t* pixel = rgba.data() + row;
    unsigned alphas = 255;
    for (std::size_t at = 3; at < row_bytes; at += 4) alphas &= pixel[at];
    if (alphas != 255) return false;
  }
  return true;
}

// Copies the red of every pixel of the RGBA rows into grey (a quarter of
// their size), one byte a pixel, while every pixel has R = G = B; tells
// whether all had.
bool copy_if_grey(std::span<const std::uint8_t> rgba, std::size_t row_bytes,
                  std::span<std::uint8_t> grey) noexcept {
  const std::size_t width = row_bytes / 4;
  for (std::size_t row = 0, out = 0; row < rgba.size(); row += row_bytes, out += width) {
    const std::uint8_t* pixels = rgba.data() + row;
    std::uint8_t* values = grey.data() + out;
    unsigned differences = 0;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t* pixel = pixels + 4 * x;
      differences |= (pixel[0] ^ pixel[1]) | (pixel[0] ^ pixel[2]);
      values[x] = pixel[0];
    }
    if (differences != 0) return false;
  }
  return true;
}

// The rows first to end - 1 of an image whose rows are row_bytes long.
std::span<const std::uint8_t> rows_of(std::span<const std::uint8_t> image, std::size_t row_bytes,
                                      std::size_t first, std::size_t end) noexcept {
  return image.subspan(first * row_bytes, (end - first) * row_bytes);
}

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
  if (image.rgba().size() < bytes) {
    return std::unexpected(size_text(width, height) + " holds only " +
                           std::to_string(image.rgba().size()) + " bytes");
  }
  const std::span<const std::uint8_t> source = image.rgba().first(bytes);
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const int threads = system::page_threads();
  const std::size_t row_bytes = width * 4;

  std::atomic<bool> opaque = true;
  for_row_bands(height, threads, kMinBandRows, [&](std::size_t first, std::size_t end) {
    if (!all_opaque(rows_of(source, row_bytes, first, end), row_bytes)) opaque = false;
  });
  std::vector<std::uint8_t> composited;
  if (!opaque) {
    composited.assign(source.begin(), source.end());
    for (std::size_t pixel = 0; pixel < bytes; pixel += 4) {
      const std::uint32_t alpha = composited[pixel + 3];
      if (alpha == 255) continue;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        composited[pixel + channel] = over_white(composited[pixel + channel], alpha);
      }
      composited[pixel + 3] = 255;
    }
  }
  const std::span<const std::uint8_t> rgba =
      opaque ? source : std::span<const std::uint8_t>(composited);

  // A colour page shows itself in its first row, before the copy of the
  // whole page is allocated.
  std::vector<std::uint8_t> grey(width);
  if (!copy_if_grey(rgba.first(row_bytes), row_bytes, grey)) {
    return TesseractPagePixels(w, h, 4, source, std::move(composited));
  }
  grey.resize(width * height);
  std::atomic<bool> all_grey = true;
  for_row_bands(height - 1, threads, kMinBandRows, [&](std::size_t first, std::size_t end) {
    const std::span<std::uint8_t> values = std::span(grey).subspan((first + 1) * width);
    if (!copy_if_grey(rows_of(rgba, row_bytes, first + 1, end + 1), row_bytes, values)) {
      all_grey = false;
    }
  });
  if (!all_grey) return TesseractPagePixels(w, h, 4, source, std::move(composited));
  return TesseractPagePixels(w, h, 1, {}, std::move(grey));
}

PixHandle page_pix(const TesseractPagePixels& pixels) {
  const bool grey = pixels.bytes_per_pixel() == 1;
  PixHandle pix(pixCreateNoInit(pixels.width(), pixels.height(), grey ? 8 : 32));
  if (!pix) return pix;
  // Leptonica keeps each row in 32-bit words holding their bytes most
  // significant first; rows copied as bytes come out right after one swap
  // of every word. An RGBA pixel then reads as red, green, blue and alpha
  // from the top byte down, which is Leptonica's own order.
  l_uint32* const data = pixGetData(pix.get());
  const std::size_t words_per_row = static_cast<std::size_t>(pixGetWpl(pix.get()));
  const std::size_t row_bytes = static_cast<std::size_t>(pixels.bytes_per_line());
  const std::uint8_t* const bytes = pixels.bytes().data();
  for_row_bands(static_cast<std::size_t>(pixels.height()), system::page_threads(), kMinBandRows,
                [&](std::size_t first, std::size_t end) {
                  for (std::size_t y = first; y < end; ++y) {
                    l_uint32* row = data + y * words_per_row;
                    row[words_per_row - 1] = 0;  // the padding after a short row
                    std::memcpy(row, bytes + y * row_bytes, row_bytes);
                    if constexpr (std::endian::native == std::endian::little) {
                      for (std::size_t word = 0; word < words_per_row; ++word) {
                        row[word] = std::byteswap(row[word]);
                      }
                    }
                  }
                });
  if (!grey) pixSetSpp(pix.get(), 3);
  return pix;
}

}  // namespace pellora::apple
