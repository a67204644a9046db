// The pieces of ink on a page: its 8-connected components, the unit every
// measurement of the engine's page analysis counts (letters or parts of
// them, specks, runs of a rule).
#pragma once

#include <vector>

#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/page_frame.h"

namespace pellora::apple {

// The bounding box of every 8-connected piece of ink on binary (one bit a
// pixel, ink set), in Leptonica's order. Empty when there is none or
// Leptonica cannot allocate them.
[[nodiscard]] std::vector<PixelBox> component_boxes(Pix* binary);

}  // namespace pellora::apple
