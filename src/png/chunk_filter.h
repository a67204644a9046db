// The PNG file as the decoder is given it: only the chunks it needs to
// decode the pixels.
//
// The decoder refuses the whole image when any chunk runs into one of its
// limits, and it inflates and keeps every compressed profile and text chunk
// it reads, so a few megabytes of comment could inflate to gigabytes or end
// the page. The pixels need none of those chunks; left out before the
// decoder sees them, they cost nothing and can refuse nothing. The page's
// colour profile is read separately (icc_profile.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pellora::vision {

// Reads a PNG file held in memory front to back, without copying it, as:
//   - the signature and the first chunk unchanged (the decoder itself
//     checks that these are a PNG signature and a valid IHDR);
//   - then, up to the first IDAT chunk, every critical chunk (uppercase
//     first letter: PLTE, IEND, and also unknown ones, which the decoder
//     refuses) and tRNS, and no other ancillary chunk (iCCP, tEXt, zTXt,
//     iTXt, eXIf, sPLT, gAMA, ...);
//   - from the first IDAT chunk on, the rest of the file unchanged: the
//     decoder reads no further than the end of the image data, so chunks
//     after it are never parsed, and anything it does read there, such as
//     a stray chunk between IDAT chunks, it judges as before.
// A file without the signature, a chunk whose length is over 2^31 - 1 or
// whose data or CRC would run past the end of the file end the filtering:
// from there the bytes pass unchanged, so the decoder meets the damage and
// reports it as it would have without the filter.
class PngChunkFilter {
 public:
  // png is borrowed and must outlive the filter.
  explicit PngChunkFilter(std::string_view png) noexcept;

  // Copies the next out.size() bytes of the filtered file into out and
  // returns true; returns false, having used up the file, when fewer are
  // left.
  [[nodiscard]] bool read(std::span<std::uint8_t> out) noexcept;

 private:
  // Moves to the next run of bytes to pass on; false at the end.
  bool next_run() noexcept;

  std::string_view png_;
  // The next byte to hand out and the end of the run it belongs to.
  std::size_t at_ = 0;
  std::size_t run_end_ = 0;
  // Whether chunks are still being chosen (before the first IDAT chunk).
  bool filtering_ = false;
};

}  // namespace pellora::vision
