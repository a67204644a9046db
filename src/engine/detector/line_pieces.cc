/*
 * Joins boxes that are fragments of one text line into a single box. Each box, taken from left to
 * right, widens the matching line that reaches furthest right or starts a new one; the lines are
 * then sorted by comes_before.
 */
#include "engine/detector/line_pieces.h"

#include <algorithm>

namespace pellora::apple {
namespace {

int height_of(const TextBox& box) { return box.bottom - box.top; }

bool pieces_of_one_line(const TextBox& a, const TextBox& b) {
  const int lower = std::min(height_of(a), height_of(b));
  const int higher = std::max(height_of(a), height_of(b));
  // Heights may differ by half at most: 20 and 30 pass, 20 and 31 do not (62 > 60).
  if (2 * higher > 3 * lower) return false;
  const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  if (3 * shared < 2 * lower) return false;
  // Negative when the boxes overlap sideways.
  const int gap = std::max(a.left, b.left) - std::min(a.right, b.right);
  return gap <= kMaxPieceGap * lower;
}

}  // namespace

std::vector<TextBox> join_line_pieces(std::vector<TextBox> boxes) {
  std::ranges::sort(boxes, [](const TextBox& a, const TextBox& b) {
    if (a.left != b.left) return a.left < b.left;
    return a.top < b.top;
  });
  std::vector<TextBox> lines;
  for (const TextBox& box : boxes) {
    // The line it continues: the one ending nearest before it.
    TextBox* joined = nullptr;
    for (TextBox& line : lines) {
      if (pieces_of_one_line(line, box) && (joined == nullptr || line.right > joined->right)) {
        joined = &line;
      }
    }
    if (joined == nullptr) {
      lines.push_back(box);
      continue;
    }
    joined->left = std::min(joined->left, box.left);
    joined->top = std::min(joined->top, box.top);
    joined->right = std::max(joined->right, box.right);
    joined->bottom = std::max(joined->bottom, box.bottom);
    // A joined line scores no higher than its weakest piece.
    joined->score = std::min(joined->score, box.score);
  }
  std::ranges::sort(lines, comes_before);
  return lines;
}

}  // namespace pellora::apple
