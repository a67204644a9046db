/*
 * Counts the decoder's allocations by keeping each block's size in a header just ahead of the
 * payload, so that resizing and freeing can adjust the total without being told the size. The
 * pointers handed out are therefore not the ones malloc returned, and each function steps back
 * over the header before calling the C library.
 */
#include "png/decoder_memory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace pellora::vision {
namespace {

// One figure for the process: one decoder at a time (see the header).
std::size_t bytes_in_use = 0;

// Each block starts with its size, padded to keep the payload aligned.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);
static_assert(kBlockHeader >= sizeof(std::size_t));

std::size_t& block_size(void* payload) noexcept {
  return *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(payload) - kBlockHeader);
}

bool fits_budget(std::size_t more) noexcept {
  // Subtracting from the limit avoids the overflow that adding a huge request could cause; the
  // count never exceeds the limit, so this cannot wrap.
  return more <= kDecoderMemoryLimitBytes - bytes_in_use;
}

}  // namespace

void* budget_malloc(std::size_t size) {
  if (!fits_budget(size)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kBlockHeader + size));
  if (block == nullptr) return nullptr;
  void* payload = block + kBlockHeader;
  block_size(payload) = size;
  bytes_in_use += size;
  return payload;
}

void* budget_calloc(std::size_t count, std::size_t size) {
  // Dividing keeps count * size from overflowing below; a zero size skips the division.
  if (size != 0 && count > kDecoderMemoryLimitBytes / size) return nullptr;
  void* payload = budget_malloc(count * size);
  if (payload != nullptr) std::memset(payload, 0, count * size);
  return payload;
}

void* budget_realloc(void* payload, std::size_t size) {
  if (payload == nullptr) return budget_malloc(size);
  const std::size_t old_size = block_size(payload);
  // Only growth is checked: going from 100 to 150 bytes needs room for 50 more.
  if (size > old_size && !fits_budget(size - old_size)) return nullptr;
  auto* block = static_cast<unsigned char*>(
      std::realloc(static_cast<unsigned char*>(payload) - kBlockHeader, kBlockHeader + size));
  // A failed realloc leaves the old block valid, with its header and the count unchanged.
  if (block == nullptr) return nullptr;
  payload = block + kBlockHeader;
  block_size(payload) = size;
  bytes_in_use = bytes_in_use - old_size + size;
  return payload;
}

void budget_free(void* payload) {
  if (payload == nullptr) return;
  bytes_in_use -= block_size(payload);
  std::free(static_cast<unsigned char*>(payload) - kBlockHeader);
}

std::size_t decoder_bytes_in_use() noexcept { return bytes_in_use; }

}  // namespace pellora::vision
