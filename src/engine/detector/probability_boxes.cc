/*
 * Turns a probability map into line boxes: pixels above kCoreProbability become set bits in a
 * one-bit image, Leptonica finds its connected components, and each component's rectangle is
 * scored, grown and clipped. Scores are read from the map itself, as the bits no longer tell how
 * sure a pixel was. comes_before orders the result and also breaks ties when there are too many
 * boxes.
 */
#include "engine/detector/probability_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {
namespace {

// The detector was trained on cores shrunk from their lines by
// area * (1 - 0.4^2) / perimeter; growing a core back by
// area * 1.5 / perimeter of its own restores the line with a little
// margin.
constexpr double kGrowRatio = 1.5;

// Averages the whole rectangle, pixels below the threshold included, so a slanted or ragged core
// scores lower than its own pixels would.
double mean_in(std::span<const float> probabilities, int width, int left, int top, int right,
               int bottom) {
  double sum = 0;
  for (int y = top; y < bottom; ++y) {
    const float* row = probabilities.data() + static_cast<std::size_t>(y) * width;
    for (int x = left; x < right; ++x) sum += row[x];
  }
  const double area = static_cast<double>(right - left) * (bottom - top);
  return area > 0 ? sum / area : 0;
}

}  // namespace

bool comes_before(const TextBox& a, const TextBox& b) noexcept {
  if (a.top != b.top) return a.top < b.top;
  if (a.left != b.left) return a.left < b.left;
  if (a.bottom != b.bottom) return a.bottom < b.bottom;
  return a.right < b.right;
}

std::vector<TextBox> probability_boxes(std::span<const float> probabilities, int width,
                                       int height, int used_width, int used_height) {
  std::vector<TextBox> boxes;
  if (width <= 0 || height <= 0 ||
      probabilities.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return boxes;
  }
  used_width = std::clamp(used_width, 0, width);
  used_height = std::clamp(used_height, 0, height);
  if (used_width == 0 || used_height == 0) return boxes;

  // Only the used area gets bits, so padding can neither form a core nor bridge two. pixCreate
  // clears the image, which is why the loop only sets bits.
  const PixHandle cores(pixCreate(used_width, used_height, 1));
  if (!cores) return boxes;
  l_uint32* data = pixGetData(cores.get());
  const int words_per_line = pixGetWpl(cores.get());
  for (int y = 0; y < used_height; ++y) {
    const float* row = probabilities.data() + static_cast<std::size_t>(y) * width;
    l_uint32* line = data + static_cast<std::size_t>(y) * words_per_line;
    for (int x = 0; x < used_width; ++x) {
      if (row[x] > kCoreProbability) SET_DATA_BIT(line, x);
    }
  }
  const BoxaHandle components(pixConnCompBB(cores.get(), 8));
  if (!components) return boxes;
  const int count = boxaGetCount(components.get());
  for (int i = 0; i < count; ++i) {
    l_int32 x, y, w, h;
    if (boxaGetBoxGeometry(components.get(), i, &x, &y, &w, &h) != 0) continue;
    if (std::min(w, h) < kMinCoreSide) continue;
    const double score = mean_in(probabilities, width, x, y, x + w, y + h);
    if (score < kMinBoxScore) continue;
    // A 100 x 10 core at x 50, y 40 grows by 1000 * 1.5 / 220 = 6.8 pixels, giving 43 to 157
    // across and 33 to 57 down.
    const double grow = static_cast<double>(w) * h * kGrowRatio / (2.0 * (w + h));
    TextBox box{static_cast<int>(std::floor(x - grow)), static_cast<int>(std::floor(y - grow)),
                static_cast<int>(std::ceil(x + w + grow)), static_cast<int>(std::ceil(y + h + grow)),
                static_cast<float>(score)};
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, used_width);
    box.bottom = std::min(box.bottom, used_height);
    if (std::min(box.right - box.left, box.bottom - box.top) < kMinCoreSide + 2) continue;
    boxes.push_back(box);
  }
  if (boxes.size() > kMaxTextBoxes) {
    // The surest first; of boxes as sure, the one read first.
    std::ranges::sort(boxes, [](const TextBox& a, const TextBox& b) {
      return a.score != b.score ? a.score > b.score : comes_before(a, b);
    });
    boxes.resize(kMaxTextBoxes);
  }
  // Needed after the cut too, which leaves the boxes in score order.
  std::ranges::sort(boxes, comes_before);
  return boxes;
}

}  // namespace pellora::apple
