/*
 * Reads chunks in place: the head is parsed first, then its length is checked against the bytes
 * left before the data and CRC are viewed. The search for a chunk ahead of the image data steps
 * from one to the next by size, so it depends on those checks to stay inside the file.
 */
#include "png/chunks.h"

#include <zlib.h>

#include <algorithm>

namespace pellora::vision {

std::uint32_t png_u32_at(std::string_view bytes, std::size_t at) noexcept {
  const auto byte = [&](std::size_t i) {
    // Goes through unsigned char because a plain char may be signed, and a byte such as 0x89 would
    // then sign-extend over the higher bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

bool PngChunk::crc_matches() const noexcept {
  // The CRC runs on from type to data, as if they were one buffer; the length field is not part of
  // it.
  uLong crc = crc32(0, nullptr, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  // The data is at most 2^31 - 1 bytes, within uInt.
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  return crc == stored_crc;
}

bool has_png_signature(std::string_view png) noexcept { return png.starts_with(kPngSignature); }

std::optional<PngChunkHead> png_chunk_head_at(std::string_view png, std::size_t offset) noexcept {
  // The offset is compared first, so that the subtraction cannot wrap around.
  if (offset > png.size() || png.size() - offset < kPngChunkHeadBytes) return std::nullopt;
  return PngChunkHead{png_u32_at(png, offset), png.substr(offset + 4, 4)};
}

std::optional<PngChunk> png_chunk_at(std::string_view png, std::size_t offset) noexcept {
  const std::optional<PngChunkHead> head = png_chunk_head_at(png, offset);
  if (!head || head->length > kPngChunkLengthLimit) return std::nullopt;
  if (png.size() - offset < kPngChunkOverheadBytes + std::size_t{head->length}) return std::nullopt;
  const std::size_t data_at = offset + kPngChunkHeadBytes;
  PngChunk chunk;
  chunk.type = head->type;
  chunk.data = png.substr(data_at, head->length);
  chunk.stored_crc = png_u32_at(png, data_at + head->length);
  return chunk;
}

std::optional<PngChunk> png_chunk_ahead_of_image_data(
    std::string_view png, std::string_view type,
    std::initializer_list<std::string_view> before) noexcept {
  if (!has_png_signature(png)) return std::nullopt;
  for (std::size_t at = kPngSignature.size();;) {
    const std::optional<PngChunk> chunk = png_chunk_at(png, at);
    if (!chunk || chunk->type == kPngImageDataType ||
        std::ranges::find(before, chunk->type) != before.end()) {
      return std::nullopt;
    }
    if (chunk->type == type) return chunk;
    // Each step is at least 12 bytes, even for an empty chunk, so the loop ends.
    at += chunk->size();
  }
}

}  // namespace pellora::vision
