#include "system/core_placement.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace pellora::system {
namespace {

// The cores the calling thread may run on.
std::vector<int> allowed_cores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return {};
  std::vector<int> cores;
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (CPU_ISSET(core, &mask)) cores.push_back(core);
  }
  return cores;
}

// The cores a thread kept beside the nth may run on; the thread that
// placed it keeps its own.
std::vector<int> cores_beside(const CorePlacement& placement, int n) {
  std::vector<int> cores;
  std::thread([&] {
    placement.keep_this_thread_beside(n);
    cores = allowed_cores();
  }).join();
  return cores;
}

// Confines the calling thread to the first `count` cores it may run on,
// for the life of the guard.
class Confined {
 public:
  explicit Confined(std::size_t count) {
    CPU_ZERO(&before_);
    (void)sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t some;
    CPU_ZERO(&some);
    const std::vector<int> cores = allowed_cores();
    for (std::size_t i = 0; i < std::min(count, cores.size()); ++i) CPU_SET(cores[i], &some);
    (void)sched_setaffinity(0, sizeof some, &some);
  }
  ~Confined() { (void)sched_setaffinity(0, sizeof before_, &before_); }

 private:
  cpu_set_t before_;
};

TEST(CorePlacement, StartsFromTheCoreTheThreadRunsOnAndHoldsEveryOther) {
  const std::vector<int> allowed = allowed_cores();
  const CorePlacement placement = CorePlacement::around_this_thread();
  ASSERT_EQ(placement.cores().size(), allowed.size());
  std::vector<int> sorted = placement.cores();
  std::ranges::sort(sorted);
  EXPECT_EQ(sorted, allowed);
  // Where it ran then; it may have moved since.
  EXPECT_TRUE(std::ranges::find(allowed, placement.cores().front()) != allowed.end());
}

TEST(CorePlacement, KeepsEachThreadBesideOnACoreOtherThanThePageThreads) {
  const Confined three(3);
  const std::vector<int> allowed = allowed_cores();
  if (allowed.size() < 3) GTEST_SKIP() << "needs three cores";
  const CorePlacement placement = CorePlacement::around_this_thread();
  const std::vector<int>& cores = placement.cores();
  ASSERT_EQ(cores.size(), 3u);
  const struct {
    int n;
    int core;  // index in cores
  } cases[] = {{1, 1}, {2, 2}, {3, 1}, {4, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(cores_beside(placement, c.n), std::vector<int>{cores[c.core]});
  }
  EXPECT_EQ(allowed_cores(), allowed) << "the placing thread is left free";
}

TEST(CorePlacement, LeavesThreadsFreeWhereThereIsNothingToPlace) {
  const std::vector<int> allowed = allowed_cores();
  EXPECT_EQ(cores_beside(CorePlacement(), 1), allowed);
  EXPECT_EQ(cores_beside(CorePlacement::around_this_thread(), 0), allowed);
  const Confined one(1);
  const CorePlacement alone = CorePlacement::around_this_thread();
  EXPECT_EQ(cores_beside(alone, 1), allowed_cores());
}

}  // namespace
}  // namespace pellora::system
