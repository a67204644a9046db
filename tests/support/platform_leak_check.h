// A fixture for tests of the platform layer's objects: no creation is made
// to fail unless the test asks, and every test ends with exactly as many
// live platform objects as it began with.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/core_graphics.h"
#include "platform/object.h"

namespace pellora::testing {

class PlatformLeakCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    apple::platform_faults() = {};
    live_before_ = apple::Object::live_objects();
  }
  void TearDown() override {
    apple::platform_faults() = {};
    EXPECT_EQ(apple::Object::live_objects(), live_before_) << "a platform object leaked";
  }

  std::size_t live_before_ = 0;
};

}  // namespace pellora::testing
