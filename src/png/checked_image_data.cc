#include "png/checked_image_data.h"

#include <spng.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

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
// Chunks made ahead of the reads, at most.
constexpr std::size_t kRingChunks = kInflatedAheadBytes / kStoredBlockLimitBytes;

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

// The chunks made ahead, in a ring the thread fills and the reads empty.
// Chunk n (counting from 0) lives in slot n % kRingChunks; made and taken
// count chunks: the reads take chunk n once n is below made and read it
// until they take the next, and the thread may make chunk n once its slot
// is not the one being read or waiting to be, that is n + 1 - taken is
// below kRingChunks.
class CheckedImageData::Ahead {
 public:
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t made = 0;
  std::size_t taken = 0;
  std::size_t chunk_sizes[kRingChunks] = {};
  // The thread has made its last chunk (the end of the stream or a fault).
  bool ended = false;
  bool stop = false;
  std::unique_ptr<std::uint8_t[]> ring;
  std::thread thread;

  std::uint8_t* slot(std::size_t chunk) const noexcept {
    return ring.get() + (chunk % kRingChunks) * kChunkCapacityBytes;
  }
  // Stops the thread, wherever it is, and waits for it.
  void stop_thread() noexcept {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    thread.join();
  }
};

CheckedImageData::CheckedImageData(std::string_view png, std::size_t first_chunk) noexcept
    : png_(png), next_input_at_(first_chunk) {
  inflater_ready_ = inflateInit(&stream_) == Z_OK;
}

bool CheckedImageData::inflate_ahead() noexcept {
  if (ahead_ || fault_ != 0 || final_block_handed_out_) return ahead_ != nullptr;
  try {
    auto ahead = std::make_unique<Ahead>();
    ahead->ring = std::make_unique_for_overwrite<std::uint8_t[]>(kRingChunks * kChunkCapacityBytes);
    ahead->thread = std::thread([this, ring = ahead.get()] { make_chunks_ahead(*ring); });
    ahead_ = std::move(ahead);
    return true;
  } catch (const std::exception&) {
    return false;  // no thread or no memory for the ring: inflated as read
  }
}

CheckedImageData::~CheckedImageData() {
  if (ahead_) ahead_->stop_thread();
  if (inflater_ready_) inflateEnd(&stream_);
}

int CheckedImageData::fault() const noexcept { return ahead_ ? fault_read_ : fault_; }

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

std::size_t CheckedImageData::make_chunk(std::uint8_t* out) noexcept {
  if (fault_ != 0 || final_block_handed_out_) return 0;
  std::uint8_t* data = out + kPngChunkHeadBytes;
  std::size_t data_size = 0;
  if (!header_handed_out_) {
    std::memcpy(data, kZlibHeader, sizeof kZlibHeader);
    data_size = sizeof kZlibHeader;
    header_handed_out_ = true;
  } else {
    const std::size_t inflated =
        stream_ended_ ? 0
                      : inflate_into(data + kStoredBlockHeaderBytes, kStoredBlockLimitBytes);
    if (fault_ != 0) return 0;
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
  put_u32_big_endian(out, static_cast<std::uint32_t>(data_size));
  std::memcpy(out + kPngChunkHeadBytes - kPngImageDataType.size(), kPngImageDataType.data(),
              kPngImageDataType.size());
  put_u32_big_endian(data + data_size, 0);
  return kPngChunkOverheadBytes + data_size;
}

void CheckedImageData::make_chunks_ahead(Ahead& ahead) noexcept {
  for (std::size_t chunk = 0;; ++chunk) {
    {
      std::unique_lock lock(ahead.mutex);
      ahead.changed.wait(lock,
                         [&] { return ahead.stop || chunk + 1 - ahead.taken < kRingChunks; });
      if (ahead.stop) return;
    }
    const std::size_t size = make_chunk(ahead.slot(chunk));
    {
      const std::lock_guard lock(ahead.mutex);
      if (size == 0) {
        ahead.ended = true;
      } else {
        ahead.chunk_sizes[chunk % kRingChunks] = size;
        ahead.made = chunk + 1;
      }
    }
    ahead.changed.notify_all();
    if (size == 0) return;
  }
}

bool CheckedImageData::next_chunk() noexcept {
  if (!ahead_) {
    if (!chunk_) {
      chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkCapacityBytes);
    }
    chunk_size_ = make_chunk(chunk_.get());
    reading_ = chunk_.get();
    handed_out_ = 0;
    return chunk_size_ > 0;
  }
  Ahead& ahead = *ahead_;
  std::unique_lock lock(ahead.mutex);
  ahead.changed.wait(lock, [&] { return ahead.taken < ahead.made || ahead.ended; });
  if (ahead.taken == ahead.made) {
    // What the thread made is all read: the reads have come to its end,
    // and to its fault, if it met one.
    fault_read_ = fault_;
    return false;
  }
  reading_ = ahead.slot(ahead.taken);
  chunk_size_ = ahead.chunk_sizes[ahead.taken % kRingChunks];
  // The chunk read until now is done with: its slot is free.
  ++ahead.taken;
  lock.unlock();
  ahead.changed.notify_all();
  handed_out_ = 0;
  return true;
}

bool CheckedImageData::read(std::span<std::uint8_t> out) noexcept {
  std::size_t filled = 0;
  while (filled < out.size()) {
    if (handed_out_ == chunk_size_ && !next_chunk()) return false;
    const std::size_t take = std::min(out.size() - filled, chunk_size_ - handed_out_);
    std::memcpy(out.data() + filled, reading_ + handed_out_, take);
    filled += take;
    handed_out_ += take;
  }
  return true;
}

int CheckedImageData::finish() noexcept {
  // What the thread inflated that the reads did not take counts as
  // followed; from there the stream is followed here.
  std::size_t followed = 0;
  if (ahead_) {
    ahead_->stop_thread();
    for (std::size_t chunk = ahead_->taken; chunk < ahead_->made; ++chunk) {
      const std::size_t size = ahead_->chunk_sizes[chunk % kRingChunks];
      constexpr std::size_t kAround = kPngChunkOverheadBytes + kStoredBlockHeaderBytes;
      followed += size > kAround ? size - kAround : 0;
    }
    ahead_.reset();
  }
  if (!chunk_) chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkCapacityBytes);
  // The decoder is done with the chunk buffer; what the rest inflates to is
  // only counted.
  while (fault_ == 0 && !stream_ended_ && followed < kImageDataTailLimitBytes) {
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
