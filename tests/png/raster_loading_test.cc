/*
 * Builds PNG files in memory, hands them to the page raster loader and checks which of its three
 * outcomes comes back: a decoded RGBA raster, a RasterLimit with its warning, or an error string
 * that begins with the stage that failed. Many tests go through pixels_of and error_of, while
 * those that need to see the variant itself call the loader and unpack it. Expected pixels are
 * either written out by hand or taken from a plainer build of the same samples. The profile and
 * file fixtures derive from RasterLoadingTest, so their tests run under the same platform leak
 * check.
 */
#include "png/raster_loading.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "io/system_error.h"
#include "platform/core_graphics.h"
#include "png/make_image.h"
#include "support/icc_profiles.h"
#include "support/platform_leak_check.h"
#include "support/png_builder.h"
#include "support/raster_results.h"
#include "support/temp_folder.h"

namespace pellora::vision {
namespace {

using testing::error_of;
using testing::grey_profile;
using testing::pixels_of;
using testing::PngBuilder;
using testing::PngColor;
using testing::srgb_profile;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// A stage text that carries the decoder's description of status.
std::string decoder_message(std::string_view stage, int status) {
  // The description comes from libspng itself, so expectations follow the wording of the library
  // that is linked and pin down just the stage and the status.
  return std::string(stage) + ": " + spng_strerror(status);
}

// Profiles are byte vectors while the builder takes strings. Copying by iterator range keeps the
// NUL bytes that a C string conversion would stop at.
std::string as_string(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Every test ends with every platform object released.
class RasterLoadingTest : public testing::PlatformLeakCheck {};

// ---------------------------------------------------------------------------
// Pixel conversion

struct PixelCase {
  // Printed by SCOPED_TRACE, so a failure names the case.
  const char* name;
  // Held unbuilt; the test calls build() when it reaches the case.
  PngBuilder png;
  // Four bytes per pixel in row order, with the colour not multiplied by alpha, so the length is 4
  // * width * height.
  Bytes rgba;
};

// The expected bytes are literals, not computed, so an error in the loader's arithmetic cannot be
// repeated on this side.
std::vector<PixelCase> pixel_cases() {
  std::vector<PixelCase> cases;
  // The name is kept as a bare pointer and has to outlive the returned vector, which string
  // literals do.
  const auto add = [&](const char* name, PngBuilder png, Bytes rgba) {
    cases.push_back({name, std::move(png), std::move(rgba)});
  };
  // Grey is copied into R, G and B; low depths scale to the full 8-bit range.
  add("grey 1-bit", PngBuilder(3, 1, 1, PngColor::grey).samples({0, 1, 0}),
      {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255});
  // Two bits give four levels, 255 / 3 = 85 apart: 1 becomes 85 and 2 becomes 170.
  add("grey 2-bit", PngBuilder(4, 1, 2, PngColor::grey).samples({0, 1, 2, 3}),
      {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255});
  // Four bits give steps of 255 / 15 = 17, so 5 becomes 85.
  add("grey 4-bit", PngBuilder(3, 1, 4, PngColor::grey).samples({0, 5, 15}),
      {0, 0, 0, 255, 85, 85, 85, 255, 255, 255, 255, 255});
  add("grey 8-bit", PngBuilder(1, 3, 8, PngColor::grey).samples({0, 127, 255}),
      {0, 0, 0, 255, 127, 127, 127, 255, 255, 255, 255, 255});
  // v / 257 rounds to nearest: 128 -> 0, 129 -> 1, 25828 -> 100, 25829 -> 101.
  add("grey 16-bit", PngBuilder(5, 1, 16, PngColor::grey).samples({128, 129, 25828, 25829, 65535}),
      {0, 0, 0, 255, 1, 1, 1, 255, 100, 100, 100, 255, 101, 101, 101, 255, 255, 255, 255, 255});
  // Samples alternate grey and alpha: 10, 20 becomes 10, 10, 10 with alpha 20. The grey stays 10,
  // where premultiplying would have darkened it.
  add("grey+alpha 8-bit", PngBuilder(2, 1, 8, PngColor::grey_alpha).samples({10, 20, 30, 40}),
      {10, 10, 10, 20, 30, 30, 30, 40});
  // Alpha rounds like colour: 32896 is exactly 128 * 257, while 32767 / 257 is 127.498 and gives
  // 127. The first pixel keeps its white under alpha 0.
  add("grey+alpha 16-bit",
      PngBuilder(2, 1, 16, PngColor::grey_alpha).samples({65535, 0, 32896, 32767}),
      {255, 255, 255, 0, 128, 128, 128, 127});
  add("RGB 8-bit", PngBuilder(2, 1, 8, PngColor::rgb).samples({1, 2, 3, 250, 251, 252}),
      {1, 2, 3, 255, 250, 251, 252, 255});
  // Both sides of two rounding boundaries: 128 and 129 give 0 and 1, and 385 and 386 (1.498 and
  // 1.502 when divided by 257) give 1 and 2.
  add("RGB 16-bit", PngBuilder(2, 1, 16, PngColor::rgb).samples({128, 129, 65535, 385, 386, 0}),
      {0, 1, 255, 255, 1, 2, 0, 255});
  add("RGBA 8-bit", PngBuilder(2, 1, 8, PngColor::rgba).samples({1, 2, 3, 4, 5, 6, 7, 8}),
      {1, 2, 3, 4, 5, 6, 7, 8});
  // The last two samples straddle the top boundary: 65406 / 257 is 254.498 and gives 254, 65408 /
  // 257 is 254.506 and gives 255.
  add("RGBA 16-bit",
      PngBuilder(2, 1, 16, PngColor::rgba).samples({65535, 0, 257, 128, 129, 32896, 65406, 65408}),
      {255, 0, 1, 0, 1, 128, 254, 255});
  // The entries differ in all three channels, so a swapped index or a swapped channel would both
  // show.
  add("palette 1-bit",
      PngBuilder(3, 1, 1, PngColor::palette).palette({{{9, 8, 7}}, {{1, 2, 3}}}).samples({1, 0, 1}),
      {1, 2, 3, 255, 9, 8, 7, 255, 1, 2, 3, 255});
  // The four indices share one byte, leftmost in the high bits: 3, 2, 1, 0 packs as 11 10 01 00.
  // Reading from the low end would return the pixels in reverse.
  add("palette 2-bit",
      PngBuilder(4, 1, 2, PngColor::palette)
          .palette({{{0, 0, 1}}, {{0, 0, 2}}, {{0, 0, 3}}, {{0, 0, 4}}})
          .samples({3, 2, 1, 0}),
      {0, 0, 4, 255, 0, 0, 3, 255, 0, 0, 2, 255, 0, 0, 1, 255});
  {
    // Entry i is (i, 2i, 200), so index 15 must read as 15, 30, 200 and index 7 as 7, 14, 200.
    // Three 4-bit samples fill a byte and a half, so the row ends in the middle of a byte.
    std::vector<std::array<std::uint8_t, 3>> sixteen;
    for (std::uint8_t i = 0; i < 16; ++i) sixteen.push_back({i, std::uint8_t(i * 2), 200});
    add("palette 4-bit",
        PngBuilder(3, 1, 4, PngColor::palette).palette(sixteen).samples({15, 0, 7}),
        {15, 30, 200, 255, 0, 0, 200, 255, 7, 14, 200, 255});
  }
  // Two bits can name index 3 although the palette has two entries. The pixel comes out as opaque
  // black and the page is not refused.
  add("palette index past the palette's end",
      PngBuilder(2, 1, 2, PngColor::palette).palette({{{1, 1, 1}}, {{2, 2, 2}}}).samples({3, 1}),
      {0, 0, 0, 255, 2, 2, 2, 255});
  {
    // A full palette, where entry i is (i, 255 - i, 0): index 200 must read as 200, 55, 0.
    std::vector<std::array<std::uint8_t, 3>> full;
    // The counter is an int because a uint8_t wraps from 255 to 0 and would never reach 256.
    for (int i = 0; i < 256; ++i) full.push_back({std::uint8_t(i), std::uint8_t(255 - i), 0});
    add("palette 8-bit", PngBuilder(2, 1, 8, PngColor::palette).palette(full).samples({200, 0}),
        {200, 55, 0, 255, 0, 255, 0, 255});
  }
  // Entries past the end of tRNS stay opaque.
  add("palette with tRNS",
      PngBuilder(3, 1, 8, PngColor::palette)
          .palette({{{1, 1, 1}}, {{2, 2, 2}}, {{3, 3, 3}}})
          .transparency(std::string("\x00\x80", 2))
          .samples({0, 1, 2}),
      {1, 1, 1, 0, 2, 2, 2, 128, 3, 3, 3, 255});
  // For grey images tRNS holds one big-endian 16-bit value, here 0x0032 = 50. Sample 50 loses its
  // alpha but keeps its colour; 51, one off, stays opaque.
  add("grey 8-bit with tRNS",
      PngBuilder(2, 1, 8, PngColor::grey)
          .transparency(std::string("\x00\x32", 2))
          .samples({50, 51}),
      {50, 50, 50, 0, 51, 51, 51, 255});
  // The transparent grey is the raw 2-bit sample, matched before scaling.
  add("grey 2-bit with tRNS",
      PngBuilder(2, 1, 2, PngColor::grey).transparency(std::string("\x00\x02", 2)).samples({2, 3}),
      {170, 170, 170, 0, 255, 255, 255, 255});
  // Both samples scale to 18, yet just 0x1234 is transparent. The match therefore has to be made
  // on the full 16 bits; after scaling the two could not be told apart.
  add("grey 16-bit with tRNS",
      PngBuilder(2, 1, 16, PngColor::grey)
          .transparency(std::string("\x12\x34", 2))
          .samples({0x1234, 0x1235}),
      {18, 18, 18, 0, 18, 18, 18, 255});
  // The key is three 16-bit values, 10, 20, 30. The second pixel differs in blue alone and must
  // stay opaque, so a match takes all three channels.
  add("RGB 8-bit with tRNS",
      PngBuilder(2, 1, 8, PngColor::rgb)
          .transparency(std::string("\x00\x0a\x00\x14\x00\x1e", 6))
          .samples({10, 20, 30, 10, 20, 31}),
      {10, 20, 30, 0, 10, 20, 31, 255});
  // As with 16-bit grey: 0x0506 and 0x0507 both scale to 5, and the lowest bit of blue decides the
  // alpha.
  add("RGB 16-bit with tRNS",
      PngBuilder(2, 1, 16, PngColor::rgb)
          .transparency(std::string("\x01\x02\x03\x04\x05\x06", 6))
          .samples({0x0102, 0x0304, 0x0506, 0x0102, 0x0304, 0x0507}),
      {1, 3, 5, 0, 1, 3, 5, 255});
  return cases;
}

// Runs the whole table through the loader. Other tests here that compare one decode with another
// lean on these absolute values.
TEST_F(RasterLoadingTest, EveryColourTypeAndDepthArrivesAsStraightRGBA8) {
  for (const PixelCase& c : pixel_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixels_of(c.png.build()), c.rgba);
  }
}

// Decodes the same samples with and without interlacing and compares the two, so the expected
// values need no table. What the values themselves should be is settled by the pixel table above.
TEST_F(RasterLoadingTest, InterlacedImagesDecodeToTheSamePixels) {
  struct Format {
    std::uint8_t depth;
    PngColor color;
  };
  const Format formats[] = {
      {1, PngColor::grey},        {2, PngColor::grey},    {4, PngColor::grey},
      {16, PngColor::grey},       {8, PngColor::palette}, {8, PngColor::rgb},
      {16, PngColor::grey_alpha}, {16, PngColor::rgba},   {8, PngColor::rgba},
      {2, PngColor::palette},
  };
  // Sizes from a single pixel (one pass) to ones that fill all seven passes
  // and ones whose later passes are empty.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
      {1, 1}, {3, 5}, {9, 9}, {17, 2}, {2, 17}};
  for (const Format& format : formats) {
    for (auto [width, height] : sizes) {
      SCOPED_TRACE(::testing::Message() << int(format.depth) << "-bit colour type "
                                        << int(format.color) << " " << width << "x" << height);
      const std::size_t channels = testing::png_channels(format.color);
      // The largest sample at this depth; at depth 16 the unsigned shift gives 65,535 with room to
      // spare in 32 bits.
      const std::uint32_t max = (1u << format.depth) - 1;
      std::vector<std::uint16_t> samples(std::size_t{width} * height * channels);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        // An odd multiplier and a power-of-two modulus visit each value of the depth once before
        // repeating, so neighbouring samples differ. At 8 bits the run starts 17, 72, 127, and a
        // pixel put in the wrong place is likely to show.
        samples[i] = static_cast<std::uint16_t>((i * 40503u + 17) % (max + 1));
      }
      if (format.color == PngColor::palette) {
        // The palette built below has three entries. Folding the indices into 0 to 2 keeps them
        // off the black that missing entries read as, which would make different indices look
        // alike.
        for (auto& s : samples) s %= 3;
      }
      // The two builds differ in nothing but the interlacing flag.
      const auto build = [&](bool interlaced) {
        PngBuilder png(width, height, format.depth, format.color);
        png.samples(samples);
        if (format.color == PngColor::palette)
          png.palette({{{10, 0, 0}}, {{0, 20, 0}}, {{0, 0, 30}}});
        if (interlaced) png.interlaced();
        return png.build();
      };
      const Bytes progressive = pixels_of(build(false));
      // Without this check two results that were both empty or equally short would compare equal
      // and pass.
      EXPECT_EQ(progressive.size(), std::size_t{width} * height * 4);
      EXPECT_EQ(pixels_of(build(true)), progressive);
    }
  }
}

