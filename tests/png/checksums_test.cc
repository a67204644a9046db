// Files whose checksums fail, or whose image data ends early or goes on
// damaged past the last row, small and large: each is refused at the stage
// that reads the damaged part, and its undamaged twin decodes to the
// image's pixels. The decoder reads the image data only up to the last row
// (and a large image's in pieces of a few kilobytes), so damage at the end
// of the image data is what these are about.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/platform_leak_check.h"
#include "support/png_builder.h"
#include "support/raster_results.h"

namespace pellora::vision {
namespace {

using testing::error_of;
using testing::pixels_of;
using testing::PngBuilder;
using testing::PngColor;
using Bytes = std::vector<std::uint8_t>;

class ChecksumsTest : public testing::PlatformLeakCheck {};

// An 8-bit RGB image of noise, its filtered scanlines written here so that
// the pixels it must decode to are known without the decoder.
struct NoiseImage {
  NoiseImage(std::uint32_t width, std::uint32_t height, std::size_t chunk_bytes)
      : width(width), height(height), chunk_bytes(chunk_bytes) {
    std::uint32_t state = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
      scanlines.push_back('\0');  // filter type None
      for (std::uint32_t x = 0; x < width; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
          state = state * 1103515245u + 12345u;
          const auto sample = static_cast<std::uint8_t>(state >> 23);
          scanlines.push_back(static_cast<char>(sample));
          pixels.push_back(sample);
        }
        pixels.push_back(255);
      }
    }
    stream = testing::zlib_compress(scanlines);
  }

  // The file around this image data, in IDAT chunks of chunk_bytes.
  [[nodiscard]] std::string file(std::string image_data) const {
    return PngBuilder(width, height, 8, PngColor::rgb)
        .image_data(std::move(image_data))
        .idat_size(chunk_bytes)
        .build();
  }

  std::uint32_t width;
  std::uint32_t height;
  std::size_t chunk_bytes;
  std::string scanlines;
  std::string stream;
  Bytes pixels;
};

// Offsets of the file's IDAT chunks.
std::vector<std::size_t> image_data_chunks(const std::string& png) {
  std::vector<std::size_t> offsets;
  for (std::size_t at : testing::png_chunk_offsets(png)) {
    if (png.compare(at + 4, 4, "IDAT") == 0) offsets.push_back(at);
  }
  return offsets;
}

std::string with_crc_flipped(std::string png, std::size_t chunk) {
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[chunk + i]);
  png[chunk + 8 + length] = static_cast<char>(png[chunk + 8 + length] ^ 1);
  return png;
}

std::string with_last_byte_flipped(std::string bytes) {
  bytes.back() = static_cast<char>(bytes.back() ^ 1);
  return bytes;
}

// A damaged file and its undamaged twin.
struct Pair {
  std::string damaged;
  std::string twin;
};

