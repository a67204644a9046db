// Owning handles for the Leptonica objects the engine makes, so that each
// is destroyed exactly once whatever path a function leaves by.
#pragma once

#include <leptonica/allheaders.h>

#include <memory>

namespace pellora::apple {

struct PixDestroy {
  void operator()(Pix* pix) const noexcept { pixDestroy(&pix); }
};
// An image; null where Leptonica could not make one.
using PixHandle = std::unique_ptr<Pix, PixDestroy>;

struct BoxDestroy {
  void operator()(Box* box) const noexcept { boxDestroy(&box); }
};
// A box; null where Leptonica could not make one.
using BoxHandle = std::unique_ptr<Box, BoxDestroy>;

struct BoxaDestroy {
  void operator()(Boxa* boxes) const noexcept { boxaDestroy(&boxes); }
};
// A list of boxes; null where Leptonica could not make one.
using BoxaHandle = std::unique_ptr<Boxa, BoxaDestroy>;

struct PixaDestroy {
  void operator()(Pixa* images) const noexcept { pixaDestroy(&images); }
};
// A list of images; null where Leptonica could not make one.
using PixaHandle = std::unique_ptr<Pixa, PixaDestroy>;

struct NumaDestroy {
  void operator()(Numa* numbers) const noexcept { numaDestroy(&numbers); }
};
// An array of numbers; null where Leptonica could not make one.
using NumaHandle = std::unique_ptr<Numa, NumaDestroy>;

}  // namespace pellora::apple
