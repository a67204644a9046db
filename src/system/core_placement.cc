/*
 * Turns the thread's affinity mask into a list of cores starting at its current one, from which
 * helper threads later pin themselves.
 */
#include "system/core_placement.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace pellora::system {

CorePlacement CorePlacement::around_this_thread() noexcept {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return {};
  const int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &mask)) return {};
  try {
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
      if (CPU_ISSET(core, &mask)) cores.push_back(core);
    }
    // With cores 0 to 3 and here 2, this gives 2, 3, 0, 1.
    std::ranges::rotate(cores, std::ranges::find(cores, here));
    return CorePlacement(std::move(cores));
  } catch (...) {
    // An allocation failure escaping a noexcept function would terminate the process.
    return {};
  }
}

void CorePlacement::keep_this_thread_beside(int n) const noexcept {
  // A single core would make the modulus below zero.
  if (cores_.size() < 2 || n < 1) return;
  // With 4 cores, n = 1, 2, 3, 4 gives 1, 2, 3, 1.
  const std::size_t beside = 1 + (static_cast<std::size_t>(n) - 1) % (cores_.size() - 1);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cores_[beside], &one);
  (void)sched_setaffinity(0, sizeof one, &one);
}

}  // namespace pellora::system
