#include "engine/tesseract/spare_cores.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace pellora::apple {
namespace {

TEST(SpareCores, CountsTheIdleCoresBetweenNoneAndAll) {
  const SpareCoreMeter meter;
  EXPECT_FALSE(meter.idle_cores().has_value()) << "no time has passed to measure";
  // Sleeping, this thread leaves its core idle unless others take it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto idle = meter.idle_cores();
  ASSERT_TRUE(idle.has_value());
  EXPECT_GE(*idle, 0.0);
  EXPECT_LE(*idle, static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(SpareCores, CountsLowerPriorityWorkAsSpareButOwnThreadsOnce) {
  struct Case {
    const char* name;
    CoreUse use;
    double spare;
  };
  const Case cases[] = {
      {"an idle machine", {1.0, 0.0, 1.0}, 1.0},
      {"another process at the same priority on the other core", {0.0, 0.0, 1.0}, 0.0},
      {"a niced batch job on the other core", {0.0, 1.0, 1.0}, 1.0},
      {"a niced job sharing both cores with us", {0.0, 1.5, 0.5}, 1.0},
      {"our own lowered thread on the other core, counted once", {0.0, 1.0, 2.0}, 1.0},
      {"our own lowered thread and a niced job, on four cores", {1.0, 2.0, 2.0}, 3.0},
      {"nothing idle and our own thread held up", {0.0, 0.0, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(spare_cores_beside_one(c.use), c.spare) << c.name;
  }
}

}  // namespace
}  // namespace pellora::apple
