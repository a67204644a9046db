/*
 * Merges extra lines into an ordered list by comparing boxes, one extra at a time.
 */
#include "engine/tesseract/reading_order.h"

#include <algorithm>
#include <utility>

namespace pellora::apple {

void insert_in_reading_order(std::vector<RecognizedLine>& lines,
                             std::vector<RecognizedLine> extra) {
  for (RecognizedLine& line : extra) {
    const PixelBox box = line.box;
    // Twice the middle, to stay in whole pixels.
    const int middle = box.top + box.bottom;
    const auto starts_below = [&](const RecognizedLine& other) {
      // An extra from 10 to 21 gives middle 31: a top of 16 is below it, 15 is not.
      return 2 * other.box.top > middle;
    };
    auto at = std::ranges::find_if(lines, [&](const RecognizedLine& other) {
      return starts_below(other) && other.box.left < box.right && box.left < other.box.right;
    });
    if (at == lines.end()) at = std::ranges::find_if(lines, starts_below);
    // Later extras are compared with this one too, now that it is in lines.
    lines.insert(at, std::move(line));
  }
}

}  // namespace pellora::apple
