/*
 * Serves a PNG held in memory as runs of bytes: at_ up to run_end_ is copied out, and when the two
 * meet, the chunks are walked for the next run, with at_ moving past those left out. The first
 * IDAT chunk creates the image data reader, which takes over reads, faults and the finish. A CRC
 * fault met before that stays in fault_ and keeps further runs from starting.
 */
#include "png/chunk_filter.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "png/chunks.h"

namespace pellora::vision {
namespace {

// Ancillary, but it makes pixels transparent.
constexpr std::string_view kTransparencyType = "tRNS";

}  // namespace

PngChunkFilter::PngChunkFilter(std::string_view png) noexcept : png_(png), run_end_(png.size()) {
  // Without a signature, filtering_ stays false and the single run set above covers the whole
  // input.
  if (!has_png_signature(png)) return;
  run_end_ = kPngSignature.size();
  filtering_ = true;
}

bool PngChunkFilter::next_run() noexcept {
  while (filtering_ && fault_ == 0) {
    // The image data starts even when its chunk is cut short: its checks
    // report that, and the decoder must not read on past them.
    const std::optional<PngChunkHead> head = png_chunk_head_at(png_, at_);
    // An IDAT chunk in first place is not taken here; it passes as the first chunk, for the
    // decoder to judge.
    if (!first_chunk_ && head && head->type == kPngImageDataType &&
        head->length <= kPngChunkLengthLimit) {
      filtering_ = false;
      image_data_.emplace(png_, at_);
      if (inflate_ahead_) image_data_->inflate_ahead();
      return false;
    }
    const std::optional<PngChunk> chunk = png_chunk_at(png_, at_);
    if (!chunk) break;
    const bool first = std::exchange(first_chunk_, false);
    const bool transparency = chunk->type == kTransparencyType;
    if (first || chunk->critical() || transparency) {
      if (chunk->crc_matches()) {
        // The run spans the whole chunk, length field to CRC: 13 data bytes at offset 8 make it
        // end at 33.
        run_end_ = at_ + chunk->size();
        return true;
      }
      if (!transparency) {
        fault_ = SPNG_ECHUNK_CRC;
        return false;
      }
    }
    // Reached by ancillary chunks, and by a tRNS chunk whose CRC does not match.
    at_ += chunk->size();
  }
  if (fault_ != 0) return false;
  filtering_ = false;
  run_end_ = png_.size();
  return at_ < run_end_;
}

bool PngChunkFilter::read(std::span<std::uint8_t> out) noexcept {
  std::size_t filled = 0;
  while (filled < out.size()) {
    if (image_data_) return image_data_->read(out.subspan(filled));
    if (at_ == run_end_ && !next_run()) {
      // No run is left, but the image data has just begun; looping lets its reader fill the rest
      // of out.
      if (image_data_) continue;
      return false;
    }
    const std::size_t take = std::min(out.size() - filled, run_end_ - at_);
    std::memcpy(out.data() + filled, png_.data() + at_, take);
    filled += take;
    at_ += take;
  }
  return true;
}

int PngChunkFilter::fault() const noexcept {
  if (fault_ != 0 || !image_data_) return fault_;
  return image_data_->fault();
}

void PngChunkFilter::inflate_ahead() noexcept {
  // Remembered because the image data may not have been reached yet; next_run() then starts the
  // thread.
  inflate_ahead_ = true;
  if (image_data_) image_data_->inflate_ahead();
}

int PngChunkFilter::finish() noexcept {
  if (fault_ != 0 || !image_data_) return fault_;
  return image_data_->finish();
}

}  // namespace pellora::vision
