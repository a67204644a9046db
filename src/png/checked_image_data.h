// The image data of a PNG file as the decoder is given it: checked to the
// end of its compressed stream, and already inflated.
//
// The decoder inflates the image data only as far as its last row. The CRC
// of the chunk that ends the compressed stream goes unread, and so does the
// stream's own checksum whenever it lies past the decoder's last read of a
// few kilobytes, as it often does in a large image: a damaged file would
// decode as if it were whole. So the stream is inflated here, where it can
// be followed to its end, and handed on holding the same bytes in stored
// (uncompressed) deflate blocks, which the decoder copies rather than
// inflates: the pixels are still inflated only once.
//
// Inflating is a good part of decoding a large page. It can be done on a
// thread of its own, a few blocks ahead of the decoder, which meanwhile
// unfilters and converts the rows it already has.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace pellora::vision {

// How far past the decoder's last read the stream is followed. Image data
// that goes on past the last row for longer than this is accepted with the
// rest unread: its chunks' CRCs are still checked, so a damaged byte in the
// file is still found, and a stream of a few megabytes can inflate to
// gigabytes, which would take seconds to read for pixels no one uses.
inline constexpr std::size_t kImageDataTailLimitBytes = 64 << 20;

// The most image data a thread inflates ahead of the reads, about.
inline constexpr std::size_t kInflatedAheadBytes = 1 << 20;

class CheckedImageData {
 public:
  // png is borrowed and must outlive this; first_chunk is the offset of its
  // first IDAT chunk (its length field). The image data is the run of IDAT
  // chunks from there to the first chunk that is not a whole IDAT chunk.
  // The data is inflated as it is read, on the reading thread.
  CheckedImageData(std::string_view png, std::size_t first_chunk) noexcept;
  ~CheckedImageData();
  CheckedImageData(const CheckedImageData&) = delete;
  CheckedImageData& operator=(const CheckedImageData&) = delete;

  // From here on, a thread of its own inflates the data up to
  // kInflatedAheadBytes ahead of the reads; the reads hand out the same
  // bytes and meet the same faults at the same places in the data as
  // without it. Where no thread can be had, or nothing is left to inflate,
  // nothing changes. Call it from the reading thread, before finish().
  // Returns whether a thread inflates ahead.
  bool inflate_ahead() noexcept;

  // Copies the next out.size() bytes of the image data as the decoder is
  // given it into out and returns true; returns false when fewer are left
  // or a fault stops them. That image data is IDAT chunks holding one zlib
  // stream of stored blocks: first a chunk of the two header bytes alone,
  // which takes no inflating, then one chunk per block of at most 65,535
  // bytes, then one with the final block and the checksum. The chunks' CRC
  // fields are zero: the decoder is set not to compute CRCs, as the file's
  // own are checked here. After the stream, nothing.
  [[nodiscard]] bool read(std::span<std::uint8_t> out) noexcept;

  // For once the decoder has its last row: follows the stream past what
  // the decoder read to its end, at most kImageDataTailLimitBytes further,
  // checks the CRC of every IDAT chunk left in the run, and returns fault().
  [[nodiscard]] int finish() noexcept;

  // The first fault the reads met, or finish() met, as a decoder status
  // (spng.h), or 0:
  //   SPNG_ECHUNK_CRC       an IDAT chunk's CRC does not match
  //   SPNG_EIDAT_STREAM     the data is no zlib stream, or its checksum
  //                         does not match
  //   SPNG_EIDAT_TOO_SHORT  the run of IDAT chunks ends before the stream
  //   SPNG_IO_EOF           the file ends before the stream, in a chunk
  //   SPNG_EZLIB_INIT       the inflater could not be set up
  [[nodiscard]] int fault() const noexcept;

 private:
  class Ahead;

  // Builds the next chunk to hand out; false at the end or on a fault.
  bool next_chunk() noexcept;
  // Writes the chunk after the last one made into out, which holds
  // kChunkCapacityBytes, and returns its size; 0 at the end or on a fault.
  std::size_t make_chunk(std::uint8_t* out) noexcept;
  // The inflating thread's work: chunks into the ring until the end, a
  // fault or a stop.
  void make_chunks_ahead(Ahead& ahead) noexcept;
  // Inflates up to capacity bytes into out; returns how many it made. Stops
  // short at the end of the stream or at a fault.
  std::size_t inflate_into(std::uint8_t* out, std::size_t capacity) noexcept;
  // Gives the inflater the data of the next chunk of the run that has any;
  // false, with the fault set, when there is none.
  bool next_input() noexcept;
  bool fail(int fault) noexcept;

  std::string_view png_;

  // The side that makes the chunks: while a thread inflates ahead, that
  // thread's alone, until it has ended.
  // The next chunk of the run to read.
  std::size_t next_input_at_;
  z_stream stream_{};
  bool inflater_ready_ = false;
  bool stream_ended_ = false;
  int fault_ = 0;

  bool header_handed_out_ = false;
  bool final_block_handed_out_ = false;

  // The reads' side. The chunk being handed out, whole, and the next byte
  // of it to hand out; chunk_ is where the chunks are made when inflating
  // as read, and the ring's chunk being read when ahead.
  std::unique_ptr<std::uint8_t[]> chunk_;
  const std::uint8_t* reading_ = nullptr;
  std::size_t chunk_size_ = 0;
  std::size_t handed_out_ = 0;
  std::unique_ptr<Ahead> ahead_;
  // While ahead: the fault the reads have come to (the thread's fault once
  // they reach the end of what it made).
  int fault_read_ = 0;
};

}  // namespace pellora::vision
