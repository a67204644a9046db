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
      boxes.push_back({x, y, x + w, y + h});
    }
  }
  return boxes;
}

}  // namespace pellora::apple
