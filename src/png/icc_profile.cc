#include "png/icc_profile.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "png/chunks.h"
#include "png/make_image.h"

namespace pellora::vision {
namespace {

constexpr std::size_t kKeywordLimitBytes = 79;
constexpr char kDeflate = 0;
// One byte more than a usable profile, to tell "exactly at the limit" from
// "over it" without inflating further.
constexpr std::size_t kInflateCapBytes = kIccProfileLimitBytes + 1;
constexpr std::size_t kFirstBufferBytes = 64 * 1024;

class Inflater {
 public:
  Inflater() noexcept { ready_ = inflateInit(&stream_) == Z_OK; }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }

  // The whole of the zlib stream at the start of input, if it inflates to
  // at most kIccProfileLimitBytes.
  std::optional<std::vector<std::uint8_t>> inflate_bounded(std::string_view input) {
    if (!ready_) return std::nullopt;
    // A chunk's data is at most 2^31 - 1 bytes, within uInt.
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(input.size());
    std::vector<std::uint8_t> out(std::min(kFirstBufferBytes, kInflateCapBytes));
    for (;;) {
      if (stream_.total_out == out.size()) {
        if (out.size() == kInflateCapBytes) return std::nullopt;
        out.resize(std::min(out.size() * 2, kInflateCapBytes));
      }
      stream_.next_out = out.data() + stream_.total_out;
      stream_.avail_out = static_cast<uInt>(out.size() - stream_.total_out);
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) break;
      // Anything but progress: damage, or input ending inside the stream.
      if (status != Z_OK) return std::nullopt;
    }
    if (stream_.total_out == 0 || stream_.total_out > kIccProfileLimitBytes) return std::nullopt;
    out.resize(stream_.total_out);
    return out;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// Keyword, NUL, compression method, zlib stream.
std::optional<std::vector<std::uint8_t>> inflate_profile_chunk(const PngChunk& chunk) {
  if (!chunk.crc_matches()) return std::nullopt;
  const std::size_t keyword_end = chunk.data.substr(0, kKeywordLimitBytes + 1).find('\0');
  if (keyword_end == 0 || keyword_end == std::string_view::npos) return std::nullopt;
  if (chunk.data.size() < keyword_end + 2 || chunk.data[keyword_end + 1] != kDeflate) {
    return std::nullopt;
  }
  return Inflater().inflate_bounded(chunk.data.substr(keyword_end + 2));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_png_icc_profile(std::string_view png) {
  // The profile belongs ahead of the palette and the image data; a later
  // one is misplaced and not trusted, as is any but the first.
  const std::optional<PngChunk> chunk = png_chunk_ahead_of_image_data(png, "iCCP", {"PLTE"});
  if (!chunk) return std::nullopt;
  return inflate_profile_chunk(*chunk);
}

}  // namespace pellora::vision
