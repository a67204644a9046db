// Work on an image shared out by bands of rows, one band a thread.
//
// For passes over a whole page that each row takes on its own (copying,
// converting, checking): they come out the same however many bands there
// are, and take about a band's time instead of the page's.
#pragma once

#include <cstddef>
#include <functional>

namespace pellora::apple {

// Fewer rows than this are not worth a thread of their own.
inline constexpr std::size_t kMinBandRows = 256;

// Calls work(first, end) for bands of consecutive rows that together cover
// rows 0 to rows - 1, each once: the first band on the calling thread, the
// others on threads of their own, at most `threads` bands in all and none
// shorter than min_rows (so a small image stays on the calling thread).
// Returns when every band is done. work must not throw.
void for_row_bands(std::size_t rows, int threads, std::size_t min_rows,
                   const std::function<void(std::size_t first, std::size_t end)>& work);

}  // namespace pellora::apple
