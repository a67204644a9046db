/*
 * Compares each detector box with the layout boxes by shared area and crops those that no layout
 * box matches.
 */
#include "engine/tesseract/detected_lines.h"

#include <algorithm>
#include <cstdint>
#include <utility>


namespace pellora::apple {
namespace {

std::int64_t area_of(const PixelBox& box) {
  // Widened to 64 bits before multiplying, so a large box cannot overflow int.
  return static_cast<std::int64_t>(std::max(0, box.right - box.left)) *
         std::max(0, box.bottom - box.top);
}

bool holds(const PixelBox& a, const PixelBox& b) {
  const PixelBox shared{std::max(a.left, b.left), std::max(a.top, b.top),
                        std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Without this an empty box would count as held, since 0 >= 0 passes below.
  if (shared.right <= shared.left || shared.bottom <= shared.top) return false;
  // Areas of 100 and 1000 sharing 50 pass, as 2 * 50 >= 100; sharing 49 fails.
  return 2 * area_of(shared) >= std::min(area_of(a), area_of(b));
}

}  // namespace

std::vector<LineImage> missed_lines(std::span<const LineImage> layout_lines,
                                    std::span<const TextBox> detected, Pix* page, Pix* ink) {
  std::vector<LineImage> missed;
  for (const TextBox& text : detected) {
    const PixelBox box{text.left, text.top, text.right, text.bottom};
    const bool held = std::any_of(layout_lines.begin(), layout_lines.end(),
                                  [&](const LineImage& line) { return holds(line.box, box); });
    if (held) continue;
    LineImage line = crop_detected_line(page, box, ink);
    // A line whose crop has no image is left out without an error.
    if (line.image) missed.push_back(std::move(line));
  }
  return missed;
}

}  // namespace pellora::apple
