#include "png/resolution.h"

#include <cstdint>

#include "png/chunks.h"

namespace pellora::vision {
namespace {

constexpr std::size_t kPhysBytes = 9;
constexpr unsigned char kUnitMetre = 1;
constexpr double kInchesPerMetre = 1 / 0.0254;

std::uint32_t big_endian_at(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

std::optional<PngResolution> read_png_resolution(std::string_view png) {
  if (!has_png_signature(png)) return std::nullopt;
  for (std::size_t at = kPngSignature.size();;) {
    const std::optional<PngChunk> chunk = png_chunk_at(png, at);
    if (!chunk || chunk->type == "IDAT") return std::nullopt;
    if (chunk->type == "pHYs") {
      if (!chunk->crc_matches() || chunk->data.size() != kPhysBytes ||
          static_cast<unsigned char>(chunk->data[8]) != kUnitMetre) {
        return std::nullopt;
      }
      const std::uint32_t across = big_endian_at(chunk->data, 0);
      const std::uint32_t down = big_endian_at(chunk->data, 4);
      if (across == 0 || down == 0) return std::nullopt;
      return PngResolution{across / kInchesPerMetre, down / kInchesPerMetre};
    }
    at += chunk->size();
  }
}

}  // namespace pellora::vision