TEST_F(RasterLoadingTest, ImageDataSplitAcrossManyChunksAndAfterwardsIsFine) {
  std::vector<std::uint16_t> samples(8 * 8 * 3);
  // 8 * 8 * 3 = 192 samples, so the values run from 0 to 191 and fit 8 bits without repeating.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i);
  // The reference has its image data in one piece and no extra chunks. Everything below must
  // decode to the same pixels.
  const Bytes expected = pixels_of(PngBuilder(8, 8, 8, PngColor::rgb).samples(samples).build());
  const std::string split = PngBuilder(8, 8, 8, PngColor::rgb)
                                .samples(samples)
                                .idat_size(1)
                                .text("Comment", "before")
                                .compressed_text("Title", "early")
                                .international_text("Author", "text", true)
                                .chunk("zTXt", "not even a stream", true)
                                .chunk("abCd", "unknown ancillary")
                                .build();
  EXPECT_EQ(pixels_of(split), expected);
  // Reading stops being strict after the image data: extra bytes behind the end chunk, and in the
  // next check a missing end chunk, make no difference.
  EXPECT_EQ(pixels_of(split + "trailing bytes after the end"), expected);
  EXPECT_EQ(pixels_of(PngBuilder(8, 8, 8, PngColor::rgb).samples(samples).without_end().build()),
            expected);
}

