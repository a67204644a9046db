#include "engine/tesseract/ruled_lines.h"

#include <algorithm>
#include <cmath>

namespace pellora::apple {

PixHandle ruled_lines(Pix* binary, double text_height) {
  const int length = std::max(20, static_cast<int>(std::lround(3 * text_height)));
  const PixHandle runs_across(pixOpenBrick(nullptr, binary, length, 1));
  const PixHandle runs_down(pixOpenBrick(nullptr, binary, 1, length));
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
