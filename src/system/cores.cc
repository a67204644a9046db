/*
 * Sizes page work by the calling thread's affinity mask, not by the machine's core total.
 */
#include "system/cores.h"

#include <sched.h>

#include <algorithm>

namespace pellora::system {

int usable_cores() noexcept {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // Fails with EINVAL where the kernel's CPU mask outgrows cpu_set_t.
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const int count = CPU_COUNT(&cores);
  return count > 0 ? count : 1;
}

int page_threads() noexcept { return std::min(usable_cores(), PELLORA_MAX_PAGE_THREADS); }

}  // namespace pellora::system
