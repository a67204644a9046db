#include "engine/tesseract/split_lines.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace pellora::apple {
namespace {

// A line lower than this share of the page's usual line height is a strip
// of one (a line of prose, even a tall one, stands at the page's height;
// its punctuation is found within it), and lines joined must stay within
// this share of it: a strip never joins two lines one above the other.
constexpr double kMaxStripShare = 0.6;
constexpr double kMaxJoinedShare = 1.5;
// Two lines side by side in one row, no further apart than this share of
// the lower one's height (about two word spaces; the gutter between
// columns is wider than a line is tall) and sharing this share of the
// taller one's rows, are pieces of one line.
constexpr double kMaxPieceGapShare = 0.6;
constexpr double kMinSameRowShare = 0.7;

int height(const PixelBox& box) { return box.bottom - box.top; }
int width(const PixelBox& box) { return box.right - box.left; }

// How far a and b overlap across and down; negative or 0 where they do not.
int shared_columns(const PixelBox& a, const PixelBox& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left);
}
int shared_rows(const PixelBox& a, const PixelBox& b) {
  return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

bool overlap(const PixelBox& a, const PixelBox& b) {
  return shared_columns(a, b) > 0 && shared_rows(a, b) > 0;
}

// Whether a and b stand side by side in one row, close enough for word
// spaces.
bool side_by_side_in_a_row(const PixelBox& a, const PixelBox& b) {
  const int lower = std::min(height(a), height(b));
  if (lower <= 0) return false;
  if (shared_rows(a, b) < kMinSameRowShare * std::max(height(a), height(b))) return false;
  return -shared_columns(a, b) <= kMaxPieceGapShare * lower;
}

// The first piece of the line the piece at belongs to.
std::size_t first_piece(std::vector<std::size_t>& first, std::size_t at) {
  while (first[at] != at) at = first[at] = first[first[at]];
  return at;
}

}  // namespace

int usual_line_height(const std::vector<PixelBox>& boxes) {
  std::vector<int> heights;
  heights.reserve(boxes.size());
  for (const PixelBox& box : boxes) heights.push_back(height(box));
  const auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
  std::ranges::nth_element(heights, middle);
  return *middle;
}

bool stands_columns_of_characters(const std::vector<PixelBox>& boxes) {
  if (boxes.size() < kMinLinesOnEnd) return false;
  const int usual = usual_line_height(boxes);
  const auto on_end = std::ranges::count_if(boxes, [usual](const PixelBox& box) {
    return height(box) >= 2 * width(box) && height(box) >= 2 * usual;
  });
  return static_cast<std::size_t>(on_end) >= kMinLinesOnEnd &&
         static_cast<std::size_t>(on_end) * 8 >= boxes.size();
}

std::vector<PixelBox> join_split_lines(std::vector<PixelBox> boxes) {
  if (boxes.size() < 2) return boxes;
  const double usual = usual_line_height(boxes);
  const auto is_strip = [usual](const PixelBox& box) {
    return height(box) < kMaxStripShare * usual;
  };
  std::vector<std::size_t> first(boxes.size());
  std::iota(first.begin(), first.end(), std::size_t{0});
  bool any_joined = false;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const PixelBox& a = boxes[i];
      const PixelBox& b = boxes[j];
      const bool pieces = ((is_strip(a) || is_strip(b)) && overlap(a, b)) ||
                          mostly_holds(a, b) || side_by_side_in_a_row(a, b);
      if (!pieces) continue;
      const std::size_t first_of_a = first_piece(first, i);
      const std::size_t first_of_b = first_piece(first, j);
      if (first_of_a == first_of_b) continue;
      first[std::max(first_of_a, first_of_b)] = std::min(first_of_a, first_of_b);
      any_joined = true;
    }
  }
  if (!any_joined) return boxes;
  std::vector<PixelBox> joined(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const std::size_t at = first_piece(first, i);
    joined[at] = at == i ? boxes[i] : united(joined[at], boxes[i]);
  }
  std::vector<PixelBox> lines;
  lines.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const std::size_t at = first_piece(first, i);
    if (height(joined[at]) > kMaxJoinedShare * usual) {
      lines.push_back(boxes[i]);  // pieces that would make more than a line
    } else if (at == i) {
      lines.push_back(joined[at]);
    }
  }
  return lines;
}

}  // namespace pellora::apple
