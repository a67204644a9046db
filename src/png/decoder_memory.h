// The PNG decoder's memory budget.
//
// The decoder's own limits cover only some of what it keeps, so every
// allocation it makes goes through these functions and is counted against
// kDecoderMemoryLimitBytes: an allocation that would take the count past it
// fails, and the decoder reports that it ran out of memory.
//
// One decoder at a time. The decoder's allocator interface carries no
// context, so the count is one figure for the whole process, and it is not
// synchronized: two decoders alive at once would share one budget, and on
// two threads would race on it. The helper decodes one page per process, on
// one thread.
#pragma once

#include <cstddef>

namespace pellora::vision {

// The decoder's memory setting; it also bounds any single chunk. A value
// equal to it fits.
inline constexpr std::size_t kDecoderMemoryLimitBytes = 201'048'576;

// malloc, realloc, calloc and free within the budget, in the shape of the
// decoder's allocator. A block from one of them must be resized and freed
// by these, and only these. Each refuses (null, nothing changed) what would
// pass the budget; calloc also refuses a count x size that overflows.
[[nodiscard]] void* budget_malloc(std::size_t size);
[[nodiscard]] void* budget_realloc(void* block, std::size_t size);
[[nodiscard]] void* budget_calloc(std::size_t count, std::size_t size);
void budget_free(void* block);

// The bytes handed out by the budget and not yet freed (their payloads,
// not the allocator's own bookkeeping).
[[nodiscard]] std::size_t decoder_bytes_in_use() noexcept;

}  // namespace pellora::vision