// ---------------------------------------------------------------------------
// Limits

TEST_F(RasterLoadingTest, PixelLimitIsCheckedFromTheHeader) {
  // The smallest excess is 5,000 * 5,001 = 25,005,000 pixels. The largest, 25,000,000 on both
  // sides, is 6.25 * 10^14 and does not fit in 32 bits.
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
  };
  // Over 25,000,000 pixels, each side within the decoder's limit.
  for (Case c : {Case{5000, 5001}, Case{5001, 5000}, Case{25'000'000, 2}, Case{2, 25'000'000},
                 Case{25'000'000, 25'000'000}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    // Nothing past the header is needed to stop here.
    const std::string png = testing::png_header_only(c.width, c.height, 16, PngColor::rgba) +
                            testing::png_chunk("IDAT", "") + testing::png_chunk("IEND", "");
    auto result = load_page_raster_from_bytes(png);
    // Going over the pixel limit is a result and not an error: has_value() is true and the variant
    // holds a RasterLimit.
    ASSERT_TRUE(result.has_value()) << result.error();
    auto* limit = std::get_if<RasterLimit>(&*result);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->warning, "raster exceeds pixel limit");
    // The size from the header is passed on with the warning, unlike the encoded size limit, which
    // reports 0 by 0.
    EXPECT_EQ(limit->width, c.width);
    EXPECT_EQ(limit->height, c.height);
  }
  // And a complete file of that size stops there too.
  auto result =
      load_page_raster_from_bytes(PngBuilder(5000, 5001, 1, PngColor::grey).solid({1}).build());
  // The limit counts pixels, not bytes. At 1 bit a row takes 625 bytes and its filter byte, so all
  // 5,001 rows are about 3.1 MB of scanlines and the page is still stopped.
  ASSERT_TRUE(result.has_value()) << result.error();
  auto* limit = std::get_if<RasterLimit>(&*result);
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->warning, "raster exceeds pixel limit");
  EXPECT_EQ(limit->height, 5001u);
}

