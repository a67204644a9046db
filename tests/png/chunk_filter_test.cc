/*
 * Compares, byte for byte, what PngChunkFilter hands out for a PNG with what a table of small
 * files built chunk by chunk says it should. Each case spells out the bytes due ahead of the image
 * data; image_data_from adds what CheckedImageData yields from the given offset, so from there on
 * the two classes are held to agree. The joined text is then read through filtered in pieces of
 * several sizes. A read of one byte too many comes last, because the fault is asked for after a
 * read has failed.
 */
#include "png/chunk_filter.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/png_builder.h"

namespace pellora::vision {
namespace {

using testing::png_chunk;
using testing::png_signature;
using namespace std::string_literals;

// The first `length` bytes the filter hands out, read in pieces of at most
// `piece` bytes; the filter must then be at its end.
std::string filtered(const std::string& png, std::size_t length, std::size_t piece) {
  // A new filter for each call, as reading moves it forward and it is run here to its end.
  PngChunkFilter filter(png);
  std::string out;
  std::vector<std::uint8_t> buffer(piece);
  while (out.size() < length) {
    // The last piece is cut to what is still due, since a read for more than is left fails as a
    // whole. With length 33 and piece 29 the reads are 29 and then 4 bytes.
    const std::size_t want = std::min(piece, length - out.size());
    if (!filter.read(std::span(buffer.data(), want))) {
      ADD_FAILURE() << "short read after " << out.size() << " bytes";
      break;
    }
    out.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(want));
  }
  std::uint8_t byte = 0;
  EXPECT_FALSE(filter.read(std::span(&byte, 1))) << "bytes left over";
  return out;
}

// What CheckedImageData hands out for the image data at offset, to its end.
std::string image_data_from(const std::string& png, std::size_t offset) {
  // npos marks a case without image data of its own, whose expected bytes are then `ahead` alone.
  if (offset == std::string::npos) return "";
  CheckedImageData image_data(png, offset);
  std::string out;
  // Read one byte at a time because a failed read does not say how many bytes were left; this way
  // the loop stops exactly behind the last good byte.
  for (std::uint8_t byte = 0; image_data.read(std::span(&byte, 1));) {
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

std::string with_length(std::string chunk, std::uint32_t length) {
  // The length is the chunk's first four bytes, highest first: 1000 becomes 00 00 03 e8. Payload
  // and CRC stay as they were, so only the claim is wrong.
  for (int i = 0; i < 4; ++i) chunk[i] = static_cast<char>(length >> (24 - 8 * i));
  return chunk;
}

TEST(PngChunkFilterTest, PassesOnlyWhatDecodingNeedsAheadOfTheImageData) {
  const std::string ihdr = png_chunk("IHDR", std::string(13, '\1'));
  const std::string plte = png_chunk("PLTE", "\1\2\3");
  const std::string trns = png_chunk("tRNS", std::string(1, '\0'));
  const std::string unknown_critical = png_chunk("ABCD", "must be refused");
  const std::string idat = png_chunk("IDAT", testing::zlib_compress("pixels"));
  const std::string after = png_chunk("tEXt", "k\0after"s) + idat + png_chunk("IEND", "");
  // Chunk types with a lower-case first letter, which PNG calls ancillary. tRNS is one too but is
  // not in this list, as it changes the pixels and has to pass.
  const std::string dropped = png_chunk("iCCP", "n\0\0stream"s) + png_chunk("tEXt", "k\0text"s) +
                              png_chunk("zTXt", "k\0\0z"s) + png_chunk("iTXt", "k\0\0\0\0\0t"s) +
                              png_chunk("eXIf", "MM") + png_chunk("abCd", "") +
                              png_chunk("gAMA", "\0\0\0\1"s);
  const std::string past_end = with_length(png_chunk("tEXt", "k\0cut"s), 1000);
  const std::string huge = with_length(png_chunk("zTXt", "k\0\0"s), 0x8000'0000);
  const auto bad_crc = [](std::string chunk) {
    // The last byte belongs to the CRC, so the payload stays intact and only the checksum
    // disagrees.
    chunk.back() = static_cast<char>(chunk.back() ^ 1);
    return chunk;
  };

  struct Case {
    const char* name;
    std::string png;
    // What is passed on ahead of the image data, and where the image data
    // starts in png (npos: none).
    std::string ahead;
    std::size_t image_data = std::string::npos;
    int fault = 0;
  };
  const std::string kept_in_order = png_signature() + ihdr + dropped + plte + dropped + trns +
                                    unknown_critical + dropped + idat + after;
  // The leading tEXt is expected to pass although the same type is dropped further on: the decoder
  // must see what really stands first.
  const std::string first_not_ihdr =
      png_signature() + png_chunk("tEXt", "k\0v"s) + dropped + ihdr + idat;
  // Ten bytes keep the chunk's length and type, eight bytes, and two bytes of its payload.
  const std::string cut_image_data = png_signature() + ihdr + dropped + idat.substr(0, 10);
  const Case cases[] = {
      {"ancillary chunks dropped, others kept in order", kept_in_order,
       png_signature() + ihdr + plte + trns + unknown_critical,
       kept_in_order.size() - idat.size() - after.size()},
      {"the first chunk is the header, whatever its type", first_not_ihdr,
       png_signature() + png_chunk("tEXt", "k\0v"s) + ihdr, first_not_ihdr.size() - idat.size()},
      {"no image data", png_signature() + ihdr + dropped + png_chunk("IEND", ""),
       png_signature() + ihdr + png_chunk("IEND", "")},
      {"a chunk past the end passes with the rest", png_signature() + ihdr + dropped + past_end,
       png_signature() + ihdr + past_end},
      {"a chunk over 2^31 - 1 bytes passes with the rest",
       png_signature() + ihdr + dropped + huge + dropped, png_signature() + ihdr + huge + dropped},
      {"image data over 2^31 - 1 bytes passes with the rest",
       png_signature() + ihdr + with_length(idat, 0x8000'0000),
       png_signature() + ihdr + with_length(idat, 0x8000'0000)},
      {"image data cut short is image data still", cut_image_data, png_signature() + ihdr,
       cut_image_data.size() - 10, SPNG_IO_EOF},
      {"a critical chunk with a bad CRC ends the file",
       png_signature() + ihdr + bad_crc(plte) + idat, png_signature() + ihdr,
       std::string::npos, SPNG_ECHUNK_CRC},
      {"so does a first chunk with a bad CRC", png_signature() + bad_crc(ihdr) + idat,
       png_signature(), std::string::npos, SPNG_ECHUNK_CRC},
      {"a tRNS with a bad CRC is dropped", png_signature() + ihdr + bad_crc(trns) + idat,
       png_signature() + ihdr, png_signature().size() + ihdr.size() + trns.size()},
      {"a header cut short passes", png_signature() + ihdr.substr(0, 11),
       png_signature() + ihdr.substr(0, 11)},
      {"not a PNG passes unchanged", "GIF89a" + ihdr + dropped, "GIF89a" + ihdr + dropped},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    const std::string expected = c.ahead + image_data_from(c.png, c.image_data);
    // Pieces of 1 and 5 bytes are shorter than the 8 bytes of a chunk's length and type, so the
    // filter has to keep its place inside them between reads; 8192 takes each stream in a single
    // read.
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{29}, std::size_t{8192}}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", pieces of " << piece);
      EXPECT_EQ(filtered(c.png, expected.size(), piece), expected);
    }
    // A read for more than is left fails, for the fault if there is one.
    std::vector<std::uint8_t> all(expected.size() + 1);
    PngChunkFilter filter(c.png);
    EXPECT_FALSE(filter.read(all)) << c.name;
    EXPECT_EQ(filter.fault(), c.fault) << c.name;
  }
}

}  // namespace
}  // namespace pellora::vision
