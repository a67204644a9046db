#include "png/raster_loading.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "io/file.h"
#include "png/chunk_filter.h"
#include "png/decoder_memory.h"
#include "png/icc_profile.h"
#include "png/make_image.h"
#include "system/cores.h"

namespace pellora::vision {
namespace {

std::string decoder_text(int status) { return spng_strerror(status); }

// The decoder allocates through the memory budget (decoder_memory.h).
spng_alloc budget_allocator = {budget_malloc, budget_realloc, budget_calloc, budget_free};

struct DecoderFree {
  void operator()(spng_ctx* decoder) const noexcept { spng_ctx_free(decoder); }
};
using Decoder = std::unique_ptr<spng_ctx, DecoderFree>;

// The decoder reads the file through the chunk filter, which copies each
// piece it asks for (at most a few kilobytes at a time) out of the bytes
// in memory, or for the image data out of what it inflated.
int read_filtered(spng_ctx*, void* filter, void* destination, std::size_t length) {
  const bool read = static_cast<PngChunkFilter*>(filter)->read(
      std::span(static_cast<std::uint8_t*>(destination), length));
  return read ? 0 : SPNG_IO_EOF;
}

// The decoder settings. The memory setting also bounds any single chunk.
// The decoder computes no CRC and no zlib checksum (the context is made
// with SPNG_CTX_IGNORE_ADLER32): the filter checks the file's own and gives
// the decoder image data of its making (chunk_filter.h).
int configure(spng_ctx* decoder, PngChunkFilter& filter) {
  if (int status = spng_set_image_limits(decoder, kDecoderSideLimit, kDecoderSideLimit)) {
    return status;
  }
  if (int status =
          spng_set_chunk_limits(decoder, kDecoderMemoryLimitBytes, kDecoderMemoryLimitBytes)) {
    return status;
  }
  if (int status = spng_set_crc_action(decoder, SPNG_CRC_USE, SPNG_CRC_USE)) return status;
  if (int status = spng_set_option(decoder, SPNG_KEEP_UNKNOWN_CHUNKS, 0)) return status;
  return spng_set_png_stream(decoder, read_filtered, &filter);
}

// Reads the signature, IHDR and every chunk the filter passes on ahead of
// the image data, the part of the file that describes the image, so that a
// damaged header, palette or unknown critical chunk is refused here. The
// decoder reads those chunks on the first request for any of them; an
// absent palette is no failure.
int read_header(spng_ctx* decoder, spng_ihdr& header) {
  if (int status = spng_get_ihdr(decoder, &header)) return status;
  spng_plte palette{};
  const int status = spng_get_plte(decoder, &palette);
  return status == SPNG_ECHUNKAVAIL ? 0 : status;
}

// The decoder reports the end of the image either with the last row or,
// after an interlaced image whose last pass is not the seventh, only when
// asked for the next one.
int end_or_failure(int status) { return status == SPNG_EOI ? 0 : status; }

// Adam7 pass geometry: where a pass's scanline starts and its pixel step.
constexpr std::uint32_t kPassXStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kPassXStep[7] = {8, 8, 4, 4, 2, 2, 1};

// 8-bit sources decode straight into the raster, row by row; for 8-bit
// RGBA that is the only time the pixels are written.
int decode_8bit_rows(spng_ctx* decoder, Raster& raster) {
  const std::size_t stride = std::size_t{raster.width} * 4;
  for (;;) {
    spng_row_info row{};
    if (int status = spng_get_row_info(decoder, &row)) return end_or_failure(status);
    if (row.row_num >= raster.height) return SPNG_EINTERNAL;
    const int status =
        spng_decode_row(decoder, raster.pixels.get() + std::size_t{row.row_num} * stride, stride);
    if (status == SPNG_EOI) return 0;
    if (status != 0) return status;
  }
}

// Decodes the image scanline by scanline through one scratch row of
// scratch_bytes; convert(row, scratch, out) writes each into out, its
// row of the raster, returning a decoder status.
template <typename Convert>
int decode_through_scratch(spng_ctx* decoder, Raster& raster, std::size_t scratch_bytes,
                           Convert convert) {
  const auto scratch = std::make_unique_for_overwrite<std::uint8_t[]>(scratch_bytes);
  const std::size_t stride = std::size_t{raster.width} * 4;
  for (;;) {
    spng_row_info row{};
    if (int status = spng_get_row_info(decoder, &row)) return end_or_failure(status);
    if (row.row_num >= raster.height) return SPNG_EINTERNAL;
    const int status = spng_decode_scanline(decoder, scratch.get(), scratch_bytes);
    if (status != 0 && status != SPNG_EOI) return status;
    std::uint8_t* out = raster.pixels.get() + std::size_t{row.row_num} * stride;
    if (int failure = convert(row, scratch.get(), out)) return failure;
    if (status == SPNG_EOI) return 0;
  }
}

// 16-bit sources pass through a 16-bit scratch row, so the whole image
// never exists at 16 bits beside the 8-bit raster. Each sample v becomes
// v / 257 rounded to nearest; the decoder's own reduction would truncate.
int decode_16bit_scanlines(spng_ctx* decoder, const spng_ihdr& header, Raster& raster) {
  const std::uint32_t width = raster.width;
  const bool interlaced = header.interlace_method != SPNG_INTERLACE_NONE;
  return decode_through_scratch(
      decoder, raster, std::size_t{width} * 8,
      [width, interlaced](const spng_row_info& row, const std::uint8_t* in,
                          std::uint8_t* out) -> int {
        std::uint32_t x = 0;
        std::uint32_t step = 1;
        if (interlaced) {
          if (row.pass < 0 || row.pass > 6) return SPNG_EINTERNAL;
          x = kPassXStart[row.pass];
          step = kPassXStep[row.pass];
        }
        for (; x < width; x += step, in += 8) {
          std::uint16_t samples[4];
          std::memcpy(samples, in, sizeof samples);
          std::uint8_t* pixel = out + std::size_t{x} * 4;
          for (int channel = 0; channel < 4; ++channel) {
            pixel[channel] = static_cast<std::uint8_t>((samples[channel] + 128u) / 257u);
          }
        }
        return 0;
      });
}

// Whether the image is grey (of any depth but 16), 8-bit RGB or a palette
// image, without transparency and not interlaced: most pages. Their rows
// are taken from the decoder as they are stored and widened to RGBA here,
// in a small part of the time the decoder's own conversion takes (a
// bilevel page took the decoder some 350 instructions a pixel).
bool widened_here(spng_ctx* decoder, const spng_ihdr& header) {
  if (header.interlace_method != SPNG_INTERLACE_NONE) return false;
  switch (header.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
      if (header.bit_depth == 16) return false;
      break;
    case SPNG_COLOR_TYPE_TRUECOLOR:
      if (header.bit_depth != 8) return false;
      break;
    case SPNG_COLOR_TYPE_INDEXED:
      break;
    default:
      return false;
  }
  spng_trns transparency{};
  return spng_get_trns(decoder, &transparency) == SPNG_ECHUNKAVAIL;
}

// The stored rows of an image widened_here, widened to opaque RGBA. Grey
// below 8 bits scales to the full 8-bit range by repeating its bits, and
// a palette index past the palette's end reads black, as in the decoder's
// own conversion.
int decode_widened_rows(spng_ctx* decoder, const spng_ihdr& header, Raster& raster) {
  const std::size_t width = raster.width;
  const unsigned depth = header.bit_depth;
  if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR) {
    return decode_through_scratch(
        decoder, raster, width * 3,
        [width](const spng_row_info&, const std::uint8_t* in, std::uint8_t* out) -> int {
          for (std::size_t x = 0; x < width; ++x, out += 4, in += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
          }
          return 0;
        });
  }
  // The colour of each value a grey or palette sample may take.
  std::array<std::array<std::uint8_t, 3>, 256> colours{};
  const unsigned values = 1u << depth;
  if (header.color_type == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte palette{};
    if (int status = spng_get_plte(decoder, &palette)) return status;
    for (std::size_t i = 0; i < std::min<std::size_t>(values, palette.n_entries); ++i) {
      colours[i] = {palette.entries[i].red, palette.entries[i].green, palette.entries[i].blue};
    }
  } else {
    for (unsigned i = 0; i < values; ++i) {
      const auto level = static_cast<std::uint8_t>(i * 255 / (values - 1));
      colours[i] = {level, level, level};
    }
  }
  return decode_through_scratch(
      decoder, raster, (width * depth + 7) / 8,
      [width, depth, &colours](const spng_row_info&, const std::uint8_t* in,
                               std::uint8_t* out) -> int {
        const unsigned mask = (1u << depth) - 1;
        for (std::size_t x = 0; x < width; ++x, out += 4) {
          // Samples below 8 bits are packed from each byte's highest bit.
          const std::size_t bit = x * depth;
          const unsigned value = depth == 8 ? in[x] : (in[bit / 8] >> (8 - depth - bit % 8)) & mask;
          out[0] = colours[value][0];
          out[1] = colours[value][1];
          out[2] = colours[value][2];
          out[3] = 255;
        }
        return 0;
      });
}

// An image whose rows as stored (about its image data inflated) come to
// less than this is inflated as the decoder reads it: a thread would save
// too little.
constexpr std::size_t kInflateAheadMinBytes = 4 << 20;

// Whether the image's rows as stored come to at least kInflateAheadMinBytes.
bool worth_inflating_ahead(spng_ctx* decoder) {
  std::size_t stored_bytes = 0;
  return spng_decoded_image_size(decoder, SPNG_FMT_PNG, &stored_bytes) == 0 &&
         stored_bytes >= kInflateAheadMinBytes;
}

// Decodes the image data into a new raster; an error is a decoder status.
std::expected<Raster, int> decode_raster(spng_ctx* decoder, const spng_ihdr& header) {
  const bool sixteen_bit = header.bit_depth == 16;
  const bool widen = widened_here(decoder, header);
  const int format = widen ? SPNG_FMT_PNG : sixteen_bit ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  const int flags = widen ? SPNG_DECODE_PROGRESSIVE : SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE;
  if (int status = spng_decode_image(decoder, nullptr, 0, format, flags)) {
    return std::unexpected(status);
  }
  Raster raster{header.width, header.height, nullptr};
  raster.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(raster.byte_count());
  const int status = widen         ? decode_widened_rows(decoder, header, raster)
                     : sixteen_bit ? decode_16bit_scanlines(decoder, header, raster)
                                   : decode_8bit_rows(decoder, raster);
  if (status != 0) return std::unexpected(status);
  return raster;
}

}  // namespace

