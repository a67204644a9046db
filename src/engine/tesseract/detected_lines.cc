/*
 * Tests each detected box against the layout lines before cropping, so a box already held costs no
 * crop.
 */
#include "engine/tesseract/detected_lines.h"

#include <algorithm>
#include <utility>

namespace pellora::apple {

std::vector<LineImage> missed_lines(std::span<const LineImage> layout_lines,
                                    std::span<const TextBox> detected, Pix* page, Pix* ink) {
  std::vector<LineImage> missed;
  for (const TextBox& text : detected) {
    const PixelBox box{text.left, text.top, text.right, text.bottom};
    // Detected boxes are not compared with each other, so two that overlap may both be kept;
    // without layout lines, none counts as held.
    const bool held =
        std::any_of(layout_lines.begin(), layout_lines.end(),
                    [&](const LineImage& line) { return mostly_holds(line.box, box); });
    if (held) continue;
    LineImage line = crop_detected_line(page, box, ink);
    // A crop that yields no image is left out without an error.
    if (line.image) missed.push_back(std::move(line));
  }
  return missed;
}

}  // namespace pellora::apple
