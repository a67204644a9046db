#include "png/checked_image_data.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "png/chunks.h"
#include "support/png_builder.h"

namespace pellora::vision {
namespace {

using testing::png_chunk;
using testing::png_signature;

// A file of the signature and these IDAT chunks; the image data starts
// right after the signature.
std::string file_of(const std::vector<std::string>& image_data_chunks) {
  std::string png = png_signature();
  for (const std::string& data : image_data_chunks) png += png_chunk("IDAT", data);
  return png + png_chunk("IEND", "");
}

std::vector<std::string> split(const std::string& bytes, std::size_t piece) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += piece) pieces.push_back(bytes.substr(at, piece));
  return pieces;
}

std::string inflated(const std::string& stream) {
  std::string out(1 << 20, '\0');
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
            Z_OK);
  out.resize(size);
  return out;
}

// The image data as handed out is a run of IDAT chunks, the first of the
// two header bytes alone (so that the decoder can read that far before
// anything is inflated), whose data is a zlib stream of the same bytes as
// the file's, however the file's is cut into chunks.
TEST(CheckedImageDataTest, HandsOutTheSameBytesInStoredBlocks) {
  std::string raw;
  for (std::uint64_t i = 0; i < 200'000; ++i) raw.push_back(static_cast<char>(i * i % 251));
  const std::string stream = testing::zlib_compress(raw);
  std::vector<std::string> with_empty_chunks;
  for (const std::string& piece : split(stream, 8192)) {
    with_empty_chunks.push_back("");
    with_empty_chunks.push_back(piece);
  }
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
  };
  const Case cases[] = {
      {"one chunk", {stream}},
      {"chunks of one byte", split(stream, 1)},
      {"empty chunks between", with_empty_chunks},
      {"bytes after the stream, then an empty chunk", {stream + "after", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = file_of(c.chunks);
    CheckedImageData image_data(png, png_signature().size());
    std::string out;
    for (std::uint8_t byte = 0; image_data.read(std::span(&byte, 1));) {
      out.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(image_data.fault(), 0);

    std::string handed_stream;
    std::vector<std::size_t> sizes;
    for (std::size_t at = 0; at < out.size();) {
      const std::optional<PngChunk> chunk = png_chunk_at(out, at);
      ASSERT_TRUE(chunk.has_value()) << at;
      ASSERT_EQ(chunk->type, "IDAT");
      sizes.push_back(chunk->data.size());
      handed_stream += chunk->data;
      at += chunk->size();
    }
    ASSERT_GT(sizes.size(), 1u);
    EXPECT_EQ(sizes.front(), 2u);
    EXPECT_TRUE(inflated(handed_stream) == raw);
    EXPECT_EQ(image_data.finish(), 0);
  }
}

// Past the last row the decoder reads, the stream is followed as far as
// kImageDataTailLimitBytes further: a wrong checksum within that reach is
// found, one beyond it is not read, but every chunk's CRC still is.
TEST(CheckedImageDataTest, FollowsTheStreamWithinItsLimit) {
  const auto wrong_checksum = [](std::string stream) {
    stream.back() = static_cast<char>(stream.back() ^ 1);
    return stream;
  };
  const std::string within = wrong_checksum(testing::zlib_zero_bomb(kImageDataTailLimitBytes / 2));
  const std::string beyond = wrong_checksum(testing::zlib_zero_bomb(kImageDataTailLimitBytes * 2));
  std::vector<std::string> beyond_bad_crc_last = split(beyond, 1024);
  std::string bad_last_crc = file_of(beyond_bad_crc_last);
  const std::size_t last = testing::png_find_chunk(bad_last_crc, "IEND") - 4;
  bad_last_crc[last] = static_cast<char>(bad_last_crc[last] ^ 1);

  struct Case {
    const char* name;
    std::string png;
    int fault;
  };
  const Case cases[] = {
      {"wrong checksum within reach", file_of(split(within, 1024)), SPNG_EIDAT_STREAM},
      {"wrong checksum beyond reach", file_of(split(beyond, 1024)), 0},
      {"bad CRC on the last chunk beyond reach", bad_last_crc, SPNG_ECHUNK_CRC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedImageData image_data(c.png, png_signature().size());
    EXPECT_EQ(image_data.finish(), c.fault);
  }
}

}  // namespace
}  // namespace pellora::vision
