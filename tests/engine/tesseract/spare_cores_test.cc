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

}  // namespace
}  // namespace pellora::apple
