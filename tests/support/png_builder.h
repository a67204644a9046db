// Builds PNG files byte by byte for decoder tests: any colour type and bit
// depth, palettes, transparency, embedded profiles, text chunks, Adam7
// interlacing, and the damaged forms (bad checksums, truncation, trailing
// bytes, replaced image data) that a hostile file can take.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellora::testing {

enum class PngColor : std::uint8_t {
  grey = 0,
  rgb = 2,
  palette = 3,
  grey_alpha = 4,
  rgba = 6,
};

// Samples per pixel of a colour type (a palette pixel is one index).
[[nodiscard]] std::size_t png_channels(PngColor color);

// One chunk as it appears in a file: length, type, data and its CRC.
[[nodiscard]] std::string png_chunk(std::string_view type, std::string_view data);
// The nine bytes of a pHYs chunk: pixels per unit across and down, then
// the unit (1: the metre; 0: none, an aspect ratio only).
[[nodiscard]] std::string png_phys_data(std::uint32_t across, std::uint32_t down,
                                        std::uint8_t unit = 1);
// A zlib stream of bytes at the best compression.
[[nodiscard]] std::string zlib_compress(std::string_view bytes);
// A zlib stream of head and then tail, flushed to a byte boundary between
// the two, so that the tail's deflate data starts at a byte of its own,
// whose offset goes to *tail_offset: damage from there touches the tail
// alone.
[[nodiscard]] std::string zlib_compress_with_tail(std::string_view head, std::string_view tail,
                                                  std::size_t* tail_offset);
// A zlib stream that inflates to count zero bytes (count at least 1) at
// deflate's best ratio, about 1,032 to 1: a stored block of up to 258
// zeros, then one block of matches that each repeat the last 258 bytes.
// Written directly rather than by compressing, so a stream for gigabytes
// takes only the time to write its few megabytes.
[[nodiscard]] std::string zlib_zero_bomb(std::uint64_t count);
// The eight signature bytes.
[[nodiscard]] std::string png_signature();
// Signature and IHDR only: enough for a decoder to read the header of an
// image of any declared size without any image data to back it.
[[nodiscard]] std::string png_header_only(std::uint32_t width, std::uint32_t height,
                                          std::uint8_t bit_depth, PngColor color,
                                          bool interlaced = false);

// Offset of the first chunk of this type in png (its length field), or npos.
[[nodiscard]] std::size_t png_find_chunk(std::string_view png, std::string_view type);
// Offsets of every chunk of png (their length fields) that lies wholly
// within it, in file order.
[[nodiscard]] std::vector<std::size_t> png_chunk_offsets(std::string_view png);
// png with the CRC of the first chunk of this type flipped.
[[nodiscard]] std::string png_with_bad_crc(std::string png, std::string_view type);

class PngBuilder {
 public:
  PngBuilder(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, PngColor color);

  // The image's samples, row by row, png_channels() per pixel (palette:
  // indices), each below 2^bit_depth. Without this every sample is 0.
  PngBuilder& samples(std::vector<std::uint16_t> samples);
  // Every pixel holds these png_channels() samples; cheap for huge images.
  PngBuilder& solid(std::vector<std::uint16_t> pixel);
  PngBuilder& interlaced();
  PngBuilder& palette(std::vector<std::array<std::uint8_t, 3>> entries);
  // The tRNS payload exactly as given.
  PngBuilder& transparency(std::string payload);
  // An iCCP chunk: name, NUL, method 0 and the profile deflated.
  PngBuilder& icc_profile(std::string_view profile, std::string_view name = "profile");
  // A tEXt, zTXt or iTXt chunk; compressed text is deflated.
  PngBuilder& text(std::string_view keyword, std::string_view text);
  PngBuilder& compressed_text(std::string_view keyword, std::string_view text);
  PngBuilder& international_text(std::string_view keyword, std::string_view text, bool compressed);
  // Any chunk with this payload, before the image data or after it.
  PngBuilder& chunk(std::string type, std::string data, bool after_image_data = false);
  // Splits the image data into IDAT chunks of at most this many bytes.
  PngBuilder& idat_size(std::size_t bytes);
  // Uses this zlib stream as the image data instead of the samples'.
  PngBuilder& image_data(std::string zlib_stream);
  // Leaves out the IEND chunk.
  PngBuilder& without_end();

  // The complete file.
  [[nodiscard]] std::string build() const;
  // The zlib stream of the filtered (and, if asked, interlaced) scanlines.
  [[nodiscard]] std::string compressed_scanlines() const;

 private:
  struct Chunk {
    std::string type;
    std::string data;
  };

  [[nodiscard]] std::uint16_t sample(std::uint32_t x, std::uint32_t y, std::size_t channel) const;

  std::uint32_t width_;
  std::uint32_t height_;
  std::uint8_t bit_depth_;
  PngColor color_;
  bool interlaced_ = false;
  bool end_ = true;
  std::vector<std::uint16_t> samples_;
  std::vector<std::uint16_t> solid_;
  std::vector<Chunk> before_image_;
  std::vector<Chunk> after_image_;
  std::string image_data_override_;
  bool has_image_data_override_ = false;
  std::size_t idat_size_ = 1 << 20;
};

}  // namespace pellora::testing
