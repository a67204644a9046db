// The pieces of ink on a page: its 8-connected components, the unit every
// measurement of the engine's page analysis counts (letters or parts of
// them, specks, runs of a rule).
#pragma once

#include <optional>
#include <vector>

#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/page_frame.h"

namespace pellora::apple {

// The bounding box of every 8-connected piece of ink on binary (one bit a
// pixel, ink set), in Leptonica's order. Empty when there is none or
// Leptonica cannot allocate them.
[[nodiscard]] std::vector<PixelBox> component_boxes(Pix* binary);

// Leptonica's box for box; null when Leptonica cannot allocate it.
[[nodiscard]] BoxHandle leptonica_box(PixelBox box);

// A copy of the part of image within region (clipped to image); null when
// Leptonica cannot allocate it or region lies outside image.
[[nodiscard]] PixHandle clipped(Pix* image, PixelBox region);

// The inked pixels of binary (one bit a pixel, ink set) within region,
// clipped to the image; 0 where it lies outside the image or Leptonica
// cannot count them.
[[nodiscard]] l_int32 ink_within(Pix* binary, PixelBox region);

// The inked pixels in each row of binary (one bit a pixel, ink set), top
// row first. Empty when Leptonica cannot count them.
[[nodiscard]] std::vector<l_int32> inked_rows(Pix* binary);

// The bounds of the ink of binary (one bit a pixel, ink set) within
// `within`, or within the whole image. Nothing when there is no ink there
// or Leptonica cannot allocate the box.
[[nodiscard]] std::optional<PixelBox> ink_bounds(Pix* binary,
                                                 std::optional<PixelBox> within = std::nullopt);

}  // namespace pellora::apple
