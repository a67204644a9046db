// Page files built to hurt: image data that inflates far past its file,
// floods of chunks, palettes too short for their indices, filter types and
// checksums that are wrong where the decoder meets them late, and paths
// that are no file at all. Each must end in a raster, the early page or
// one error, with every platform object released
// (tests/e2e/hostile_png_test.cc sends such files through the helper).
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "png/raster_loading.h"
#include "support/platform_leak_check.h"
#include "support/png_builder.h"
#include "support/raster_results.h"
#include "support/temp_folder.h"

namespace pellora::vision {
namespace {

using testing::error_of;
using testing::pixels_of;
using testing::PngBuilder;
using testing::PngColor;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

class HostilePngTest : public testing::PlatformLeakCheck {};

// The raw scanlines of an image with one filter byte per row, for image
// data written by hand.
std::string scanlines(std::size_t rows, std::size_t row_bytes, char filler = '\0') {
  std::string raw;
  for (std::size_t row = 0; row < rows; ++row) {
    raw += '\0';
    raw.append(row_bytes, filler);
  }
  return raw;
}

// ---------------------------------------------------------------------------
// Image data bombs

// The largest raster the pixel limit allows, at the widest samples, from a
// file of a fifth of a megabyte: 200,005,000 bytes of scanlines inflate
// through one scratch row into the 100,000,000-byte raster.
TEST_F(HostilePngTest, TheLargestSixteenBitRasterInflatesFromATinyFile) {
  constexpr std::uint32_t kSide = 5000;
  const std::string png =
      PngBuilder(kSide, kSide, 16, PngColor::rgba)
          .image_data(testing::zlib_zero_bomb(std::uint64_t{kSide} * (1 + kSide * 8)))
          .build();
  ASSERT_LT(png.size(), 256u << 10);
  auto result = load_page_raster_from_bytes(png);
  ASSERT_TRUE(result.has_value()) << result.error();
  auto* loaded = std::get_if<LoadedRaster>(&*result);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->width, kSide);
  EXPECT_EQ(loaded->height, kSide);
  const auto rgba = loaded->image->rgba();
  ASSERT_EQ(rgba.size(), std::size_t{kSide} * kSide * 4);
  EXPECT_TRUE(std::all_of(rgba.begin(), rgba.end(), [](std::uint8_t b) { return b == 0; }));
}

// The decoder takes from the image data only the scanlines the header
// promises and stops there: a stream that would go on for gigabytes more
// decodes like the image alone, whatever its size or sample depth (and,
// bench/memory_bounds.sh shows, at the cost of the image alone).
TEST_F(HostilePngTest, ImageDataGoingOnPastTheLastScanlineIsIgnored) {
  const std::uint64_t four_gigabytes = std::uint64_t{4} << 30;
  struct Case {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t depth;
    PngColor color;
  };
  const Case cases[] = {
      {"one grey pixel", 1, 1, 8, PngColor::grey},
      {"a row of 16-bit RGBA", 1000, 1, 16, PngColor::rgba},
      {"a column of palette indices", 1, 1000, 1, PngColor::palette},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngBuilder builder(c.width, c.height, c.depth, c.color);
    if (c.color == PngColor::palette) builder.palette({{{7, 8, 9}}});
    const std::string png = builder.image_data(testing::zlib_zero_bomb(four_gigabytes)).build();
    ASSERT_LT(png.size(), 5u << 20);
    const Bytes rgba = pixels_of(png);
    ASSERT_EQ(rgba.size(), std::size_t{c.width} * c.height * 4);
    const Bytes first(rgba.begin(), rgba.begin() + 4);
    EXPECT_EQ(first, c.color == PngColor::palette ? (Bytes{7, 8, 9, 255})
                     : c.color == PngColor::rgba  ? (Bytes{0, 0, 0, 0})
                                                  : (Bytes{0, 0, 0, 255}));
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      ASSERT_TRUE(std::equal(first.begin(), first.end(), rgba.begin() + i)) << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Floods of chunks

// Chunks by the hundred thousand, ahead of the image data, inside it and
// after it, cost a pass over the file and change nothing.
TEST_F(HostilePngTest, ThousandsOfChunksChangeNothing) {
  const auto base = [] {
    return PngBuilder(3, 2, 8, PngColor::rgb).samples({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                       13, 14, 15, 16, 17, 18});
  };
  const Bytes expected = pixels_of(base().build());
  ASSERT_EQ(expected.size(), 24u);

  const auto many = [&](int count, const std::function<void(PngBuilder&, int)>& add) {
    PngBuilder builder = base();
    for (int i = 0; i < count; ++i) add(builder, i);
    return builder.build();
  };
  // 10,000 compressed texts of a megabyte each: ten gigabytes of text.
  const std::string megabyte = testing::zlib_zero_bomb(1 << 20);
  // The image data as 100,000 empty chunks and then the stream.
  const std::string whole = base().build();
  std::string empty_image_chunks = whole.substr(0, testing::png_find_chunk(whole, "IDAT"));
  for (int i = 0; i < 100'000; ++i) empty_image_chunks += testing::png_chunk("IDAT", "");
  empty_image_chunks += testing::png_chunk("IDAT", base().compressed_scanlines()) +
                        testing::png_chunk("IEND", "");

  struct Case {
    const char* name;
    std::string png;
  };
  const Case cases[] = {
      {"100,000 unknown ancillary chunks ahead",
       many(100'000, [](PngBuilder& b, int) { b.chunk("prVt", ""); })},
      {"100,000 text chunks ahead",
       many(100'000, [](PngBuilder& b, int i) { b.text("Comment", std::to_string(i)); })},
      {"10,000 compressed texts of a megabyte ahead",
       many(10'000, [&](PngBuilder& b, int) { b.chunk("zTXt", "k\0\0"s + megabyte); })},
      {"100,000 chunks after the image data",
       many(100'000, [](PngBuilder& b, int) { b.chunk("tEXt", "k\0v"s, true); })},
      {"image data in 100,000 empty chunks and one more", empty_image_chunks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixels_of(c.png), expected);
  }
}

// ---------------------------------------------------------------------------
// Palettes, filters and checksums

// An index with no palette entry behind it is no error: the decoder's
// palette has 256 entries, zero past the file's, so the pixel is opaque
// black. Transparency for more entries than the palette has is dropped
// whole.
TEST_F(HostilePngTest, PaletteIndicesPastThePaletteReadAsOpaqueBlack) {
  const Bytes black = {0, 0, 0, 255};
  const Bytes one = {1, 1, 1, 255};
  const Bytes two = {2, 2, 2, 255};
  const Bytes three = {3, 3, 3, 255};
  const auto concat = [](std::initializer_list<Bytes> pixels) {
    Bytes out;
    for (const Bytes& pixel : pixels) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
  };
  const auto two_entries = [](std::uint32_t width, std::uint32_t height, std::uint8_t depth) {
    return PngBuilder(width, height, depth, PngColor::palette).palette({{{1, 1, 1}}, {{2, 2, 2}}});
  };
  struct Case {
    const char* name;
    PngBuilder png;
    Bytes rgba;
  };
  const Case cases[] = {
      {"8-bit index 255 of 2 entries", two_entries(4, 1, 8).samples({0, 1, 0, 255}),
       concat({one, two, one, black})},
      {"8-bit index 2 of 2 entries, in the last row", two_entries(2, 3, 8).samples({0, 1, 1, 0, 0, 2}),
       concat({one, two, two, one, one, black})},
      {"4-bit index 15 of 3 entries",
       PngBuilder(3, 1, 4, PngColor::palette)
           .palette({{{1, 1, 1}}, {{2, 2, 2}}, {{3, 3, 3}}})
           .samples({0, 15, 2}),
       concat({one, black, three})},
      {"1-bit index 1 of 1 entry",
       PngBuilder(2, 1, 1, PngColor::palette).palette({{{1, 1, 1}}}).samples({0, 1}),
       concat({one, black})},
      {"interlaced, in the last pass", two_entries(2, 2, 2).samples({0, 1, 1, 3}).interlaced(),
       concat({one, two, two, black})},
      {"transparency longer than the palette",
       two_entries(3, 1, 8).transparency(std::string("\x10\x20\x30\x40", 4)).samples({0, 1, 3}),
       concat({one, two, black})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixels_of(c.png.build()), c.rgba);
  }
}

// A filter type past 4 fails the decode on whichever row carries it.
TEST_F(HostilePngTest, InvalidFilterTypesFailTheDecodeOnAnyRow) {
  constexpr std::size_t kRows = 4;
  constexpr std::size_t kRowBytes = 3 * 4;
  struct Case {
    const char* name;
    std::size_t row;
    char filter;
  };
  const Case cases[] = {
      {"filter 5 in the last row", kRows - 1, 5},
      {"filter 255 in a middle row", 2, '\xff'},
      {"filter 128 in the first row", 0, '\x80'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string raw = scanlines(kRows, kRowBytes, '\x40');
    raw[c.row * (1 + kRowBytes)] = c.filter;
    const std::string error = error_of(
        PngBuilder(3, kRows, 8, PngColor::rgba).image_data(testing::zlib_compress(raw)).build());
    EXPECT_EQ(error, "decode PNG: "s + spng_strerror(SPNG_EFILTER)) << error;
  }
}

// Checksums late in the file. Every image data chunk's CRC is checked: the
// one that ends the zlib stream, and empty ones after it, included. The end
// chunk, which the decoder is never given, is not read. A tRNS with a bad
// CRC is dropped with its transparency.
TEST_F(HostilePngTest, BadChecksumsLateInTheFile) {
  const auto base = [] {
    return PngBuilder(2, 2, 8, PngColor::grey)
        .samples({10, 20, 30, 40})
        .transparency(std::string("\x00\x14", 2));
  };
  const Bytes expected = {10, 10, 10, 255, 20, 20, 20, 0, 30, 30, 30, 255, 40, 40, 40, 255};
  Bytes opaque = expected;
  opaque[7] = 255;
  ASSERT_EQ(pixels_of(base().build()), expected);

  // The image data in chunks of 4 bytes, then two chunks of nothing.
  const std::string split = base().idat_size(4).build();
  const std::size_t first_idat = testing::png_find_chunk(split, "IDAT");
  const std::size_t end = testing::png_find_chunk(split, "IEND");
  const std::string trailing_empty = split.substr(0, end) + testing::png_chunk("IDAT", "") +
                                     testing::png_chunk("IDAT", "") + split.substr(end);
  // Flips the CRC of the chunk at this offset.
  const auto flip_crc = [](std::string png, std::size_t chunk) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[chunk + i]);
    png[chunk + 8 + length] ^= 1;
    return png;
  };
  const std::vector<std::size_t> chunks = testing::png_chunk_offsets(split);
  const std::size_t last_idat = chunks[chunks.size() - 2];
  ASSERT_EQ(split.compare(last_idat + 4, 4, "IDAT"), 0);
  const std::size_t second_idat = chunks[std::find(chunks.begin(), chunks.end(), first_idat) -
                                         chunks.begin() + 1];
  ASSERT_NE(second_idat, last_idat);

  const std::string crc_error = "decode PNG: "s + spng_strerror(SPNG_ECHUNK_CRC);
  EXPECT_EQ(error_of(flip_crc(split, first_idat)), crc_error);
  EXPECT_EQ(error_of(flip_crc(split, second_idat)), crc_error);
  EXPECT_EQ(error_of(flip_crc(split, last_idat)), crc_error);
  EXPECT_EQ(error_of(testing::png_with_bad_crc(base().build(), "IDAT")), crc_error);
  EXPECT_EQ(error_of(flip_crc(trailing_empty, end)), crc_error);
  EXPECT_EQ(error_of(flip_crc(trailing_empty, end + testing::png_chunk("IDAT", "").size())),
            crc_error);
  EXPECT_EQ(pixels_of(trailing_empty), expected);
  EXPECT_EQ(pixels_of(testing::png_with_bad_crc(base().build(), "IEND")), expected);
  EXPECT_EQ(pixels_of(testing::png_with_bad_crc(base().build(), "tRNS")), opaque);
}

// ---------------------------------------------------------------------------
// Paths that are no page file

TEST_F(HostilePngTest, DevicesAreReadWithinTheByteLimit) {
  // An endless file: the read stops one byte past the limit.
  auto zero = load_page_raster("/dev/zero");
  ASSERT_TRUE(zero.has_value()) << zero.error();
  auto* limit = std::get_if<RasterLimit>(&*zero);
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->warning, "encoded PNG exceeds limit");
  EXPECT_EQ(limit->width, 0u);
  EXPECT_EQ(limit->height, 0u);

  // An empty one is no PNG.
  auto null = load_page_raster("/dev/null");
  ASSERT_FALSE(null.has_value());
  EXPECT_EQ(null.error(), "read PNG header: "s + spng_strerror(SPNG_IO_EOF));
}

TEST_F(HostilePngTest, ANamedPipeWithoutWriterIsReadAsEmpty) {
  const testing::TempFolder folder("pellora-fifo");
  const std::string fifo = folder.path() + "/page.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Blocking here would hang the helper for good: no writer ever comes.
  auto page = load_page_raster(fifo);
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(page.error(), "read PNG header: "s + spng_strerror(SPNG_IO_EOF));
}

}  // namespace
}  // namespace pellora::vision