// The caller hears once that the pixels are about to be decoded: for
// every page whose header passed, whether its data then decodes or not;
// for no page refused by its header.
TEST_F(RasterLoadingTest, TellsTheCallerOnceBeforeDecodingAPageWhoseHeaderPassed) {
  const std::string good = PngBuilder(16, 16, 8, PngColor::grey).solid({9}).build();
  struct Case {
    const char* name;
    std::string bytes;
    // How often the callback must have run by the time the loader returns.
    int calls;
    // Whether the result holds a value. That includes the page over the pixel limit, which comes
    // back as a RasterLimit, so this can be true while calls is 0.
    bool loads;
  };
  const Case cases[] = {
      {"decodable", good, 1, true},
      {"broken image data", PngBuilder(16, 16, 8, PngColor::grey).image_data("no zlib").build(),
       1, false},
      {"no PNG", "not a PNG at all", 0, false},
      {"over the pixel limit", PngBuilder(5000, 5001, 1, PngColor::grey).solid({1}).build(), 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that each case counts from zero.
    int calls = 0;
    const auto result = load_page_raster_from_bytes(c.bytes, [&] { ++calls; });
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(result.has_value(), c.loads);
  }
}

// The other side of the limit: exactly 25,000,000 pixels is allowed, both as a square and as one
// single row.
TEST_F(RasterLoadingTest, PagesAtThePixelLimitDecode) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
  };
  for (Case c : {Case{5000, 5000}, Case{25'000'000, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const std::string png = PngBuilder(c.width, c.height, 1, PngColor::grey).solid({1}).build();
    auto result = load_page_raster_from_bytes(png);
    ASSERT_TRUE(result.has_value()) << result.error();
    auto* loaded = std::get_if<LoadedRaster>(&*result);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width, c.width);
    EXPECT_EQ(loaded->height, c.height);
    const auto rgba = loaded->image->rgba();
    // 25,000,000 pixels at four bytes each.
    ASSERT_EQ(rgba.size(), 100'000'000u);
    // Sample 1 at 1 bit is white, so the first pixel's red is 255. The last byte is the last
    // pixel's alpha, which shows the raster is filled to its end.
    EXPECT_EQ(rgba.front(), 255);
    EXPECT_EQ(rgba.back(), 255);
  }
}

// These sizes are over the pixel limit as well, yet they come back as errors and not as a
// RasterLimit: the decoder's limit on a side applies while the header is being read, before the
// pixels are counted.
TEST_F(RasterLoadingTest, ASideOverTheDecoderLimitIsAHeaderError) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    // With both sides too long, as in the last case, the width is the one reported.
    int status;
  };
  for (Case c : {Case{25'000'001, 1, SPNG_EUSER_WIDTH}, Case{1, 25'000'001, SPNG_EUSER_HEIGHT},
                 Case{0x7fffffff, 0x7fffffff, SPNG_EUSER_WIDTH}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(error_of(testing::png_header_only(c.width, c.height, 8, PngColor::rgba)),
              decoder_message("read PNG header", c.status));
  }
}

// ---------------------------------------------------------------------------
// Damaged and foreign content

TEST_F(RasterLoadingTest, ContentThatIsNoPNGHeaderFailsAtTheHeader) {
  const std::string good = PngBuilder(2, 2, 8, PngColor::rgb).build();
  // PNG has no 3-bit samples, so the header is well formed except for this field.
  const std::string bad_depth = testing::png_header_only(2, 2, 3, PngColor::rgb);
  // The explicit length is needed because the fifth byte is a NUL; without it the string would end
  // after four bytes.
  std::string jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11);
  jpeg += std::string(100, 'j');
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  // The header stage runs up to the first IDAT chunk's own header, which is why palette errors and
  // unknown critical chunks are found here. Cutting at 20 bytes leaves the 8-byte signature, the
  // chunk's length and type, and 4 bytes of IHDR data. Cutting 4 bytes into the IDAT chunk leaves
  // its length without its type.
  const Case cases[] = {
      {"JPEG", jpeg, SPNG_ESIGNATURE},
      {"empty", "", SPNG_IO_EOF},
      {"signature only", testing::png_signature(), SPNG_IO_EOF},
      {"header cut short", good.substr(0, 20), SPNG_IO_EOF},
      {"first chunk not IHDR",
       testing::png_signature() + testing::png_chunk("IDAT", std::string(13, '\0')), SPNG_ENOIHDR},
      {"IHDR of the wrong length",
       testing::png_signature() + testing::png_chunk("IHDR", std::string(12, '\1')),
       SPNG_EIHDR_SIZE},
      {"zero width", testing::png_header_only(0, 5, 8, PngColor::rgb), SPNG_EWIDTH},
      {"bit depth the colour type has not", bad_depth, SPNG_EBIT_DEPTH},
      {"bad IHDR CRC", testing::png_with_bad_crc(good, "IHDR"), SPNG_ECHUNK_CRC},
      {"palette image without palette", PngBuilder(2, 2, 8, PngColor::palette).build(),
       SPNG_ENOPLTE},
      {"bad PLTE CRC",
       testing::png_with_bad_crc(
           PngBuilder(1, 1, 8, PngColor::palette).palette({{{1, 2, 3}}}).build(), "PLTE"),
       SPNG_ECHUNK_CRC},
      {"unknown critical chunk", PngBuilder(2, 2, 8, PngColor::rgb).chunk("ABCD", "x").build(),
       SPNG_ECHUNK_UNKNOWN_CRITICAL},
      {"truncated before the image data", good.substr(0, testing::png_find_chunk(good, "IDAT") + 4),
       SPNG_IO_EOF},
      {"no image data",
       good.substr(0, testing::png_find_chunk(good, "IDAT")) + testing::png_chunk("IEND", ""),
       SPNG_ECHUNK_POS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.bytes), decoder_message("read PNG header", c.status));
  }
}

