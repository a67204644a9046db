/*
 * Assembles PNG files as strings of bytes, sound or deliberately damaged. PngBuilder's setters
 * collect chunks and pixel settings and return the builder; only build puts the file together:
 * signature and IHDR, sorted early chunks, image data, late chunks and IEND, with png_chunk
 * framing each chunk. Pixels go from sample through the scanline packer into Deflater, one row at
 * a time. Other functions stand apart from the builder: some walk the chunk lengths of a finished
 * file to find or spoil a chunk, and one writes a zlib stream bit by bit without zlib's
 * compressor.
 */
#include "support/png_builder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pellora::testing {
namespace {

// Most significant byte first, the order PNG and the zlib trailer use: 258 becomes 00 00 01 02.
// Each cast keeps just the low eight bits of the shifted value.
void append_u32(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

std::string ihdr_payload(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                         PngColor color, bool interlaced) {
  std::string data;
  append_u32(data, width);
  append_u32(data, height);
  data.push_back(static_cast<char>(bit_depth));
  // The enumerators carry PNG's own colour type codes, so the value is written as it is.
  data.push_back(static_cast<char>(color));
  data.push_back(0);  // compression
  data.push_back(0);  // filter method
  data.push_back(static_cast<char>(interlaced ? 1 : 0));
  return data;
}

// Deflates data handed over piece by piece, so that a huge image never has
// to exist uncompressed.
class Deflater {
 public:
  Deflater() {
    if (deflateInit(&stream_, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  }
  // A copy would share one zlib state, and both destructors would then end it.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() { deflateEnd(&stream_); }

  void add(std::string_view bytes) { run(bytes, Z_NO_FLUSH); }
  // Ends what was added on a byte boundary; returns the stream's length.
  std::size_t flush() {
    // A full flush also makes the compressor forget earlier input, so what follows never refers
    // back to bytes before this point.
    run({}, Z_FULL_FLUSH);
    return out_.size();
  }
  std::string finish() {
    run({}, Z_FINISH);
    // This moves the output away, so the object is spent after finish.
    return std::move(out_);
  }

 private:
  // Feeds the input to deflate and empties its output in pieces of 65536 bytes. A completely
  // filled buffer means more may be waiting, so 100000 bytes of output take two turns, 65536 and
  // then 34464. With Z_FINISH the loop also goes on until zlib reports the end of the stream.
  void run(std::string_view bytes, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    unsigned char buffer[1 << 16];
    int status;
    do {
      stream_.next_out = buffer;
      stream_.avail_out = sizeof buffer;
      status = deflate(&stream_, flush);
      // Z_BUF_ERROR is let through: it only says that no progress was possible, as when the
      // previous turn filled the buffer exactly and nothing was left.
      if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate");
      out_.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream_.avail_out);
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }

  // The zeroed struct matters, since deflateInit reads the allocator fields and null there selects
  // zlib's defaults.
  z_stream stream_{};
  std::string out_;
};

// The seven Adam7 passes: the first pixel of each pass and the steps to the next. The second pass,
// for example, starts at x 4, y 0 and steps by 8, so it takes (4, 0), (12, 0), (4, 8) and so on.
// Together the passes visit each pixel exactly once.
constexpr std::uint32_t kPassXStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kPassYStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kPassXStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t kPassYStep[7] = {8, 8, 8, 4, 4, 2, 2};

}  // namespace

std::size_t png_channels(PngColor color) {
  switch (color) {
    case PngColor::grey:
    case PngColor::palette:
      return 1;
    case PngColor::grey_alpha:
      return 2;
    case PngColor::rgb:
      return 3;
    case PngColor::rgba:
      return 4;
  }
  // Reached only by a value that is none of the enumerators, which a cast can produce.
  return 1;
}

std::string png_chunk(std::string_view type, std::string_view data) {
  std::string out;
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  out.append(type);
  out.append(data);
  // The checksum covers the type and the data but not the length field, so the type goes in first.
  // With empty data, as in IEND, the loop below does nothing and the type alone is summed.
  uLong crc = crc32(0, nullptr, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  // crc32 takes uInt lengths; feed large payloads in pieces.
  for (std::size_t at = 0; at < data.size(); at += 1 << 30) {
    const std::size_t piece = std::min<std::size_t>(data.size() - at, 1 << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(piece));
  }
  append_u32(out, static_cast<std::uint32_t>(crc));
  return out;
}

std::string zlib_compress(std::string_view bytes) {
  Deflater deflater;
  deflater.add(bytes);
  return deflater.finish();
}

std::string zlib_compress_with_tail(std::string_view head, std::string_view tail,
                                    std::size_t* tail_offset) {
  Deflater deflater;
  deflater.add(head);
  *tail_offset = deflater.flush();
  deflater.add(tail);
  return deflater.finish();
}

namespace {

// Bits packed least significant first, as deflate wants them.
class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      // A new byte starts as zeros, so only set bits need writing, and align has nothing to fill
      // in.
      if (used_ == 0) out_.push_back('\0');
      if ((value >> i) & 1) out_.back() = static_cast<char>(out_.back() | (1 << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  [[nodiscard]] bool aligned() const { return used_ == 0; }
  // Pads with zero bits to a byte boundary.
  void align() { used_ = 0; }
  // Whole bytes may be appended here only while aligned() holds; otherwise later bits would land
  // in the wrong byte.
  std::string& bytes() { return out_; }

 private:
  std::string out_;
  int used_ = 0;
};

}  // namespace

std::string zlib_zero_bomb(std::uint64_t count) {
  if (count == 0) throw std::invalid_argument("a zero bomb needs at least one byte");
  constexpr std::uint64_t kMatch = 258;
  // The stored block takes the remainder, so that whole matches cover the rest. A count of 1000
  // gives 1 + 999 % 258 = 226 stored zeros and (1000 - 226) / 258 = 3 matches; a count of 258
  // gives 258 and none. The result is never 0, because the first match needs a byte to copy.
  const std::uint64_t literal = 1 + (count - 1) % kMatch;  // 1 to 258
  std::uint64_t matches = (count - literal) / kMatch;

  BitWriter bits;
  // zlib header: deflate, 32 KiB window, no dictionary.
  bits.put(0x78, 8);
  bits.put(0x01, 8);
  // A stored block of `literal` zeros gives the matches something to copy.
  bits.put(0, 1);  // not final
  bits.put(0, 2);  // stored
  // The length of a stored block starts on a byte boundary, after the three header bits.
  bits.align();
  bits.put(static_cast<std::uint32_t>(literal), 16);
  // The length is repeated with its bits inverted, which inflate checks; put keeps the low 16
  // bits. For 226 the pair is 0x00E2 and 0xFF1D.
  bits.put(static_cast<std::uint32_t>(~literal), 16);
  bits.bytes().append(literal, '\0');
  // The final block, with its own codes: end of block and length 258 one
  // bit each, distance 1 one bit, so each match costs two bits.
  bits.put(1, 1);   // final
  bits.put(2, 2);   // dynamic codes
  // These three fields hold the count less its minimum of 257, 1 and 4: 29 + 257 = 286, 0 + 1 = 1
  // and 14 + 4 = 18.
  bits.put(29, 5);  // 286 literal/length codes
  bits.put(0, 5);   // 1 distance code
  bits.put(14, 4);  // 18 code length codes, in the order 16 17 18 0 8 7 9 6
                    // 10 5 11 4 12 3 13 2 14 1
  for (int i = 0; i < 18; ++i) bits.put(i == 2 || i == 17 ? 1 : 0, 3);
  // Code lengths with that code: symbol 1 is "0", symbol 18 (a run of 11
  // to 138 zero lengths, 7 extra bits) is "1".
  const auto zeros = [&](std::uint32_t run) {
    // The extra bits hold the run less 11, so 138 is written as 127 and 28 as 17.
    bits.put(1, 1);
    bits.put(run - 11, 7);
  };
  // One run reaches 138 at most, so the 256 literals need two: 138 + 118.
  zeros(138);
  zeros(118);      // no literals 0 to 255
  bits.put(0, 1);  // code length 1 for end of block (256)
  zeros(28);       // no lengths 257 to 284
  bits.put(0, 1);  // code length 1 for length 258 (285)
  bits.put(0, 1);  // code length 1 for distance 1
  // Codes in symbol order: end of block "0", length 258 "1", distance 1 "0".
  for (; matches > 0 && !bits.aligned(); --matches) bits.put(0b01, 2);
  // If matches remain, the loop above has reached a byte boundary, so whole bytes can be appended.
  // The block has taken 98 bits by the first match, so three matches of two bits complete the byte
  // at 104.
  bits.bytes().append(matches / 4, '\x55');  // four matches a byte
  for (matches %= 4; matches > 0; --matches) bits.put(0b01, 2);
  bits.put(0, 1);  // end of block
  // The unused bits of the last byte are already zero, and the checksum begins with the next byte.
  std::string stream = std::move(bits.bytes());
  // Adler-32 of zeros: the sum of bytes stays 1, the sum of sums grows by 1.
  append_u32(stream, static_cast<std::uint32_t>(count % 65521) << 16 | 1);
  return stream;
}

std::string png_signature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

std::string png_header_only(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                            PngColor color, bool interlaced) {
  return png_signature() +
         png_chunk("IHDR", ihdr_payload(width, height, bit_depth, color, interlaced));
}

// Walks from chunk to chunk, starting behind the eight signature bytes. Only the length and type
// have to be present, so a chunk whose data is cut off is still found, unlike in
// png_chunk_offsets.
std::size_t png_find_chunk(std::string_view png, std::string_view type) {
  std::size_t at = 8;
  while (at + 8 <= png.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(png[at + i]); };
    const std::size_t length =
        (std::size_t{byte(0)} << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    if (png.substr(at + 4, 4) == type) return at;
    // The 12 bytes are length, type and CRC, four each. IHDR at 8 with 13 bytes of data puts the
    // next chunk at 33.
    at += 12 + length;
  }
  return std::string_view::npos;
}

std::vector<std::size_t> png_chunk_offsets(std::string_view png) {
  std::vector<std::size_t> offsets;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(png[at + i]); };
    const std::size_t length =
        (std::size_t{byte(0)} << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    // The loop condition guarantees that this subtraction cannot wrap; a chunk reaching past the
    // end stops the walk.
    if (png.size() - at - 12 < length) break;
    offsets.push_back(at);
    at += 12 + length;
  }
  return offsets;
}

std::string png_with_bad_crc(std::string png, std::string_view type) {
  const std::size_t at = png_find_chunk(png, type);
  if (at == std::string::npos) throw std::invalid_argument("no such chunk");
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(png[at + i]); };
  const std::size_t length =
      (std::size_t{byte(0)} << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
  // Changes the first CRC byte, which follows the data; XOR with a nonzero value always alters it.
  // The chunk must be complete in png.
  png[at + 8 + length] = static_cast<char>(png[at + 8 + length] ^ 0x5a);
  return png;
}

PngBuilder::PngBuilder(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                       PngColor color)
    : width_(width), height_(height), bit_depth_(bit_depth), color_(color) {}

PngBuilder& PngBuilder::samples(std::vector<std::uint16_t> samples) {
  // Widening width_ first keeps the product from wrapping at 32 bits.
  if (samples.size() != std::size_t{width_} * height_ * png_channels(color_)) {
    throw std::invalid_argument("sample count does not match the image");
  }
  samples_ = std::move(samples);
  return *this;
}

PngBuilder& PngBuilder::solid(std::vector<std::uint16_t> pixel) {
  if (pixel.size() != png_channels(color_)) throw std::invalid_argument("pixel size");
  solid_ = std::move(pixel);
  return *this;
}

PngBuilder& PngBuilder::interlaced() {
  interlaced_ = true;
  return *this;
}

PngBuilder& PngBuilder::palette(std::vector<std::array<std::uint8_t, 3>> entries) {
  std::string data;
  for (const auto& entry : entries) {
    for (std::uint8_t value : entry) data.push_back(static_cast<char>(value));
  }
  // Stored like any other chunk; build finds it by its type, so it may be set before or after the
  // other chunks.
  return chunk("PLTE", std::move(data));
}

PngBuilder& PngBuilder::transparency(std::string payload) {
  return chunk("tRNS", std::move(payload));
}

std::string png_phys_data(std::uint32_t across, std::uint32_t down, std::uint8_t unit) {
  std::string data;
  for (const std::uint32_t value : {across, down}) {
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<char>(value >> shift));
  }
  data.push_back(static_cast<char>(unit));
  return data;
}

PngBuilder& PngBuilder::icc_profile(std::string_view profile, std::string_view name) {
  std::string data(name);
  data.push_back('\0');
  data.push_back('\0');  // deflate
  data += zlib_compress(profile);
  return chunk("iCCP", std::move(data));
}

PngBuilder& PngBuilder::text(std::string_view keyword, std::string_view text) {
  std::string data(keyword);
  data.push_back('\0');
  data.append(text);
  return chunk("tEXt", std::move(data));
}

PngBuilder& PngBuilder::compressed_text(std::string_view keyword, std::string_view text) {
  std::string data(keyword);
  data.push_back('\0');
  data.push_back('\0');
  data += zlib_compress(text);
  return chunk("zTXt", std::move(data));
}

PngBuilder& PngBuilder::international_text(std::string_view keyword, std::string_view text,
                                           bool compressed) {
  std::string data(keyword);
  data.push_back('\0');
  // The compression flag comes before the method byte, which is written even when the text is
  // plain.
  data.push_back(compressed ? '\1' : '\0');
  data.push_back('\0');  // method
  data.push_back('\0');  // empty language tag
  data.push_back('\0');  // empty translated keyword
  data += compressed ? zlib_compress(text) : std::string(text);
  return chunk("iTXt", std::move(data));
}

PngBuilder& PngBuilder::chunk(std::string type, std::string data, bool after_image_data) {
  (after_image_data ? after_image_ : before_image_).push_back({std::move(type), std::move(data)});
  return *this;
}

PngBuilder& PngBuilder::idat_size(std::size_t bytes) {
  // At least 1, because build advances by this amount and would never finish with 0.
  idat_size_ = std::max<std::size_t>(bytes, 1);
  return *this;
}

PngBuilder& PngBuilder::image_data(std::string zlib_stream) {
  image_data_override_ = std::move(zlib_stream);
  // A separate flag lets an empty stream count as a replacement; build then writes no IDAT chunk
  // at all.
  has_image_data_override_ = true;
  return *this;
}

PngBuilder& PngBuilder::without_end() {
  end_ = false;
  return *this;
}

std::uint16_t PngBuilder::sample(std::uint32_t x, std::uint32_t y, std::size_t channel) const {
  const std::size_t channels = png_channels(color_);
  // Full samples win over a solid pixel when both are set.
  if (!samples_.empty()) return samples_[(std::size_t{y} * width_ + x) * channels + channel];
  if (!solid_.empty()) return solid_[channel];
  return 0;
}

std::string PngBuilder::compressed_scanlines() const {
  const std::size_t channels = png_channels(color_);
  Deflater deflater;
  std::string scanline;
  // Packs one row, or one pass's share of a row, and hands it to the deflater, so just a single
  // uncompressed scanline is held at a time.
  const auto emit = [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step) {
    scanline.assign(1, '\0');  // filter type None
    unsigned bits = 0;
    unsigned accumulator = 0;
    for (std::uint32_t x = x0; x < width_; x += step) {
      for (std::size_t c = 0; c < channels; ++c) {
        const std::uint16_t value = sample(x, y, c);
        if (bit_depth_ == 16) {
          scanline.push_back(static_cast<char>(value >> 8));
          scanline.push_back(static_cast<char>(value));
        } else if (bit_depth_ == 8) {
          scanline.push_back(static_cast<char>(value));
        } else {
          // Small samples fill a byte from its high end: at depth 2 the values 1, 2, 3, 0 give 01
          // 10 11 00, or 0x6C. Depths 1, 2 and 4 divide 8, so bits meets 8 exactly.
          accumulator = (accumulator << bit_depth_) | (value & ((1u << bit_depth_) - 1));
          bits += bit_depth_;
          if (bits == 8) {
            scanline.push_back(static_cast<char>(accumulator));
            accumulator = 0;
            bits = 0;
          }
        }
      }
    }
    // A partly filled last byte is shifted up so its padding sits in the low bits: three one-bit
    // samples 1, 0, 1 become 0xA0. Each scanline starts on a fresh byte.
    if (bits != 0) scanline.push_back(static_cast<char>(accumulator << (8 - bits)));
    deflater.add(scanline);
  };
  if (!interlaced_) {
    for (std::uint32_t y = 0; y < height_; ++y) emit(y, 0, 1);
  } else {
    // In a 3 x 3 image the second and third passes are skipped, as they start at x 4 and y 4.
    for (int pass = 0; pass < 7; ++pass) {
      // A pass without pixels has no scanlines at all.
      if (kPassXStart[pass] >= width_ || kPassYStart[pass] >= height_) continue;
      for (std::uint32_t y = kPassYStart[pass]; y < height_; y += kPassYStep[pass]) {
        emit(y, kPassXStart[pass], kPassXStep[pass]);
      }
    }
  }
  return deflater.finish();
}

std::string PngBuilder::build() const {
  std::string png = png_header_only(width_, height_, bit_depth_, color_, interlaced_);
  // The standard wants iCCP and text ahead of PLTE, and tRNS after it.
  for (const char* pass : {"early", "PLTE", "tRNS"}) {
    // Going through the whole list once for each group sorts the chunks while keeping the order of
    // calls within a group.
    for (const Chunk& chunk : before_image_) {
      const bool is_plte = chunk.type == "PLTE";
      const bool is_trns = chunk.type == "tRNS";
      const std::string_view want(pass);
      if ((want == "PLTE" && is_plte) || (want == "tRNS" && is_trns) ||
          (want == "early" && !is_plte && !is_trns)) {
        png += png_chunk(chunk.type, chunk.data);
      }
    }
  }
  // A replacement stream is used as it stands, and the samples are then not compressed at all.
  const std::string stream =
      has_image_data_override_ ? image_data_override_ : compressed_scanlines();
  for (std::size_t at = 0; at < stream.size(); at += idat_size_) {
    png += png_chunk("IDAT", std::string_view(stream).substr(at, idat_size_));
  }
  // Chunks after the image data keep the order of the calls, whatever their type.
  for (const Chunk& chunk : after_image_) png += png_chunk(chunk.type, chunk.data);
  if (end_) png += png_chunk("IEND", "");
  return png;
}

}  // namespace pellora::testing
