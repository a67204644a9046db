/*
 * Validates the pHYs chunk found ahead of the image data, then converts its two densities from per
 * metre to per inch.
 */
#include "png/resolution.h"

#include <cstdint>

#include "png/chunks.h"

namespace pellora::vision {
namespace {

constexpr std::size_t kPhysBytes = 9;
constexpr unsigned char kUnitMetre = 1;
constexpr double kInchesPerMetre = 1 / 0.0254;

}  // namespace

std::optional<PngResolution> read_png_resolution(std::string_view png) {
  const std::optional<PngChunk> chunk = png_chunk_ahead_of_image_data(png, "pHYs");
  // The size test comes before the unit test because data[8] is the ninth byte.
  if (!chunk || !chunk->crc_matches() || chunk->data.size() != kPhysBytes ||
      static_cast<unsigned char>(chunk->data[8]) != kUnitMetre) {
    return std::nullopt;
  }
  const std::uint32_t across = png_u32_at(chunk->data, 0);
  const std::uint32_t down = png_u32_at(chunk->data, 4);
  if (across == 0 || down == 0) return std::nullopt;
  // For example, 11811 per metre / 39.37 gives about 300 per inch.
  return PngResolution{across / kInchesPerMetre, down / kInchesPerMetre};
}

}  // namespace pellora::vision
