#include "png/chunk_filter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "png/chunks.h"

namespace pellora::vision {
namespace {

// Ancillary, but it makes pixels transparent.
constexpr std::string_view kTransparencyType = "tRNS";
constexpr std::string_view kImageDataType = "IDAT";

}  // namespace

PngChunkFilter::PngChunkFilter(std::string_view png) noexcept : png_(png), run_end_(png.size()) {
  if (!has_png_signature(png)) return;
  const std::optional<PngChunk> first = png_chunk_at(png, kPngSignature.size());
  if (!first) return;
  run_end_ = kPngSignature.size() + first->size();
  filtering_ = true;
}

bool PngChunkFilter::next_run() noexcept {
  while (filtering_) {
    const std::optional<PngChunk> chunk = png_chunk_at(png_, at_);
    if (!chunk || chunk->type == kImageDataType) break;
    if (chunk->critical() || chunk->type == kTransparencyType) {
      run_end_ = at_ + chunk->size();
      return true;
    }
    at_ += chunk->size();
  }
  filtering_ = false;
  run_end_ = png_.size();
  return at_ < run_end_;
}

bool PngChunkFilter::read(std::span<std::uint8_t> out) noexcept {
  std::size_t filled = 0;
  while (filled < out.size()) {
    if (at_ == run_end_ && !next_run()) return false;
    const std::size_t take = std::min(out.size() - filled, run_end_ - at_);
    std::memcpy(out.data() + filled, png_.data() + at_, take);
    filled += take;
    at_ += take;
  }
  return true;
}

}  // namespace pellora::vision
