/*
 * Wraps Leptonica's component, counting and clipping calls for the page analysis, turning its
 * position-and-size boxes into edge-based PixelBox values and back. The functions share no state,
 * and handles own what Leptonica allocates, so early returns release it.
 */
#include "engine/tesseract/ink_components.h"

namespace pellora::apple {

std::vector<PixelBox> component_boxes(Pix* binary) {
  std::vector<PixelBox> boxes;
  const BoxaHandle found(pixConnCompBB(binary, 8));
  if (!found) return boxes;
  const int count = boxaGetCount(found.get());
  boxes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    l_int32 x, y, w, h;
    if (boxaGetBoxGeometry(found.get(), i, &x, &y, &w, &h) == 0) {
      // Right and bottom lie one past the last inked pixel: x 10 and w 5 give right 15, so right -
      // left is the width.
      boxes.push_back({x, y, x + w, y + h});
    }
  }
  return boxes;
}

BoxHandle leptonica_box(PixelBox box) {
  return BoxHandle(boxCreate(box.left, box.top, box.right - box.left, box.bottom - box.top));
}

PixHandle clipped(Pix* image, PixelBox region) {
  const BoxHandle box = leptonica_box(region);
  return box ? PixHandle(pixClipRectangle(image, box.get(), nullptr)) : PixHandle();
}

l_int32 ink_within(Pix* binary, PixelBox region) {
  const BoxHandle box = leptonica_box(region);
  l_int32 count = 0;
  // A failed count gives 0, which callers cannot tell from blank paper.
  if (!box || pixCountPixelsInRect(binary, box.get(), &count, nullptr) != 0) return 0;
  return count;
}

std::vector<l_int32> inked_rows(Pix* binary) {
  const NumaHandle counts(pixCountPixelsByRow(binary, nullptr));
  if (!counts) return {};
  std::vector<l_int32> inked(static_cast<std::size_t>(numaGetCount(counts.get())), 0);
  for (std::size_t row = 0; row < inked.size(); ++row) {
    numaGetIValue(counts.get(), static_cast<l_int32>(row), &inked[row]);
  }
  return inked;
}

std::optional<PixelBox> ink_bounds(Pix* binary, std::optional<PixelBox> within) {
  BoxHandle region;
  if (within) {
    region = leptonica_box(*within);
    // Must stop here: a null region below means the whole image, so ink outside `within` would be
    // found.
    if (!region) return std::nullopt;
  }
  Box* found_box = nullptr;
  if (pixClipBoxToForeground(binary, region.get(), nullptr, &found_box) != 0) {
    return std::nullopt;
  }
  const BoxHandle found(found_box);
  if (!found) return std::nullopt;
  l_int32 x, y, w, h;
  boxGetGeometry(found.get(), &x, &y, &w, &h);
  // Coordinates are those of binary, not relative to `within`.
  return PixelBox{x, y, x + w, y + h};
}

}  // namespace pellora::apple
