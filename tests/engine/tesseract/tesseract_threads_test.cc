#include "engine/tesseract/tesseract_threads.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <thread>
#include <vector>

namespace pellora::apple {
namespace {

// Parallel regions as Tesseract's are compiled run once, on the calling
// thread, whatever threads they ask for: loops do every iteration in
// order, sections every section in order, also one region inside another.
TEST(TesseractThreads, ParallelRegionsRunOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> done;
  int threads = 0;
  bool elsewhere = false;
#pragma omp parallel for num_threads(4)
  for (int i = 0; i < 8; ++i) {
    if (std::this_thread::get_id() != caller) elsewhere = true;
    threads = omp_get_num_threads();
    done.push_back(i);
  }
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(threads, 1);
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  done.clear();
#pragma omp parallel sections num_threads(4)
  {
#pragma omp section
    {
      done.push_back(1);
#pragma omp parallel sections num_threads(2)
      {
#pragma omp section
        done.push_back(10);
#pragma omp section
        done.push_back(11);
      }
    }
#pragma omp section
    done.push_back(2);
#pragma omp section
    {
      if (std::this_thread::get_id() != caller) elsewhere = true;
      done.push_back(3);
    }
  }
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(done, (std::vector<int>{1, 10, 11, 2, 3}));
}

}  // namespace
}  // namespace pellora::apple
