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

// When the image data is inflated ahead of the reads, if at all: never,
// from before the first read, or from partway through the first chunk
// handed out (as when the decoder has read the chunk's head with the
// header of the file).
enum class Ahead { kNever, kFromTheStart, kAfterEightBytes };
constexpr Ahead kAheads[] = {Ahead::kNever, Ahead::kFromTheStart, Ahead::kAfterEightBytes};

const char* name_of(Ahead ahead) {
  switch (ahead) {
    case Ahead::kNever: return "inflated as read";
    case Ahead::kFromTheStart: return "inflated ahead from the start";
    case Ahead::kAfterEightBytes: return "inflated ahead after eight bytes";
  }
  return "";
}

// What the reads get: the bytes handed out, a byte at a time (at most
// limit), and the fault they met at the end.
struct Handed {
  std::string bytes;
  int fault = 0;
};

Handed read_all(CheckedImageData& image_data, Ahead ahead,
                std::size_t limit = std::string::npos) {
  if (ahead == Ahead::kFromTheStart) {
    EXPECT_TRUE(image_data.inflate_ahead());
  }
  Handed handed;
  for (std::uint8_t byte = 0;
       handed.bytes.size() < limit && image_data.read(std::span(&byte, 1));) {
    handed.bytes.push_back(static_cast<char>(byte));
    if (ahead == Ahead::kAfterEightBytes && handed.bytes.size() == 8) {
      EXPECT_TRUE(image_data.inflate_ahead());
    }
  }
  handed.fault = image_data.fault();
  return handed;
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
    for (const Ahead ahead : kAheads) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << name_of(ahead));
      const std::string png = file_of(c.chunks);
      CheckedImageData image_data(png, png_signature().size());
      const auto [out, fault] = read_all(image_data, ahead);
      EXPECT_EQ(fault, 0);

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
    for (const Ahead ahead : kAheads) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << name_of(ahead));
      CheckedImageData image_data(c.png, png_signature().size());
      // The decoder stops after a few rows; the thread has inflated more.
      const Handed handed = read_all(image_data, ahead, 100'000);
      ASSERT_EQ(handed.bytes.size(), 100'000u);
      EXPECT_EQ(handed.fault, 0);
      EXPECT_EQ(image_data.finish(), c.fault);
    }
  }
}

// Inflated ahead, the reads get the same bytes as inflated as read, and
// meet a fault only where those would: not while the thread, further on,
// has met it already. Also when the reads stop short and the image data is
// dropped while the thread still inflates.
TEST(CheckedImageDataTest, InflatedAheadTheReadsMeetAFaultWhereTheyReachIt) {
  // Noise, so that the stream runs to many chunks.
  std::string raw;
  std::uint32_t random = 1;
  for (int i = 0; i < 3'000'000; ++i) {
    random = random * 1664525u + 1013904223u;
    raw.push_back(static_cast<char>(random >> 28));
  }
  const std::string stream = testing::zlib_compress(raw);
  const std::vector<std::string> chunks = split(stream, 4096);
  ASSERT_GT(chunks.size(), 8u);
  std::string bad_crc = file_of(chunks);
  // The CRC of the IDAT chunk that holds the stream's middle byte.
  const std::size_t middle_chunk = chunks.size() / 2;
  const std::size_t crc_at = png_signature().size() + (middle_chunk + 1) * (4096 + 12) - 1;
  bad_crc[crc_at] = static_cast<char>(bad_crc[crc_at] ^ 1);
  std::string damaged_data = stream;
  damaged_data[stream.size() / 2] = static_cast<char>(damaged_data[stream.size() / 2] ^ 0x55);

  struct Case {
    const char* name;
    std::string png;
    int fault;
  };
  const Case cases[] = {
      {"bad CRC halfway", bad_crc, SPNG_ECHUNK_CRC},
      {"damaged data halfway", file_of(split(damaged_data, 4096)), SPNG_EIDAT_STREAM},
      {"stream cut halfway", file_of(split(stream.substr(0, stream.size() / 2), 4096)),
       SPNG_EIDAT_TOO_SHORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedImageData as_read(c.png, png_signature().size());
    const Handed expected = read_all(as_read, Ahead::kNever);
    ASSERT_EQ(expected.fault, c.fault);
    ASSERT_GT(expected.bytes.size(), kInflatedAheadBytes);
    for (const Ahead ahead : {Ahead::kFromTheStart, Ahead::kAfterEightBytes}) {
      SCOPED_TRACE(name_of(ahead));
      CheckedImageData image_data(c.png, png_signature().size());
      const Handed first = read_all(image_data, ahead, expected.bytes.size() - 1);
      EXPECT_EQ(first.fault, 0) << "met before the reads reach it";
      std::uint8_t byte = 0;
      EXPECT_TRUE(image_data.read(std::span(&byte, 1)));
      EXPECT_FALSE(image_data.read(std::span(&byte, 1)));
      EXPECT_EQ(image_data.fault(), c.fault);
      EXPECT_TRUE(first.bytes + static_cast<char>(byte) == expected.bytes);

      CheckedImageData dropped(c.png, png_signature().size());
      EXPECT_EQ(read_all(dropped, ahead, 5000).fault, 0);
    }
  }
}

TEST(CheckedImageDataTest, NothingIsInflatedAheadOnceAllIsRead) {
  const std::string png = file_of({testing::zlib_compress("rows")});
  CheckedImageData image_data(png, png_signature().size());
  EXPECT_EQ(read_all(image_data, Ahead::kNever).fault, 0);
  EXPECT_FALSE(image_data.inflate_ahead());
  EXPECT_EQ(image_data.finish(), 0);
}

}  // namespace
}  // namespace pellora::vision
