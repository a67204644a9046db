/*
 * Checks the usable core count against the online cores and the page thread count against the
 * build's cap, first under the affinity the test starts with, then confined to one core.
 */
#include "system/cores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace pellora::system {
namespace {

TEST(Cores, CountsTheCoresOfTheAffinityUpToTheBuildsCap) {
  const int usable = usable_cores();
  EXPECT_GE(usable, 1);
  EXPECT_LE(usable, sysconf(_SC_NPROCESSORS_ONLN));
  EXPECT_EQ(page_threads(), std::min(usable, PELLORA_MAX_PAGE_THREADS));
}

// A process confined to one core works on one thread, whatever the build.
TEST(Cores, OneCoreInTheAffinityIsOneThread) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the lowest core already allowed, since core 0 may be outside the mask.
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (CPU_ISSET(core, &all)) {
      CPU_SET(core, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int usable = usable_cores();
  const int threads = page_threads();
  // Restored before the results are checked, so later tests in this process get their cores back.
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usable, 1);
  EXPECT_EQ(threads, 1);
}

}  // namespace
}  // namespace pellora::system
