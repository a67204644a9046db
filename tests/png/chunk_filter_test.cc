#include "png/chunk_filter.h"

#include <gtest/gtest.h>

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
  PngChunkFilter filter(png);
  std::string out;
  std::vector<std::uint8_t> buffer(piece);
  while (out.size() < length) {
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

std::string with_length(std::string chunk, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) chunk[i] = static_cast<char>(length >> (24 - 8 * i));
  return chunk;
}

TEST(PngChunkFilterTest, PassesOnlyWhatDecodingNeedsAheadOfTheImageData) {
  const std::string ihdr = png_chunk("IHDR", std::string(13, '\1'));
  const std::string plte = png_chunk("PLTE", "\1\2\3");
  const std::string trns = png_chunk("tRNS", std::string(1, '\0'));
  const std::string unknown_critical = png_chunk("ABCD", "must be refused");
  const std::string idat = png_chunk("IDAT", "pixels");
  const std::string after = png_chunk("tEXt", "k\0after"s) + idat + png_chunk("IEND", "");
  const std::string dropped = png_chunk("iCCP", "n\0\0stream"s) + png_chunk("tEXt", "k\0text"s) +
                              png_chunk("zTXt", "k\0\0z"s) + png_chunk("iTXt", "k\0\0\0\0\0t"s) +
                              png_chunk("eXIf", "MM") + png_chunk("abCd", "") +
                              png_chunk("gAMA", "\0\0\0\1"s);
  const std::string past_end = with_length(png_chunk("tEXt", "k\0cut"s), 1000);
  const std::string huge = with_length(png_chunk("zTXt", "k\0\0"s), 0x8000'0000);

  struct Case {
    const char* name;
    std::string png;
    std::string expected;
  };
  const Case cases[] = {
      {"ancillary chunks dropped, others kept in order",
       png_signature() + ihdr + dropped + plte + dropped + trns + unknown_critical + dropped +
           idat + after,
       png_signature() + ihdr + plte + trns + unknown_critical + idat + after},
      {"the first chunk is the header, whatever its type",
       png_signature() + png_chunk("tEXt", "k\0v"s) + dropped + ihdr + idat,
       png_signature() + png_chunk("tEXt", "k\0v"s) + ihdr + idat},
      {"no image data", png_signature() + ihdr + dropped + png_chunk("IEND", ""),
       png_signature() + ihdr + png_chunk("IEND", "")},
      {"a chunk past the end passes with the rest", png_signature() + ihdr + dropped + past_end,
       png_signature() + ihdr + past_end},
      {"a chunk over 2^31 - 1 bytes passes with the rest",
       png_signature() + ihdr + dropped + huge + dropped, png_signature() + ihdr + huge + dropped},
      {"a header cut short passes", png_signature() + ihdr.substr(0, 11),
       png_signature() + ihdr.substr(0, 11)},
      {"not a PNG passes unchanged", "GIF89a" + ihdr + dropped, "GIF89a" + ihdr + dropped},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{29}, std::size_t{8192}}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", pieces of " << piece);
      EXPECT_EQ(filtered(c.png, c.expected.size(), piece), c.expected);
    }
    // A read for more than is left fails.
    std::vector<std::uint8_t> all(c.expected.size() + 1);
    PngChunkFilter filter(c.png);
    EXPECT_FALSE(filter.read(all)) << c.name;
  }
}

}  // namespace
}  // namespace pellora::vision
