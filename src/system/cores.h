// How many threads may work on one page at once.
#pragma once

namespace pellora::system {

// The cores this process may run on (its affinity mask); at least 1.
[[nodiscard]] int usable_cores() noexcept;

// The most threads that work on one page at the same time: usable_cores(),
// up to the build's cap (PELLORA_MAX_PAGE_THREADS; 1 for a helper that
// does all its work on one thread).
[[nodiscard]] int page_threads() noexcept;

}  // namespace pellora::system