TEST_F(RasterLoadingTest, BrokenImageDataFailsTheDecode) {
  std::vector<std::uint16_t> samples(16 * 16 * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 7);
  // A fresh builder on every call, so the data one case swaps in does not reach the next.
  const auto base = [&] { return PngBuilder(16, 16, 8, PngColor::rgba).samples(samples); };
  const std::string good = base().build();
  // The intact zlib stream of this image, which the cases below damage in different ways.
  const std::string stream = base().compressed_scanlines();
  const std::size_t idat = testing::png_find_chunk(good, "IDAT");

  std::string bad_adler = stream;
  // A zlib stream ends with its Adler-32 checksum, so flipping a bit of the last byte leaves all
  // the rows readable and spoils just the check.
  bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
  // Sixteen rows of a filter byte and 16 * 4 sample bytes, 1,040 bytes in all. Offset 0 is the
  // first row's filter byte.
  std::string bad_filter_raw(16 * (1 + 16 * 4), '\0');
  bad_filter_raw[0] = 5;  // no such filter type
  // Eight of the sixteen rows the header promises. The stream is complete with a correct checksum,
  // so the failure comes from the missing rows alone.
  std::string short_raw(8 * (1 + 16 * 4), '\0');

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Offsets count from the chunk's length field: 8 bytes of chunk header, and in the first case 20
  // bytes of image data behind it.
  const Case cases[] = {
      {"truncated in the image data", good.substr(0, idat + 8 + 20)},
      {"truncated after the image data chunk header", good.substr(0, idat + 8)},
      {"image data not deflate", base().image_data("this is not a zlib stream at all").build()},
      {"image data checksum wrong", base().image_data(bad_adler).build()},
      {"image data stream cut short",
       base().image_data(stream.substr(0, stream.size() / 2)).build()},
      {"too few scanlines", base().image_data(testing::zlib_compress(short_raw)).build()},
      {"unknown filter type", base().image_data(testing::zlib_compress(bad_filter_raw)).build()},
      {"bad CRC on image data that goes on",
       testing::png_with_bad_crc(base().idat_size(16).build(), "IDAT")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = error_of(c.bytes);
    // The cases fail for different reasons inside the decoder, so what is pinned is the stage; the
    // next check makes sure some description follows it.
    EXPECT_TRUE(error.starts_with("decode PNG: ")) << error;
    EXPECT_GT(error.size(), std::string_view("decode PNG: ").size());
  }
}

TEST_F(RasterLoadingTest, DamagedAncillaryChunksAreDropped) {
  const std::string profile = as_string(srgb_profile());
  // A single pixel that every damaged chunk below must leave at 77.
  const auto base = [] { return PngBuilder(1, 1, 8, PngColor::grey).samples({77}); };
  const Bytes expected = {77, 77, 77, 255};
  EXPECT_EQ(pixels_of(testing::png_with_bad_crc(base().text("Comment", "x").build(), "tEXt")),
            expected);
  EXPECT_EQ(
      pixels_of(testing::png_with_bad_crc(base().compressed_text("Comment", "x").build(), "zTXt")),
      expected);
  // A keyword, its NUL and a method byte, followed by 7 bytes that are no zlib stream: 10 in all,
  // given as a length because of the NULs.
  EXPECT_EQ(pixels_of(base().chunk("zTXt", std::string("k\0\0garbage", 10)).build()), expected);
  EXPECT_EQ(pixels_of(base().chunk("gAMA", "\0\0").build()), expected);  // wrong length
}

// ---------------------------------------------------------------------------
// Embedded colour profiles

class RasterProfileTest : public RasterLoadingTest {
 protected:
  // The profile bytes that reached the image's colour space (empty: sRGB).
  static Bytes kept_profile(const std::string& png) {
    // The page is loaded in full, so a profile that made the page fail shows up as a test failure
    // and does not pass for a fallback.
    auto result = load_page_raster_from_bytes(png);
    if (!result) {
      // The ASSERT macros return without a value and cannot be used in a function that returns
      // one, so failures are recorded by hand. The empty result alone would look like sRGB.
      ADD_FAILURE() << result.error();
      return {};
    }
    auto* loaded = std::get_if<LoadedRaster>(&*result);
    if (loaded == nullptr) {
      ADD_FAILURE() << "early page";
      return {};
    }
    const apple::CGColorSpace* space = loaded->image->color_space();
    // Checked on every call, so the fallback colour space has to be an RGB one too.
    EXPECT_EQ(apple::CGColorSpaceGetModel(space), apple::kCGColorSpaceModelRGB);
    // Copied out because result, and the image it holds, end with this function.
    return Bytes(space->icc_profile().begin(), space->icc_profile().end());
  }
  static PngBuilder base() { return PngBuilder(2, 1, 8, PngColor::rgb); }
};

TEST_F(RasterProfileTest, AnRGBProfileWithinTheLimitIsUsed) {
  const Bytes profile = srgb_profile();
  EXPECT_EQ(kept_profile(base().icc_profile(as_string(profile)).build()), profile);
  Bytes at_limit = profile;
  // Grows the profile to the limit with zero bytes. The comparison below wants all of them back,
  // so a profile of exactly this size is neither refused nor trimmed.
  at_limit.resize(kIccProfileLimitBytes);
  EXPECT_EQ(kept_profile(base().icc_profile(as_string(at_limit)).build()), at_limit);
}

TEST_F(RasterProfileTest, AnUnusableProfileFallsBackToSRGBSilently) {
  Bytes over_limit = srgb_profile();
  // One byte past the limit, the smallest size that must be turned down.
  over_limit.resize(kIccProfileLimitBytes + 1);
  const std::string grey_bytes = as_string(grey_profile());

  struct Case {
    const char* name;
    std::string png;
  };
  // Payloads with NULs inside are given with their lengths. The case after the palette is put
  // together chunk by chunk, because its iCCP chunk has to stand behind PLTE, where the PNG
  // standard does not allow it.
  const Case cases[] = {
      {"no profile", base().build()},
      {"over the size limit", base().icc_profile(as_string(over_limit)).build()},
      {"far over the size limit", base().icc_profile(std::string(40 << 20, 'x')).build()},
      {"grey profile", base().icc_profile(grey_bytes).build()},
      {"not a profile", base().icc_profile("plainly not an ICC profile").build()},
      {"not deflate", base().chunk("iCCP", std::string("name\0\0not deflate", 17)).build()},
      {"unknown compression method",
       base().chunk("iCCP", std::string("name\0\1", 6) + testing::zlib_compress("x")).build()},
      {"bad CRC",
       testing::png_with_bad_crc(base().icc_profile(as_string(srgb_profile())).build(), "iCCP")},
      {"after the palette",
       testing::png_header_only(2, 1, 8, PngColor::rgb) + testing::png_chunk("PLTE", "\1\1\1") +
           testing::png_chunk("iCCP", std::string("n\0\0", 3) +
                                          testing::zlib_compress(as_string(srgb_profile()))) +
           testing::png_chunk("IDAT", base().compressed_scanlines()) +
           testing::png_chunk("IEND", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty stands for sRGB. A page that failed to load would also return empty but has already
    // been recorded as a failure.
    EXPECT_EQ(kept_profile(c.png), Bytes{});
  }
}

// Which iCCP chunk the page's colour space comes from.
TEST_F(RasterProfileTest, OnlyTheFirstWellFormedProfileAheadOfThePaletteCounts) {
  const Bytes profile = srgb_profile();
  const std::string stream = testing::zlib_compress(as_string(profile));
  // The same profile with four more bytes: usable, and told apart.
  Bytes longer = profile;
  // Adds four zero bytes. Should the second profile win in the case below, the kept bytes would be
  // these and not equal profile.
  longer.resize(profile.size() + 4);
  std::string bad_adler = stream;
  bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
  // Takes the chunk's whole payload (keyword, NUL, method byte, zlib stream), so that a case can
  // leave out or damage any one part.
  const auto iccp = [](std::string payload) {
    return base().chunk("iCCP", std::move(payload));
  };
  PngBuilder after_many = base();
  // Cycles through the three kinds of text chunk, 1,000 of each, with the flag of the
  // international ones alternating: true at i = 2, false at i = 5.
  for (int i = 0; i < 3000; ++i) {
    const std::string text = std::to_string(i);
    if (i % 3 == 0) after_many.text("Comment", text);
    if (i % 3 == 1) after_many.compressed_text("Comment", text);
    if (i % 3 == 2) after_many.international_text("Comment", text, i % 2 == 0);
  }
  after_many.icc_profile(as_string(profile));

  struct Case {
    const char* name;
    std::string png;
    // True: exactly the bytes of profile are kept. False: the page falls back to sRGB.
    bool used;
  };
  // The first iCCP chunk decides: if it is damaged, a good one behind it is not tried. The short
  // stream loses 5 bytes, the 4 of its checksum and one before them, whereas surplus bytes behind
  // a complete stream do no harm.
  const Case cases[] = {
      {"keyword of 79 bytes", iccp(std::string(79, 'k') + "\0\0"s + stream).build(), true},
      {"keyword of 80 bytes", iccp(std::string(80, 'k') + "\0\0"s + stream).build(), false},
      {"empty keyword", iccp("\0\0"s + stream).build(), false},
      {"keyword without its NUL", iccp(std::string(79, 'k')).build(), false},
      {"no compression method", iccp("k\0"s).build(), false},
      {"empty chunk", iccp("").build(), false},
      {"bytes after the stream", iccp("k\0\0"s + stream + "more").build(), true},
      {"stream cut short", iccp("k\0\0"s + stream.substr(0, stream.size() - 5)).build(), false},
      {"stream checksum wrong", iccp("k\0\0"s + bad_adler).build(), false},
      {"stream of nothing", iccp("k\0\0"s + testing::zlib_compress("")).build(), false},
      {"ahead of a suggested palette",
       base().icc_profile(as_string(profile)).palette({{{1, 2, 3}}}).build(), true},
      {"after thousands of text chunks", after_many.build(), true},
      {"a second profile is ignored",
       base().icc_profile(as_string(profile)).icc_profile(as_string(longer)).build(), true},
      {"a damaged first hides the second",
       iccp("k\0\0not deflate"s).icc_profile(as_string(profile)).build(), false},
      {"after the image data",
       base().chunk("iCCP", "k\0\0"s + stream, /*after_image_data=*/true).build(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kept_profile(c.png), c.used ? profile : Bytes{});
  }
}

// Profile and text chunks inflate: a few megabytes can make gigabytes. The
// decoder never sees them and the profile is inflated only just past its
// limit, so however far such a chunk would inflate it costs about a
// megabyte at most and never refuses the page, wherever it stands.
TEST_F(RasterProfileTest, InflatingChunksNeverRefuseThePage) {
  // Past every 32-bit count, and twenty times the decoder's memory.
  const std::string bomb = testing::zlib_zero_bomb((std::uint64_t{4} << 30) + 1);
  // One such text stays within the decoder's memory limit, but the five added below come to 5/4 of
  // it, so they would go over it together if they were inflated and kept.
  const std::string quarter = testing::zlib_zero_bomb(kDecoderMemoryLimitBytes / 4);
  const auto image = [] { return base().samples({10, 20, 30, 40, 50, 60}); };
  const Bytes pixels = {10, 20, 30, 255, 40, 50, 60, 255};
  PngBuilder several = image();
  for (int i = 0; i < 5; ++i) {
    several.chunk("zTXt", "k" + std::to_string(i) + "\0\0"s + quarter);
  }
  struct Case {
    const char* name;
    std::string png;
  };
  // The iTXt payload is a keyword and its NUL, the compression flag set to 1, method 0, and an
  // empty language tag and translated keyword, each just its NUL; the compressed text follows.
  const Case cases[] = {
      {"profile", image().chunk("iCCP", "n\0\0"s + bomb).build()},
      {"compressed text", image().chunk("zTXt", "k\0\0"s + bomb).build()},
      {"international text", image().chunk("iTXt", "k\0\1\0\0\0"s + bomb).build()},
      {"several texts together", several.build()},
      {"after the image data", image().chunk("zTXt", "k\0\0"s + bomb, true).build()},
      {"ahead of a suggested palette",
       image().chunk("iTXt", "k\0\1\0\0\0"s + bomb).palette({{{1, 2, 3}}}).build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixels_of(c.png), pixels);
    // Loads the file a second time to see its colour space: the oversized profile is dropped for
    // sRGB, and the text bombs leave none behind.
    EXPECT_EQ(kept_profile(c.png), Bytes{});
  }
  // The bombs are genuine: as image data one inflates, checksum and all, to
  // 1,000 black rows of 1,000 pixels, each with its filter byte.
  const Bytes black = pixels_of(PngBuilder(1000, 1000, 8, PngColor::grey)
                                    .image_data(testing::zlib_zero_bomb(1000 * 1001))
                                    .build());
  ASSERT_EQ(black.size(), 4'000'000u);
  for (std::size_t i = 0; i < black.size(); i += 4) {
    // The OR of the three channels is 0 only if each of them is.
    ASSERT_EQ(black[i] | black[i + 1] | black[i + 2], 0) << i;
    ASSERT_EQ(black[i + 3], 255) << i;
  }
}

// ---------------------------------------------------------------------------
// Chunk lengths and truncation

std::uint32_t chunk_length(std::string_view png, std::size_t at) {
  // The first four bytes at a chunk's offset are its length, high byte first: 00 00 01 02 reads as
  // 258. The caller must pass an offset with four bytes behind it, as nothing is checked here.
  std::uint32_t length = 0;
  // The cast to unsigned char matters where char is signed: a byte of 0xff would widen to -1 and
  // set all the higher bits.
  for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[at + i]);
  return length;
}

// Overwrites the length in place, high byte first, with shifts of 24, 16, 8 and 0. The payload
// stays as it was, and so does the CRC, which covers the type and data but not the length.
std::string with_chunk_length(std::string png, std::size_t at, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(length >> (24 - 8 * i));
  return png;
}

// A chunk that claims more bytes than the file holds, or more than 2^31 - 1,
// is damage the decoder reports at the stage that meets it, whichever chunk
// it is; only after the image data is it never read.
TEST_F(RasterLoadingTest, ChunkLengthsPastTheEndAreErrors) {
  // Holds one chunk of each kind the cases alter. On an RGB image the palette is merely a
  // suggestion, so it does not affect the pixels.
  const auto builder = [] {
    return PngBuilder(3, 1, 8, PngColor::rgb)
        .samples({1, 2, 3, 4, 5, 6, 7, 8, 9})
        .palette({{{1, 2, 3}}})
        .text("Comment", "before")
        .icc_profile(as_string(srgb_profile()))
        .idat_size(10);
  };
  const std::string png = builder().chunk("tEXt", "k\0after"s, true).build();
  // A length equal to the whole file's size runs past the end from any chunk, since each one
  // starts behind the signature.
  const auto past_end = static_cast<std::uint32_t>(png.size());
  struct Case {
    const char* type;
    std::uint32_t length;
    std::string expected;
  };
  // IDAT shows the line between the stages. A length that is merely too long passes with the
  // chunk's header and fails once the data is read; 0x80000000, one more than 2^31 - 1, is refused
  // with the chunk header itself, still in the header stage.
  const Case cases[] = {
      {"tEXt", past_end, decoder_message("read PNG header", SPNG_IO_EOF)},
      {"iCCP", past_end, decoder_message("read PNG header", SPNG_IO_EOF)},
      {"PLTE", past_end, decoder_message("read PNG header", SPNG_IO_EOF)},
      {"IDAT", past_end, decoder_message("decode PNG", SPNG_IO_EOF)},
      {"tEXt", 0x8000'0000, decoder_message("read PNG header", SPNG_ECHUNK_STDLEN)},
      {"iCCP", 0xffff'ffff, decoder_message("read PNG header", SPNG_ECHUNK_STDLEN)},
      {"IDAT", 0x8000'0000, decoder_message("read PNG header", SPNG_ECHUNK_STDLEN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " of length " << c.length);
    EXPECT_EQ(error_of(with_chunk_length(png, testing::png_find_chunk(png, c.type), c.length)),
              c.expected);
  }
  const std::vector<std::size_t> chunks = testing::png_chunk_offsets(png);
  // Counted from the back, because the file has two tEXt chunks and the search by type used above
  // finds the one ahead of the image data.
  const std::size_t after = chunks[chunks.size() - 2];  // the text before IEND
  ASSERT_EQ(png.compare(after + 4, 4, "tEXt"), 0);
  // The reference is built without the trailing text, so a false length there costs nothing but
  // the chunk itself.
  EXPECT_EQ(pixels_of(with_chunk_length(png, after, past_end)),
            pixels_of(builder().build()));
}

// Cut short anywhere, a file is refused by the stage that meets the end:
// the header up to the first image data chunk's header, the decoding within
// the image data, up to the last image data chunk's CRC. Once all the image
// data is there it decodes as before.
TEST_F(RasterLoadingTest, TruncationAnywhereIsAnErrorUntilTheImageDataEnds) {
  const auto builder = [] {
    return PngBuilder(5, 3, 4, PngColor::palette)
        .palette({{{9, 8, 7}}, {{6, 5, 4}}, {{3, 2, 1}}})
        .transparency(std::string("\x80", 1))
        .samples({0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2})
        .icc_profile(as_string(srgb_profile()))
        .text("Comment", "before")
        .compressed_text("Title", "zipped")
        .chunk("tEXt", "k\0after"s, true);
  };
  const Bytes expected = pixels_of(builder().build());
  ASSERT_EQ(expected.size(), 5u * 3 * 4);

  // The larger size keeps the image data in one chunk, the smaller spreads it over several, so
  // cuts also fall between IDAT chunks and inside their CRCs.
  for (std::size_t idat_size : {std::size_t{1} << 20, std::size_t{6}}) {
    const std::string png = builder().idat_size(idat_size).build();
    // Where the first image data chunk starts and the last one ends.
    std::size_t first_image_data = std::string::npos;
    std::size_t image_data_end = 0;
    for (std::size_t at : testing::png_chunk_offsets(png)) {
      if (png.compare(at + 4, 4, "IDAT") != 0) continue;
      // Starts from npos, the largest value, so the first IDAT chunk found replaces it.
      first_image_data = std::min(first_image_data, at);
      // A chunk is 12 bytes longer than its data: length, type and CRC take 4 each. Each IDAT
      // chunk overwrites the last, which leaves the offset just past the final CRC.
      image_data_end = at + 12 + chunk_length(png, at);
    }
    ASSERT_NE(first_image_data, std::string::npos);

    bool decoded = false;
    // Tries every proper prefix of the file, from nothing to one byte short of the whole.
    for (std::size_t size = 0; size < png.size(); ++size) {
      SCOPED_TRACE(::testing::Message() << "IDAT chunks of " << idat_size << " bytes, cut to "
                                        << size << " of " << png.size());
      auto result = load_page_raster_from_bytes(std::string_view(png).substr(0, size));
      // The 8 bytes are the length and type of the first IDAT chunk. Until both are there, the
      // header stage is still reading.
      if (size < first_image_data + 8) {
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(result.error().starts_with("read PNG header: ")) << result.error();
      } else if (!result.has_value()) {
        EXPECT_TRUE(result.error().starts_with("decode PNG: ")) << result.error();
        // The outcome may change once, from refused to decoded; a longer cut must not fail after a
        // shorter one has passed.
        EXPECT_FALSE(decoded) << "refused after a shorter cut decoded";
        // Together with the lower bound in the branch below, this puts the change exactly at
        // image_data_end.
        EXPECT_TRUE(size < image_data_end) << result.error();
      } else {
        decoded = true;
        EXPECT_GE(size, image_data_end);
        // The reference points into result, which lives to the end of this pass.
        const auto& image = std::get<LoadedRaster>(*result).image;
        EXPECT_EQ(Bytes(image->rgba().begin(), image->rgba().end()), expected);
      }
    }
    // The text and end chunks follow the image data, so some cuts lie past its end. This makes
    // sure the decoding branch really ran.
    EXPECT_TRUE(decoded);
  }
}

// ---------------------------------------------------------------------------
// Reading the file

class RasterFileTest : public RasterLoadingTest {
 protected:
  // Writes the bytes and, given a size of 0 or more, sets the file to that size; -1 leaves it as
  // written. A size below bytes.size() would cut the content.
  std::string write(const std::string& name, const std::string& bytes, off_t size = -1) {
    const std::string path = temp_.write(name, bytes);
    // Growing the file leaves a hole: a large file that takes no space.
    if (size >= 0) {
      EXPECT_EQ(::truncate(path.c_str(), size), 0);
    }
    return path;
  }

  // Has to be declared ahead of folder_, whose initializer calls path() on it; members are
  // initialized in the order they are declared.
  testing::TempFolder temp_{"pellora-raster"};
  const std::string folder_ = temp_.path();
};

TEST_F(RasterFileTest, ReadsAndDecodesTheFile) {
  const std::string path =
      write("page.png", PngBuilder(2, 1, 8, PngColor::grey).samples({3, 4}).build());
  auto result = load_page_raster(path);
  ASSERT_TRUE(result.has_value()) << result.error();
  auto* loaded = std::get_if<LoadedRaster>(&*result);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->width, 2u);
  EXPECT_EQ(loaded->height, 1u);
  EXPECT_EQ(Bytes(loaded->image->rgba().begin(), loaded->image->rgba().end()),
            (Bytes{3, 3, 3, 255, 4, 4, 4, 255}));
}

TEST_F(RasterFileTest, EncodedSizeLimitIsInclusive) {
  const std::string png = PngBuilder(1, 1, 8, PngColor::grey).samples({9}).build();
  // The PNG is followed by zeros up to the limit. It decodes because bytes behind the end chunk
  // are ignored.
  const std::string at_limit = write("at.png", png, kEncodedPngLimitBytes);
  auto result = load_page_raster(at_limit);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(std::holds_alternative<LoadedRaster>(*result));

  // The cast comes before the multiplication, so the larger size is worked out as off_t.
  for (off_t size : {off_t(kEncodedPngLimitBytes + 1), off_t(kEncodedPngLimitBytes) * 4}) {
    const std::string over = write("over.png", png, size);
    auto over_result = load_page_raster(over);
    ASSERT_TRUE(over_result.has_value()) << over_result.error();
    auto* limit = std::get_if<RasterLimit>(&*over_result);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->warning, "encoded PNG exceeds limit");
    // The file is turned down by its encoded size, so there are no header dimensions to report.
    EXPECT_EQ(limit->width, 0u);
    EXPECT_EQ(limit->height, 0u);
  }
}

TEST_F(RasterFileTest, UnreadablePathsFailToReadThePage) {
  const std::string missing = folder_ + "/missing.png";
  // 14 characters with a NUL after the first 9. Taken as a C string, the path would end there and
  // name the page.png written next.
  const std::string with_nul = folder_ + std::string("/page.png\0.txt", 14);
  // This file must exist for the NUL case to mean anything: cut at the NUL, the path would load a
  // good page, where EINVAL is expected.
  write("page.png", PngBuilder(1, 1, 8, PngColor::grey).build());
  struct Case {
    std::string path;
    int errnum;
  };
  // A missing file, a folder, and a path with a NUL inside. All three fail in the reading stage,
  // before any PNG check.
  for (const Case& c : {Case{missing, ENOENT}, Case{folder_, EISDIR}, Case{with_nul, EINVAL}}) {
    SCOPED_TRACE(c.path);
    auto result = load_page_raster(c.path);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "read page: " + io::system_error_text(c.errnum));
  }
}

TEST_F(RasterFileTest, FileNameDoesNotDecideTheFormat) {
  // The content has a JPEG's first bytes under a .png name. It has to fail on its signature, and
  // the PNG named .jpg below has to load.
  const std::string jpeg_named_png =
      write("photo.png", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00 more bytes of JPEG", 30));
  auto result = load_page_raster(jpeg_named_png);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), std::string("read PNG header: ") + spng_strerror(SPNG_ESIGNATURE));
  const std::string png_named_jpeg =
      write("photo.jpg", PngBuilder(1, 1, 8, PngColor::grey).build());
  auto loaded = load_page_raster(png_named_jpeg);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_TRUE(std::holds_alternative<LoadedRaster>(*loaded));
}

TEST_F(RasterLoadingTest, ImageFailuresCarryTheStagePrefix) {
  const std::string png = PngBuilder(1, 1, 8, PngColor::grey).build();
  // The switches are shared state that the loader's platform calls consult, so they are set just
  // before the call they should break.
  apple::platform_faults() = {.fail_image = true};
  EXPECT_EQ(error_of(png), "create CGImage");
  // Assigning a whole new value also clears fail_image, so the provider is the one thing failing
  // here.
  apple::platform_faults() = {.fail_data_provider = true};
  EXPECT_EQ(error_of(png), "create CGDataProvider");
  // Clears the switches so that they do not carry over into later tests. The checks above are
  // EXPECT and not ASSERT, so this line is reached even when one fails.
  apple::platform_faults() = {};
}

}  // namespace
}  // namespace pellora::vision
