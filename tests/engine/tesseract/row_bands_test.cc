#include "engine/tesseract/row_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace pellora::apple {
namespace {

struct Band {
  std::size_t first;
  std::size_t end;
  bool on_caller;
};

TEST(RowBands, CoverEveryRowOnceInAtMostTheThreadsAndNoShortBand) {
  const struct {
    std::size_t rows;
    int threads;
    std::size_t min_rows;
    std::size_t bands;
  } cases[] = {
      {3508, 2, 256, 2},                     // a page on two cores
      {3508, 4, 256, 4}, {3509, 4, 256, 4},  // rows that do not share out evenly
      {511, 2, 256, 1},                      // too few rows for a second band of 256
      {512, 2, 256, 2},  {100, 1, 1, 1},     // one thread
      {5, 8, 1, 5},                          // more threads than rows
      {0, 2, 256, 1},                        // no rows: one empty band
      {7, 0, 0, 1},                          // nonsense counts read as one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.rows << " rows, " << c.threads << " threads, bands of " << c.min_rows);
    std::mutex mutex;
    std::vector<Band> bands;
    std::vector<int> visits(c.rows, 0);
    const std::thread::id caller = std::this_thread::get_id();
    for_row_bands(c.rows, c.threads, c.min_rows, [&](std::size_t first, std::size_t end) {
      const std::lock_guard lock(mutex);
      bands.push_back({first, end, std::this_thread::get_id() == caller});
      for (std::size_t row = first; row < end; ++row) ++visits[row];
    });
    EXPECT_EQ(bands.size(), c.bands);
    EXPECT_TRUE(std::ranges::all_of(visits, [](int n) { return n == 1; }));
    std::ranges::sort(bands, {}, &Band::first);
    ASSERT_FALSE(bands.empty());
    EXPECT_TRUE(bands.front().on_caller) << "the first band runs on the calling thread";
    if (c.bands > 1) {
      for (const Band& band : bands) EXPECT_GE(band.end - band.first, c.min_rows);
    }
  }
}

}  // namespace
}  // namespace pellora::apple
