// Decode time of the largest page the pixel limit allows, 5,000 x 5,000
// pixels, through the whole raster loading (chunk filter, image data checks,
// decoder, 8-bit RGBA raster and image), for three kinds of page file.
//
// The pages are made here, once per kind: a scan of a text page, lines of
// dark word-sized blots on paper, with noise on every sample so that the
// image data compresses as a scan's does, deflated at zlib's default level
// in IDAT chunks of 32 KiB as common encoders write them.
//
// To compare two versions of the loading, build this file in both (Release)
// and run them by turns, e.g. five times each:
//   pellora_bench --benchmark_filter=DecodePage --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
// and compare the medians: on a shared machine one run alone says little.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "png/raster_loading.h"

namespace {

using namespace pellora;

constexpr std::uint32_t kSide = 5000;

struct PageKind {
  std::uint8_t bit_depth;
  std::uint8_t colour_type;  // as in the PNG header
  int channels;
};

// Grey, RGB and 16-bit RGBA.
constexpr PageKind kKinds[] = {{8, 0, 1}, {8, 2, 3}, {16, 6, 4}};

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void put_chunk(std::string& png, const char* type, std::string_view data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t crc_from = png.size();
  png.append(type, 4);
  png.append(data);
  put_u32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(png.data() + crc_from),
                         static_cast<uInt>(png.size() - crc_from))));
}

// The filtered scanlines (filter type None) of the page.
std::string scan_of_text(const PageKind& kind) {
  const int bytes_per_sample = kind.bit_depth / 8;
  std::string rows;
  rows.reserve(std::size_t{kSide} * (1 + std::size_t{kSide} * kind.channels * bytes_per_sample));
  std::uint32_t random = 1;
  // The high bits of a linear congruential generator: its low bits repeat.
  const auto next = [&] { return (random = random * 1664525u + 1013904223u) >> 16; };
  std::string ink(kSide, '\0');  // whether each pixel of the row is in a word
  for (std::uint32_t y = 0; y < kSide; ++y) {
    // Lines of 48 rows every 96, past a margin of 300 pixels all round.
    const bool in_line = y >= 300 && y < kSide - 300 && y % 96 < 48;
    if (y % 96 == 0 || !in_line) {
      ink.assign(kSide, '\0');
      for (std::uint32_t x = 300; in_line && x < kSide - 300;) {
        const std::uint32_t word = 60 + next() % 240;
        for (std::uint32_t i = x; i < x + word && i < kSide - 300; ++i) ink[i] = 1;
        x += word + 30;
      }
    }
    rows.push_back('\0');
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::uint32_t base = ink[x] != 0 ? 40 : 235;
      for (int channel = 0; channel < kind.channels; ++channel) {
        const bool alpha = kind.channels == 4 && channel == 3;
        const std::uint32_t value = alpha ? 255 : base + next() % 16;
        // A 16-bit sample is the 8-bit one times 257, as a scanner's are.
        rows.append(bytes_per_sample, static_cast<char>(value));
      }
    }
  }
  return rows;
}

std::string page_file(const PageKind& kind) {
  const std::string rows = scan_of_text(kind);
  std::string stream(compressBound(rows.size()), '\0');
  uLongf stream_size = stream.size();
  compress2(reinterpret_cast<Bytef*>(stream.data()), &stream_size,
            reinterpret_cast<const Bytef*>(rows.data()), rows.size(), Z_DEFAULT_COMPRESSION);
  stream.resize(stream_size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, kSide);
  put_u32(header, kSide);
  header += {static_cast<char>(kind.bit_depth), static_cast<char>(kind.colour_type), 0, 0, 0};
  put_chunk(png, "IHDR", header);
  constexpr std::size_t kChunkBytes = 32 << 10;
  for (std::size_t at = 0; at < stream.size(); at += kChunkBytes) {
    put_chunk(png, "IDAT", std::string_view(stream).substr(at, kChunkBytes));
  }
  put_chunk(png, "IEND", "");
  return png;
}

void BM_DecodePage(benchmark::State& state) {
  static std::map<std::int64_t, std::string> files;
  std::string& png = files[state.range(0)];
  if (png.empty()) png = page_file(kKinds[state.range(0)]);
  for (auto _ : state) {
    auto result = vision::load_page_raster_from_bytes(png);
    if (!result || !std::holds_alternative<vision::LoadedRaster>(*result)) {
      state.SkipWithError(result ? "page cut short" : result.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["file_MB"] = static_cast<double>(png.size()) / 1e6;
}
BENCHMARK(BM_DecodePage)
    ->ArgName("grey8_rgb8_rgba16")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
