#include "engine/tesseract/tesseract_threads.h"

#include <omp.h>

namespace pellora::apple {

void keep_tesseract_on_this_thread() noexcept { omp_set_max_active_levels(0); }

}  // namespace pellora::apple
