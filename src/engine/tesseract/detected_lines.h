// The lines of a page from both the layout analysis and the text
// detector.
//
// The analysis reads prose well, and most lines of a form, in lines whose
// crops it cleans with its own ink; it misses text on underlines, in
// shaded cells and in boxed fields, which the detector finds. So the
// analysis's lines are read as it found them, the detector's lines that
// none of them holds (missed_lines) are read too, and all are put in the
// detector's reading order (in_line_order, line_order.h), which keeps a
// receipt's prices beside their items and a table's cells in their rows.
//
// A line of the analysis that runs across cells or fields holding several
// of the detector's lines is still read whole: read apart, the pieces of
// small, low-resolution forms were misread more often than the analysis's
// whole lines were.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "engine/detector/line_order.h"
#include "engine/detector/probability_boxes.h"
#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/line_images.h"

namespace pellora::apple {

// The indexes of lines (LineImage or RecognizedLine: anything with a
// PixelBox box) in the detector's reading order (line_order.h;
// right_to_left for Arabic and Hebrew).
template <typename Line>
[[nodiscard]] std::vector<std::size_t> line_order(const std::vector<Line>& lines,
                                                  bool right_to_left) {
  std::vector<TextBox> boxes;
  boxes.reserve(lines.size());
  for (const Line& line : lines) {
    boxes.push_back({line.box.left, line.box.top, line.box.right, line.box.bottom, 1.0f});
  }
  return reading_order(boxes, right_to_left);
}

// lines in that order.
template <typename Line>
[[nodiscard]] std::vector<Line> in_line_order(std::vector<Line> lines, bool right_to_left) {
  std::vector<Line> ordered;
  ordered.reserve(lines.size());
  for (const std::size_t at : line_order(lines, right_to_left)) {
    ordered.push_back(std::move(lines[at]));
  }
  return ordered;
}

// A crop of every line of detected (the detector's, in page's pixels)
// that none of layout_lines (the analysis's, each holding the box it was
// cropped for) holds (crop_detected_line, cleaned with ink), in the order
// of detected. A line holds another when they share at least half of the
// smaller one's area.
[[nodiscard]] std::vector<LineImage> missed_lines(std::span<const LineImage> layout_lines,
                                                  std::span<const TextBox> detected, Pix* page,
                                                  Pix* ink);

}  // namespace pellora::apple
