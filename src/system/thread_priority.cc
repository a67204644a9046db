#include "system/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pellora::system {
namespace {

// The weakest nice value Linux has.
constexpr int kWeakestNice = 19;

}  // namespace

void lower_this_thread_priority() noexcept {
  // On Linux the nice value belongs to each thread, named by its thread id.
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (nice == -1 && errno != 0) return;
  (void)setpriority(PRIO_PROCESS, thread, std::min(nice + kBackgroundNiceness, kWeakestNice));
}

}  // namespace pellora::system
