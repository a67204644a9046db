// The PNG file as the decoder is given it: only the chunks it needs to
// decode the pixels, each checked against its CRC.
//
// The decoder refuses the whole image when any chunk runs into one of its
// limits, and it inflates and keeps every compressed profile and text chunk
// it reads, so a few megabytes of comment could inflate to gigabytes or end
// the page. The pixels need none of those chunks; left out before the
// decoder sees them, they cost nothing and can refuse nothing. The page's
// colour profile is read separately (icc_profile.h).
//
// The decoder computes no CRC (it is given image data it could not check,
// checked_image_data.h), so every chunk it is given is checked here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "png/checked_image_data.h"

namespace pellora::vision {

// Reads a PNG file held in memory front to back, without copying it, as:
//   - the signature and the first chunk unchanged (the decoder itself
//     checks that these are a PNG signature and a valid IHDR);
//   - then, up to the first IDAT chunk, every critical chunk (uppercase
//     first letter: PLTE, IEND, and also unknown ones, which the decoder
//     refuses) and tRNS, and no other ancillary chunk (iCCP, tEXt, zTXt,
//     iTXt, eXIf, sPLT, gAMA, ...);
//   - from the first IDAT chunk on, even one cut short by the end of the
//     file, the image data as CheckedImageData hands it out, and nothing
//     after it: the decoder reads no further than the end of the image
//     data.
// A chunk passed on whose CRC does not match ends the file there, with the
// fault SPNG_ECHUNK_CRC, except a tRNS chunk, which is left out instead,
// as the decoder would drop it. A file without the signature, a chunk
// whose length is over 2^31 - 1, or one ahead of the image data whose data
// or CRC would run past the end of the file end the filtering: from there
// the bytes pass unchanged, so the decoder meets the damage and reports it
// as it would have without the filter.
class PngChunkFilter {
 public:
  // png is borrowed and must outlive the filter.
  explicit PngChunkFilter(std::string_view png) noexcept;

  // Copies the next out.size() bytes of the filtered file into out and
  // returns true; returns false, having used up the file, when fewer are
  // left.
  [[nodiscard]] bool read(std::span<std::uint8_t> out) noexcept;

  // The first fault that ended the file early, as a decoder status
  // (spng.h), or 0: SPNG_ECHUNK_CRC for a chunk ahead of the image data,
  // or one of CheckedImageData's faults. The decoder sees only that the
  // file ended; this is why.
  [[nodiscard]] int fault() const noexcept;

  // For a large image, once the decoder is about to decode it: from here
  // on, or from where the image data starts, the image data is inflated
  // ahead of the decoder's reads (CheckedImageData::inflate_ahead).
  void inflate_ahead() noexcept;

  // For once the decoder has its last row: CheckedImageData::finish, which
  // reads the image data to its end and returns the fault, if any.
  [[nodiscard]] int finish() noexcept;

 private:
  // Moves to the next run of bytes to pass on; false at the end.
  bool next_run() noexcept;

  std::string_view png_;
  // The next byte to hand out and the end of the run it belongs to.
  std::size_t at_ = 0;
  std::size_t run_end_ = 0;
  // Whether chunks are still being chosen (before the first IDAT chunk),
  // and whether the next is the first, which passes whatever it is.
  bool filtering_ = false;
  bool first_chunk_ = true;
  int fault_ = 0;
  bool inflate_ahead_ = false;
  // From the first IDAT chunk on, what the decoder is given.
  std::optional<CheckedImageData> image_data_;
};

}  // namespace pellora::vision
