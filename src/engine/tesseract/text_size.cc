#include "engine/tesseract/text_size.h"

#include <algorithm>
#include <vector>

#include "engine/tesseract/ink_components.h"
#include "engine/leptonica/leptonica.h"

namespace pellora::apple {
namespace {

// Heights of the pieces of ink of binary whose width and height pass keep.
template <typename Keep>
std::vector<int> component_heights(Pix* binary, Keep keep) {
  std::vector<int> heights;
  for (const PixelBox& box : component_boxes(binary)) {
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (keep(width, height)) heights.push_back(height);
  }
  return heights;
}

// Pages of this many pixels or more are first measured at half resolution,
// and text found there this tall or taller is taken as measured.
constexpr double kHalvedFromPixels = 4'000'000;
constexpr double kHalvedMinHeight = 24;

int median(std::vector<int>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// measure_text at the resolution of binary.
std::optional<TextSize> measure_text_at(Pix* binary) {
  const int page_height = pixGetHeight(binary);
  // Characters, or pieces of them: neither specks nor rules and pictures.
  std::vector<int> pieces = component_heights(binary, [&](int w, int h) {
    return h >= 4 && h <= page_height / 4 && w <= 4 * h && 8 * w >= h;
  });
  if (pieces.size() < 3) return std::nullopt;
  // Gaps inside a word are narrower than its characters are tall; gaps
  // between lines are not closed.
  const int gap = std::max(3, median(pieces) * 4 / 5);
  const PixHandle words(pixCloseBrick(nullptr, binary, gap, 1));
  if (!words) return std::nullopt;
  std::vector<int> heights = component_heights(words.get(), [&](int w, int h) {
    return h >= 4 && h <= page_height / 3 && 2 * w >= h && w <= 50 * h;
  });
  if (heights.size() < 2) return std::nullopt;
  return TextSize{static_cast<double>(median(heights)), pieces.size()};
}

}  // namespace

std::optional<TextSize> measure_text(Pix* binary) {
  // On a large page, text of an ordinary size or larger is measured as
  // well at half the resolution, in a quarter of the time; smaller text is
  // measured again at full resolution.
  if (static_cast<double>(pixGetWidth(binary)) * pixGetHeight(binary) >= kHalvedFromPixels) {
    const PixHandle halved(pixReduceRankBinary2(binary, 1, nullptr));
    if (halved) {
      std::optional<TextSize> size = measure_text_at(halved.get());
      if (size && 2 * size->height >= kHalvedMinHeight) {
        size->height *= 2;
        return size;
      }
    }
  }
  return measure_text_at(binary);
}

}  // namespace pellora::apple