std::expected<RasterLoad, std::string> load_page_raster(std::string_view png_path,
                                                        const BeforeDecoding& before_decoding) {
  std::string png_bytes;
  {
    // A named pipe without a writer must not hold the page forever.
    std::expected<io::File, std::string> file =
        io::File::open_read_only(png_path, /*wait_for_writer=*/false);
    if (!file) return std::unexpected("read page: " + file.error());
    std::expected<std::string, std::string> read =
        io::read_at_most(*file, kEncodedPngLimitBytes + 1);
    file->close();
    if (!read) return std::unexpected("read page: " + read.error());
    png_bytes = std::move(*read);
  }
  if (png_bytes.size() > kEncodedPngLimitBytes) {
    return RasterLimit{"encoded PNG exceeds limit", 0, 0};
  }
  return load_page_raster_from_bytes(png_bytes, before_decoding);
}

std::expected<RasterLoad, std::string> load_page_raster_from_bytes(
    std::string_view png_bytes, const BeforeDecoding& before_decoding) {
  const auto fail = [](std::string text) { return std::unexpected(std::move(text)); };

  // Declared first so that it outlives the decoder reading through it.
  PngChunkFilter filter(png_bytes);
  // When the filter ends the file at a fault, the decoder reports only the
  // end of the file: the fault is the reason.
  const auto reason = [&](int status) {
    return decoder_text(filter.fault() != 0 ? filter.fault() : status);
  };
  Decoder decoder(spng_ctx_new2(&budget_allocator, SPNG_CTX_IGNORE_ADLER32));
  if (!decoder) return fail("read PNG header: " + decoder_text(SPNG_EMEM));
  if (int status = configure(decoder.get(), filter)) {
    return fail("read PNG header: " + decoder_text(status));
  }
  spng_ihdr header{};
  if (int status = read_header(decoder.get(), header)) {
    return fail("read PNG header: " + reason(status));
  }

  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  if (pixels > kRasterPixelLimit) {
    return RasterLimit{"raster exceeds pixel limit", header.width, header.height};
  }
  if (header.width == 0 || header.height == 0) {
    return fail("raster dimensions must be nonzero");
  }

  // A missing or unusable profile is simply not used.
  const std::optional<std::vector<std::uint8_t>> profile = read_png_icc_profile(png_bytes);
  std::optional<std::span<const std::uint8_t>> icc_profile;
  if (profile) icc_profile.emplace(*profile);

  if (before_decoding) before_decoding();
  if (system::page_threads() > 1 && worth_inflating_ahead(decoder.get())) {
    filter.inflate_ahead();
  }
  std::expected<Raster, int> raster = decode_raster(decoder.get(), header);
  if (!raster) return fail("decode PNG: " + reason(raster.error()));
  // The decoder stops at the last row; the rest of the image data is read
  // only now.
  if (int fault = filter.finish()) return fail("decode PNG: " + decoder_text(fault));

  std::expected<apple::Ref<apple::CGImage>, std::string> image =
      make_image(std::move(*raster), icc_profile);
  if (!image) return fail(image.error());
  return LoadedRaster{std::move(*image), header.width, header.height,
                      read_png_resolution(png_bytes)};
}

}  // namespace pellora::vision
