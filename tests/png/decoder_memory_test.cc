/*
 * Checks the budgeted allocation functions against the one count they share, which
 * decoder_bytes_in_use reports. It sums the sizes asked for, without overhead, and both tests must
 * free all they hold or the next would not start at zero.
 */
#include "png/decoder_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pellora::vision {
namespace {

bool all_bytes_are(const void* block, std::size_t size, std::uint8_t value) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  return std::all_of(bytes, bytes + size, [value](std::uint8_t byte) { return byte == value; });
}

// No decoder is alive between tests, so the count starts (and must end) at
// zero.
TEST(DecoderMemoryTest, CountsWhatIsHandedOutUntilItIsFreed) {
  ASSERT_EQ(decoder_bytes_in_use(), 0u);
  void* a = budget_malloc(100);
  ASSERT_NE(a, nullptr);
  std::memset(a, 0xAB, 100);
  EXPECT_EQ(decoder_bytes_in_use(), 100u);

  // 10 times 30 is 300 zeroed bytes on top of the 100 held.
  void* b = budget_calloc(10, 30);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(all_bytes_are(b, 300, 0));
  EXPECT_EQ(decoder_bytes_in_use(), 400u);

  // A resize counts the new size in place of the old: 400 - 100 + 1000 = 1300.
  a = budget_realloc(a, 1000);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(all_bytes_are(a, 100, 0xAB));
  EXPECT_EQ(decoder_bytes_in_use(), 1300u);
  a = budget_realloc(a, 10);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(all_bytes_are(a, 10, 0xAB));
  EXPECT_EQ(decoder_bytes_in_use(), 310u);

  void* c = budget_realloc(nullptr, 5);  // as malloc
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(decoder_bytes_in_use(), 315u);

  budget_free(a);
  budget_free(b);
  budget_free(c);
  budget_free(nullptr);
  EXPECT_EQ(decoder_bytes_in_use(), 0u);
}

TEST(DecoderMemoryTest, RefusesWhatWouldPassTheBudget) {
  EXPECT_EQ(budget_malloc(kDecoderMemoryLimitBytes + 1), nullptr);
  void* held = budget_malloc(1000);
  ASSERT_NE(held, nullptr);
  // With 1000 bytes held this would end one byte over the limit.
  EXPECT_EQ(budget_malloc(kDecoderMemoryLimitBytes - 999), nullptr);
  // Rounding the division down cannot hide the excess: one more group of 8 always passes the
  // limit.
  EXPECT_EQ(budget_calloc(kDecoderMemoryLimitBytes / 8 + 1, 8), nullptr);
  // Here the product itself no longer fits in std::size_t.
  EXPECT_EQ(budget_calloc(std::numeric_limits<std::size_t>::max() / 2, 4), nullptr);
  // A refused resize leaves the block as it was.
  EXPECT_EQ(budget_realloc(held, kDecoderMemoryLimitBytes + 1), nullptr);
  EXPECT_EQ(decoder_bytes_in_use(), 1000u);
  budget_free(held);
  EXPECT_EQ(decoder_bytes_in_use(), 0u);
}

}  // namespace
}  // namespace pellora::vision
