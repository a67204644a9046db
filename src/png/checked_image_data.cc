#include "png/checked_image_data.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "png/chunks.h"

namespace pellora::vision {
namespace {

// Deflate with a 32 KiB window and no dictionary; the two bytes, read as
// one big-endian number, are a multiple of 31, as the format asks.
constexpr std::uint8_t kZlibHeader[] = {0x78, 0x01};
// A stored block: one byte whose low bits say final or not and "stored",
// the length and its one's complement, both little-endian, then the bytes.
constexpr std::size_t kStoredBlockHeaderBytes = 5;
constexpr std::size_t kStoredBlockLimitBytes = 0xffff;
constexpr std::uint8_t kNotFinal = 0;
constexpr std::uint8_t kFinal = 1;
constexpr std::size_t kChecksumBytes = 4;
constexpr std::size_t kChunkCapacityBytes =
    kPngChunkOverheadBytes + kStoredBlockHeaderBytes + kStoredBlockLimitBytes;

void put_u32_big_endian(std::uint8_t* out, std::uint32_t value) noexcept {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

void put_stored_block_header(std::uint8_t* out, std::uint8_t final, std::size_t length) noexcept {
  const auto value = static_cast<std::uint16_t>(length);
  const auto complement = static_cast<std::uint16_t>(~value);
  out[0] = final;
  out[1] = static_cast<std::uint8_t>(value);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(complement);
  out[4] = static_cast<std::uint8_t>(complement >> 8);
}

}  // namespace

CheckedImageData::CheckedImageData(std::string_view png, std::size_t first_chunk) noexcept
    : png_(png), next_input_at_(first_chunk) {
  inflater_ready_ = inflateInit(&stream_) == Z_OK;
}

CheckedImageData::~CheckedImageData() {
  if (inflater_ready_) inflateEnd(&stream_);
}

bool CheckedImageData::fail(int fault) noexcept {
  if (fault_ == 0) fault_ = fault;
  return false;
}

bool CheckedImageData::next_input() noexcept {
  // Empty chunks are passed over: inflate makes no progress without input.
  while (stream_.avail_in == 0) {
    const std::optional<PngChunk> chunk = png_chunk_at(png_, next_input_at_);
    if (!chunk) return fail(SPNG_IO_EOF);
    if (chunk->type != kPngImageDataType) return fail(SPNG_EIDAT_TOO_SHORT);
    if (!chunk->crc_matches()) return fail(SPNG_ECHUNK_CRC);
    next_input_at_ += chunk->size();
    // Within uInt: a chunk's data is at most 2^31 - 1 bytes.
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk->data.data()));
    stream_.avail_in = static_cast<uInt>(chunk->data.size());
  }
  return true;
}

std::size_t CheckedImageData::inflate_into(std::uint8_t* out, std::size_t capacity) noexcept {
  if (!inflater_ready_) {
    fail(SPNG_EZLIB_INIT);
    return 0;
  }
  stream_.next_out = out;
  stream_.avail_out = static_cast<uInt>(capacity);
  while (stream_.avail_out > 0 && !stream_ended_ && fault_ == 0) {
    if (stream_.avail_in == 0 && !next_input()) break;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      stream_ended_ = true;
    } else if (status != Z_OK) {
      // Damage, a wrong checksum, a dictionary the format has no place for,
      // or no memory: zlib makes progress whenever it has input and room.
      fail(SPNG_EIDAT_STREAM);
    }
  }
  return capacity - stream_.avail_out;
}

bool CheckedImageData::next_chunk() noexcept {
  if (fault_ != 0 || final_block_handed_out_) return false;
  if (!chunk_) {
    chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkCapacityBytes);
  }
  std::uint8_t* data = chunk_.get() + kPngChunkHeadBytes;
  std::size_t data_size = 0;
  if (!header_handed_out_) {
    std::memcpy(data, kZlibHeader, sizeof kZlibHeader);
    data_size = sizeof kZlibHeader;
    header_handed_out_ = true;
  } else {
    const std::size_t inflated =
        stream_ended_ ? 0
                      : inflate_into(data + kStoredBlockHeaderBytes, kStoredBlockLimitBytes);
    if (fault_ != 0) return false;
    if (inflated > 0) {
      put_stored_block_header(data, kNotFinal, inflated);
      data_size = kStoredBlockHeaderBytes + inflated;
    } else {
      // The stream has ended: a final empty block, then its checksum.
      put_stored_block_header(data, kFinal, 0);
      put_u32_big_endian(data + kStoredBlockHeaderBytes, static_cast<std::uint32_t>(stream_.adler));
      data_size = kStoredBlockHeaderBytes + kChecksumBytes;
      final_block_handed_out_ = true;
    }
  }
  put_u32_big_endian(chunk_.get(), static_cast<std::uint32_t>(data_size));
  std::memcpy(chunk_.get() + kPngChunkHeadBytes - kPngImageDataType.size(), kPngImageDataType.data(),
              kPngImageDataType.size());
  put_u32_big_endian(data + data_size, 0);
  chunk_size_ = kPngChunkOverheadBytes + data_size;
  handed_out_ = 0;
  return true;
}

bool CheckedImageData::read(std::span<std::uint8_t> out) noexcept {
  std::size_t filled = 0;
  while (filled < out.size()) {
    if (handed_out_ == chunk_size_ && !next_chunk()) return false;
    const std::size_t take = std::min(out.size() - filled, chunk_size_ - handed_out_);
    std::memcpy(out.data() + filled, chunk_.get() + handed_out_, take);
    filled += take;
    handed_out_ += take;
  }
  return true;
}

int CheckedImageData::finish() noexcept {
  if (!chunk_) chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkCapacityBytes);
  // The decoder is done with the chunk buffer; what the rest inflates to is
  // only counted.
  for (std::size_t followed = 0;
       fault_ == 0 && !stream_ended_ && followed < kImageDataTailLimitBytes;) {
    followed += inflate_into(chunk_.get(),
                             std::min(kChunkCapacityBytes, kImageDataTailLimitBytes - followed));
  }
  while (fault_ == 0) {
    const std::optional<PngChunk> chunk = png_chunk_at(png_, next_input_at_);
    if (!chunk || chunk->type != kPngImageDataType) break;
    if (!chunk->crc_matches()) fail(SPNG_ECHUNK_CRC);
    next_input_at_ += chunk->size();
  }
  return fault_;
}

}  // namespace pellora::vision
