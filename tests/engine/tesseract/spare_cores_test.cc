#include "engine/tesseract/spare_cores.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "system/thread_priority.h"

namespace pellora::apple {
namespace {

TEST(SpareCores, CountsTheIdleCoresBetweenNoneAndAll) {
  // Asked at once, a meter tells nothing: too little time has passed to
  // measure. A tick of /proc/stat may still fall between the two reads (it
  // counts every core, so one tick on a machine of many cores is enough),
  // the more often the busier the machine; of several meters asked at
  // once, some tell nothing.
  int untold = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const SpareCoreMeter at_once;
    if (!at_once.idle_cores().has_value()) ++untold;
  }
  EXPECT_GT(untold, 0) << "no time has passed to measure";
  const SpareCoreMeter meter;
  // Sleeping, this thread leaves its core idle unless others take it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto idle = meter.idle_cores();
  ASSERT_TRUE(idle.has_value());
  EXPECT_GE(*idle, 0.0);
  EXPECT_LE(*idle, static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(SpareCores, TellsTheMachinesLoadOverTheLastMinute) {
  const std::optional<double> load = recent_load();
  ASSERT_TRUE(load.has_value());
  EXPECT_GE(*load, 0.0);
  // What it leaves beside the caller: none of the caller's own core, and
  // never fewer than none on a machine busier than its cores.
  const std::optional<double> spare = spare_cores_by_load();
  ASSERT_TRUE(spare.has_value());
  EXPECT_GE(*spare, 0.0);
  EXPECT_LE(*spare, static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN) - 1));
}

TEST(SpareCores, CountsLowerPriorityWorkAsSpareButOwnThreadsOnce) {
  struct Case {
    const char* name;
    CoreUse use;
    double spare;
  };
  const Case cases[] = {
      {"an idle machine", {1.0, 0.0, 1.0, 0.0}, 1.0},
      {"another process at the same priority on the other core", {0.0, 0.0, 1.0, 0.0}, 0.0},
      {"a niced batch job on the other core", {0.0, 1.0, 1.0, 0.0}, 1.0},
      {"a niced job sharing both cores with us", {0.0, 1.5, 0.5, 0.0}, 1.0},
      {"our own lowered thread on the other core, counted once", {0.0, 1.0, 2.0, 1.0}, 1.0},
      {"our own lowered thread and a niced job, on four cores", {1.0, 2.0, 2.0, 1.0}, 3.0},
      // Our recognizer loading at our own priority took half of the
      // niced job's core: all of that core is ours.
      {"our own loading thread beside a niced job", {0.0, 0.5, 1.5, 0.0}, 1.0},
      {"nothing idle and our own thread held up", {0.0, 0.0, 0.0, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(spare_cores_beside_one(c.use), c.spare) << c.name;
  }
}

// Spins on a thread of its own until it has taken seconds of processor
// time, lowered first when asked, then waits until told to finish (only a
// running thread's time is counted).
class SpinningThread {
 public:
  SpinningThread(double seconds, bool lowered)
      : thread_([this, seconds, lowered] {
          if (lowered) system::lower_this_thread_priority();
          while (thread_seconds() < seconds) {
          }
          spun_ = true;
          while (!finish_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }) {
    while (!spun_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SpinningThread() { finish_ = true; }

 private:
  static double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }

  std::atomic<bool> spun_{false};
  std::atomic<bool> finish_{false};
  std::jthread thread_;
};

TEST(SpareCores, TellsTheTimeOfItsOwnLoweredThreads) {
  const double before = lower_thread_seconds();
  {
    const SpinningThread normal(0.3, false);
    EXPECT_LT(lower_thread_seconds() - before, 0.1) << "a thread at our own priority";
  }
  const SpinningThread lowered(0.3, true);
  // The kernel counts in ticks of 10 ms.
  EXPECT_GE(lower_thread_seconds() - before, 0.25);
}

}  // namespace
}  // namespace pellora::apple
