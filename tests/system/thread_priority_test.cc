#include "system/thread_priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace pellora::system {
namespace {

int this_thread_nice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// Each case runs on a thread of its own: a thread cannot take back the
// priority it gave up (unless it is privileged).
TEST(ThreadPriority, LowersOnlyTheCallingThreadDownToTheWeakest) {
  const int base = this_thread_nice();
  const struct {
    int start;  // above the process's nice value
    int expected;
  } cases[] = {
      {0, std::min(base + kBackgroundNiceness, 19)},
      {5, std::min(base + 5 + kBackgroundNiceness, 19)},
      {15, 19},
      {19, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    int before = 0;
    int after = 0;
    std::thread([&] {
      (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(base + c.start, 19));
      before = this_thread_nice();
      lower_this_thread_priority();
      after = this_thread_nice();
    }).join();
    EXPECT_EQ(before, std::min(base + c.start, 19));
    EXPECT_EQ(after, c.expected);
    EXPECT_EQ(this_thread_nice(), base) << "the thread that started it is left as it was";
  }
}

}  // namespace
}  // namespace pellora::system
