#include "engine/tesseract/tesseract_threads.h"

#include <omp.h>

#include <utility>

namespace pellora::apple {
namespace {

// The sections of the parallel-sections region running on this thread:
// the next to hand out (from 1) and how many there are.
struct Sections {
  unsigned next = 0;
  unsigned count = 0;
};
thread_local Sections sections;

}  // namespace

void keep_tesseract_on_this_thread() noexcept { omp_set_max_active_levels(0); }

}  // namespace pellora::apple

// The OpenMP runtime's entry points that Tesseract's parallel regions
// call, as the compiler lowers them: the region's body is an outlined
// function, called once by each thread of a team; a sections body asks for
// section numbers until it is given 0. These run the body once on the
// calling thread, as the runtime does for an inactive region, without the
// runtime's team set-up and barrier.
extern "C" {

void GOMP_parallel(void (*body)(void*), void* data, unsigned /*threads*/, unsigned /*flags*/) {
  body(data);
}

void GOMP_parallel_sections(void (*body)(void*), void* data, unsigned /*threads*/, unsigned count,
                            unsigned /*flags*/) {
  using pellora::apple::sections;
  const auto outer = std::exchange(sections, {1, count});
  body(data);
  sections = outer;
}

unsigned GOMP_sections_next() {
  using pellora::apple::sections;
  return sections.next <= sections.count ? sections.next++ : 0;
}

void GOMP_sections_end_nowait() {}

}  // extern "C"
