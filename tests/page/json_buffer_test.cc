/*
 * Checks the byte limit that JsonBuffer places on output it collects. Runs go in through append,
 * which takes a run whole or refuses it whole and raises a flag; the flag outlasts later
 * successful appends until reset clears it together with the bytes. The last test ends with take,
 * which hands over the text and leaves the buffer empty.
 */
#include "page/json_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace pellora::vision {
namespace {

constexpr std::string_view kRefusal = "Vision JSON exceeds output limit";

TEST(JsonBufferTest, TakesRunsUpToExactlyTheLimit) {
  JsonBuffer buffer;
  EXPECT_TRUE(buffer.bytes().empty());
  EXPECT_FALSE(buffer.exceeded());

  const std::string run(4096, 'x');
  // The size check after the loop needs kOutputLimit to be a multiple of 4096; otherwise the last
  // run would overshoot and be refused.
  for (std::size_t written = 0; written < JsonBuffer::kOutputLimit; written += run.size()) {
    ASSERT_TRUE(buffer.append(run)) << written;
  }
  EXPECT_EQ(buffer.bytes().size(), JsonBuffer::kOutputLimit);
  EXPECT_FALSE(buffer.exceeded());

  const auto refused = buffer.append("y");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kRefusal);
  EXPECT_TRUE(buffer.exceeded());
  EXPECT_EQ(buffer.bytes().size(), JsonBuffer::kOutputLimit);
  // An empty run is accepted, even with the flag set.
  EXPECT_TRUE(buffer.append(""));
  EXPECT_TRUE(buffer.exceeded());
}

TEST(JsonBufferTest, RefusesARunWholeWhenItDoesNotFit) {
  JsonBuffer buffer;
  ASSERT_TRUE(buffer.append(std::string(JsonBuffer::kOutputLimit - 10, 'x')));

  // Ten bytes are free, so eleven miss by one.
  const auto refused = buffer.append(std::string(11, 'y'));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kRefusal);
  EXPECT_TRUE(buffer.exceeded());
  EXPECT_EQ(buffer.bytes().size(), JsonBuffer::kOutputLimit - 10);
  EXPECT_EQ(buffer.bytes().find('y'), std::string_view::npos);

  // The run that still fits goes in; the flag stays until reset.
  EXPECT_TRUE(buffer.append(std::string(10, 'z')));
  EXPECT_EQ(buffer.bytes().size(), JsonBuffer::kOutputLimit);
  EXPECT_TRUE(buffer.exceeded());

  buffer.reset();
  EXPECT_TRUE(buffer.bytes().empty());
  EXPECT_FALSE(buffer.exceeded());
  ASSERT_TRUE(buffer.append("{}"));
  EXPECT_EQ(buffer.take(), "{}");
  EXPECT_TRUE(buffer.bytes().empty());
}

}  // namespace
}  // namespace pellora::vision
