// The chunk layout of a PNG file, read in place: the signature, then chunks
// of a 4-byte big-endian data length, a 4-byte type, the data and a CRC of
// type and data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace pellora::vision {

inline constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
// Length field and type ahead of a chunk's data.
inline constexpr std::size_t kPngChunkHeadBytes = 8;
// Length field, type and CRC around a chunk's data.
inline constexpr std::size_t kPngChunkOverheadBytes = 12;
// The format caps a chunk's data at 2^31 - 1 bytes.
inline constexpr std::uint32_t kPngChunkLengthLimit = 0x7fff'ffff;
// The type of the chunks that hold the image data.
inline constexpr std::string_view kPngImageDataType = "IDAT";

// One chunk, viewing the file's bytes (the file must outlive it).
struct PngChunk {
  std::string_view type;  // 4 bytes
  std::string_view data;
  std::uint32_t stored_crc = 0;

  // Length field, type, data and CRC.
  [[nodiscard]] std::size_t size() const noexcept {
    return kPngChunkOverheadBytes + data.size();
  }
  // A decoder must understand a critical chunk (uppercase first letter) to
  // show the image; an ancillary one it may ignore.
  [[nodiscard]] bool critical() const noexcept {
    return (static_cast<unsigned char>(type[0]) & 0x20) == 0;
  }
  // Whether the stored CRC is the CRC of type and data.
  [[nodiscard]] bool crc_matches() const noexcept;
};

// The length field and type that open a chunk.
struct PngChunkHead {
  std::uint32_t length = 0;
  std::string_view type;  // 4 bytes
};

// The big-endian 32-bit number at offset at of bytes, which must hold its
// four bytes there.
[[nodiscard]] std::uint32_t png_u32_at(std::string_view bytes, std::size_t at) noexcept;

// Whether png begins with the eight signature bytes.
[[nodiscard]] bool has_png_signature(std::string_view png) noexcept;

// The length field and type at offset in png; nothing when those 8 bytes
// would run past its end. The length is as stored, unchecked.
[[nodiscard]] std::optional<PngChunkHead> png_chunk_head_at(std::string_view png,
                                                            std::size_t offset) noexcept;

// The chunk whose length field starts at offset in png; nothing when its
// header, data or CRC would run past the end of png or its length is over
// kPngChunkLengthLimit. The next chunk starts at offset + size().
[[nodiscard]] std::optional<PngChunk> png_chunk_at(std::string_view png,
                                                   std::size_t offset) noexcept;

// The first chunk of type in png when it comes ahead of the image data and
// of every chunk of the types in before (as the format places the chunks
// that describe the image); nothing when png has no signature, when such a
// chunk comes first, or when the chunks end (or one is cut short) before a
// chunk of type. Its CRC is not checked.
[[nodiscard]] std::optional<PngChunk> png_chunk_ahead_of_image_data(
    std::string_view png, std::string_view type,
    std::initializer_list<std::string_view> before = {}) noexcept;

}  // namespace pellora::vision