// The image with its stream going on past the last row with up to 100,000
// bytes of noise, which deflate cannot shrink, and the same with damage
// done to the stream, given where that noise starts in it.
Pair with_tail(const NoiseImage& image,
               const std::function<void(std::string& stream, std::size_t tail)>& damage) {
  std::size_t tail = 0;
  const std::string stream = testing::zlib_compress_with_tail(
      image.scanlines, image.scanlines.substr(0, 100'000), &tail);
  std::string damaged = stream;
  damage(damaged, tail);
  return Pair{image.file(damaged), image.file(stream)};
}

TEST_F(ChecksumsTest, DamagedImageDataIsRefusedWhateverTheImageSize) {
  const std::string crc = "decode PNG: invalid chunk checksum";
  const std::string stream_error = "decode PNG: IDAT stream error";
  const std::string too_short = "decode PNG: IDAT stream too short";
  const std::string end_of_file = "decode PNG: end of stream";

  struct Damage {
    const char* name;
    std::function<Pair(const NoiseImage&)> make;
    const std::string& error;
  };
  const Damage damages[] = {
      {"bad CRC on the first IDAT chunk",
       [](const NoiseImage& image) {
         const std::string png = image.file(image.stream);
         return Pair{with_crc_flipped(png, image_data_chunks(png).front()), png};
       },
       crc},
      {"bad CRC on the last IDAT chunk, which ends the stream",
       [](const NoiseImage& image) {
         const std::string png = image.file(image.stream);
         return Pair{with_crc_flipped(png, image_data_chunks(png).back()), png};
       },
       crc},
      {"bad CRC on an empty IDAT chunk after the stream",
       [](const NoiseImage& image) {
         const std::string png = image.file(image.stream);
         const std::size_t end = testing::png_find_chunk(png, "IEND");
         const std::string twin =
             png.substr(0, end) + testing::png_chunk("IDAT", "") + png.substr(end);
         return Pair{with_crc_flipped(twin, end), twin};
       },
       crc},
      {"last byte of the stream's checksum wrong",
       [](const NoiseImage& image) {
         return Pair{image.file(with_last_byte_flipped(image.stream)), image.file(image.stream)};
       },
       stream_error},
      {"last byte of the stream's checksum wrong, alone in the last IDAT chunk",
       [](const NoiseImage& image) {
         const auto file = [&](std::string stream) {
           return PngBuilder(image.width, image.height, 8, PngColor::rgb)
               .image_data(std::move(stream))
               .idat_size(image.stream.size() - 1)
               .build();
         };
         return Pair{file(with_last_byte_flipped(image.stream)), file(image.stream)};
       },
       stream_error},
      {"stream cut before its checksum",
       [](const NoiseImage& image) {
         return Pair{image.file(image.stream.substr(0, image.stream.size() - 4)),
                     image.file(image.stream)};
       },
       too_short},
      {"stream cut halfway through the rows",
       [](const NoiseImage& image) {
         return Pair{image.file(image.stream.substr(0, image.stream.size() / 2)),
                     image.file(image.stream)};
       },
       too_short},
      {"file cut in the CRC of the last IDAT chunk",
       [](const NoiseImage& image) {
         const std::string png = image.file(image.stream);
         return Pair{png.substr(0, testing::png_find_chunk(png, "IEND") - 2), png};
       },
       end_of_file},
      {"data past the last row that is no deflate data",
       [](const NoiseImage& image) {
         // A final block of the reserved type.
         return with_tail(image, [](std::string& stream, std::size_t tail) {
           stream[tail] = '\xff';
         });
       },
       stream_error},
      {"data past the last row damaged halfway",
       [](const NoiseImage& image) {
         return with_tail(image, [](std::string& stream, std::size_t tail) {
           stream[(tail + stream.size()) / 2] ^= 1;
         });
       },
       stream_error},
  };

  // A few hundred bytes in chunks of 100, and about 4.8 MB in chunks of a
  // mebibyte: the decoder reads that in many pieces.
  const NoiseImage images[] = {NoiseImage(7, 13, 100), NoiseImage(1600, 1000, 1 << 20)};
  ASSERT_GT(images[1].stream.size(), 4u << 20);
  for (const NoiseImage& image : images) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(::testing::Message() << damage.name << ", " << image.width << "x"
                                        << image.height);
      const Pair pair = damage.make(image);
      EXPECT_EQ(error_of(pair.damaged), damage.error);
      EXPECT_TRUE(pixels_of(pair.twin) == image.pixels);
    }
  }
}

// The first file of this kind that showed the gap: a 1-bit image in one
// IDAT chunk with a wrong CRC, which ends the stream.
TEST_F(ChecksumsTest, AOneBitImageInOneChunkWithABadCRCIsRefused) {
  std::vector<std::uint16_t> samples(32 * 32);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 32 + i % 32) / 4 % 2;
  const std::string png = PngBuilder(32, 32, 1, PngColor::grey).samples(samples).build();
  ASSERT_EQ(image_data_chunks(png).size(), 1u);
  EXPECT_EQ(error_of(testing::png_with_bad_crc(png, "IDAT")), "decode PNG: invalid chunk checksum");
  const Bytes pixels = pixels_of(png);
  ASSERT_EQ(pixels.size(), 32u * 32 * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(pixels[i * 4], samples[i] * 255) << i;
  }
}

}  // namespace
}  // namespace pellora::vision
