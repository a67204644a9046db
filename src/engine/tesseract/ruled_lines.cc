#include "engine/tesseract/ruled_lines.h"

#include <algorithm>
#include <cmath>

namespace pellora::apple {
namespace {

// The run lengths counted in a byte stop at this.
constexpr int kMaxCountedRun = 255;
// Rows (for runs across) or columns (for runs down) whose run lengths are
// counted at once: a byte a pixel for the whole page would be a quarter of
// its raster more at the peak.
constexpr int kStripPixels = 256;

}  // namespace

PixHandle runs_at_least(Pix* binary, int length, int direction) {
  const bool across = direction == L_HORIZONTAL_RUNS;
  if (length > kMaxCountedRun) {
    return PixHandle(across ? pixOpenBrick(nullptr, binary, length, 1)
                            : pixOpenBrick(nullptr, binary, 1, length));
  }
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  PixHandle runs(pixCreate(width, height, 1));
  if (!runs) return nullptr;
  // A run lies within one strip of rows across it or columns along it, so
  // the lengths are counted strip by strip.
  const int extent = across ? height : width;
  for (int start = 0; start < extent; start += kStripPixels) {
    const int size = std::min(kStripPixels, extent - start);
    const int left = across ? 0 : start;
    const int top = across ? start : 0;
    const int strip_width = across ? width : size;
    const int strip_height = across ? size : height;
    const BoxHandle box(boxCreate(left, top, strip_width, strip_height));
    if (!box) return nullptr;
    const PixHandle strip(pixClipRectangle(binary, box.get(), nullptr));
    if (!strip) return nullptr;
    const PixHandle lengths(pixRunlengthTransform(strip.get(), 1, direction, 8));
    if (!lengths) return nullptr;
    // Set where the run is shorter (the ground's 0 included), then turned.
    const PixHandle long_runs(pixThresholdToBinary(lengths.get(), length));
    if (!long_runs) return nullptr;
    pixInvert(long_runs.get(), long_runs.get());
    pixRasterop(runs.get(), left, top, strip_width, strip_height, PIX_SRC, long_runs.get(), 0, 0);
  }
  return runs;
}

PixHandle ruled_lines(Pix* binary, double text_height) {
  const int length = std::max(20, static_cast<int>(std::lround(3 * text_height)));
  const PixHandle runs_across = runs_at_least(binary, length, L_HORIZONTAL_RUNS);
  const PixHandle runs_down = runs_at_least(binary, length, L_VERTICAL_RUNS);
  if (!runs_across || !runs_down) return nullptr;
  // Rules are thin: a shaded area or a bar is all runs, and the strokes of
  // a heading's large letters are runs too.
  const int thickness = std::max(3, static_cast<int>(std::lround(text_height / 8)));
  const PixHandle across(pixSelectBySize(runs_across.get(), 0, thickness, 8, L_SELECT_HEIGHT,
                                         L_SELECT_IF_LTE, nullptr));
  const PixHandle down(pixSelectBySize(runs_down.get(), thickness, 0, 8, L_SELECT_WIDTH,
                                       L_SELECT_IF_LTE, nullptr));
  if (!across || !down) return nullptr;
  const PixHandle lines(pixOr(nullptr, across.get(), down.get()));
  if (!lines) return nullptr;
  // Their soft edges go with them.
  return PixHandle(pixDilateBrick(nullptr, lines.get(), 3, 3));
}

PixHandle without_rules(Pix* binary, Pix* rules) {
  PixHandle ink(pixCopy(nullptr, binary));
  if (ink && rules != nullptr) pixSubtract(ink.get(), ink.get(), rules);
  return ink;
}

}  // namespace pellora::apple
