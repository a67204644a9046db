#include "engine/tesseract/leftover_text.h"

#include <algorithm>
#include <cmath>

#include "engine/tesseract/ink_components.h"
#include "engine/tesseract/ruled_lines.h"

namespace pellora::apple {
namespace {

int height_of(const PixelBox& box) { return box.bottom - box.top; }

// Whether b continues the row a: they share most of their height and
// stand at most gap apart.
bool same_row(const PixelBox& a, const PixelBox& b, int gap) {
  const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  if (2 * shared < std::min(height_of(a), height_of(b))) return false;
  return b.left - a.right <= gap && a.left - b.right <= gap;
}

// Pieces of ink wider than this many heights of the page's words are no
// single characters.
constexpr int kMaxCharacterWidth = 4;
// Heavy or blurred print joins a word's characters, or several words, into
// one piece as wide as a rule but as tall as the words and filled as print
// is: at least this share of its box is ink. The outline of a box or a
// field, as tall and as wide, fills far less.
constexpr double kMinInkOfJoinedCharacters = 0.25;

// Whether the piece of ink of binary within box, wider than a character,
// is characters joined into one.
bool looks_like_joined_characters(Pix* binary, const PixelBox& box) {
  const BoxHandle area = leptonica_box(box);
  l_int32 count = 0;
  if (!area || pixCountPixelsInRect(binary, area.get(), &count, nullptr) != 0) return false;
  const double box_area = static_cast<double>(box.right - box.left) * height_of(box);
  return count >= kMinInkOfJoinedCharacters * box_area;
}

}  // namespace

LeftoverText find_leftover_text(Pix* binary, Pix* rules, std::span<const PixelBox> covered,
                                double text_height) {
  LeftoverText leftover;
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  const int h = std::max(1, static_cast<int>(std::lround(text_height)));

  leftover.ink = without_rules(binary, rules);
  if (!leftover.ink) return leftover;
  const PixHandle uncovered(pixCopy(nullptr, leftover.ink.get()));
  if (!uncovered) return leftover;
  const int margin = std::max(2, h / 5);
  for (const PixelBox& box : covered) {
    const BoxHandle cover(boxCreate(box.left - margin, box.top - margin,
                                    box.right - box.left + 2 * margin,
                                    box.bottom - box.top + 2 * margin));
    if (cover) pixClearInRect(uncovered.get(), cover.get());
  }

  // Ink of the size of characters: not specks, not rules or pictures.
  // Pieces as tall but wider may be characters joined; they are kept
  // aside.
  const PixHandle text(pixCreate(width, height, 1));
  if (!text) return leftover;
  bool any = false;
  std::vector<PixelBox> joined;
  for (const PixelBox& box : component_boxes(uncovered.get())) {
    const int box_height = height_of(box);
    const int box_width = box.right - box.left;
    if (3 * box_height < h || box_height > 2 * h) continue;
    if (box_width > kMaxCharacterWidth * h) {
      if (looks_like_joined_characters(uncovered.get(), box)) joined.push_back(box);
      continue;
    }
    // Pieces of rules too short to be found as rules: a box's edge taller
    // than a word and thinner than any stroke of one, a dash of a rule
    // longer than any dash of text.
    if ((box_height >= h && 8 * box_width <= h) || (box_width >= 2 * h && 8 * box_height <= h)) {
      continue;
    }
    pixRasterop(text.get(), box.left, box.top, box_width, box_height, PIX_SRC, uncovered.get(),
                box.left, box.top);
    any = true;
  }
  if (!any) return leftover;

  // Characters into words, words into rows.
  const PixHandle words(pixCloseBrick(nullptr, text.get(), std::max(3, h), 1));
  if (!words) return leftover;
  std::vector<PixelBox> pieces = component_boxes(words.get());
  std::ranges::sort(pieces, [](const PixelBox& a, const PixelBox& b) {
    return a.left != b.left ? a.left < b.left : a.top < b.top;
  });
  std::vector<PixelBox> rows;
  for (const PixelBox& piece : pieces) {
    const auto row = std::ranges::find_if(rows, [&](const PixelBox& r) {
      return same_row(r, piece, 2 * h);
    });
    if (row == rows.end()) {
      rows.push_back(piece);
    } else {
      *row = united(*row, piece);
    }
  }
  // Characters joined are taken for text where they continue a row of
  // characters, and join the rows they stand between. Alone they may as
  // well be a field's value run into its box, or a filled cell.
  std::ranges::sort(joined, [](const PixelBox& a, const PixelBox& b) { return a.left < b.left; });
  for (const PixelBox& piece : joined) {
    PixelBox row = piece;
    const auto continued = std::ranges::remove_if(rows, [&](const PixelBox& r) {
      if (!same_row(r, piece, 2 * h)) return false;
      row = united(row, r);
      return true;
    });
    if (continued.empty()) continue;
    rows.erase(continued.begin(), continued.end());
    rows.push_back(row);
  }
  std::erase_if(rows, [&](const PixelBox& row) { return 5 * height_of(row) < 2 * h; });
  std::ranges::sort(rows, [](const PixelBox& a, const PixelBox& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  if (rows.size() > kMaxLeftoverRows) rows.resize(kMaxLeftoverRows);
  leftover.rows = std::move(rows);
  return leftover;
}

}  // namespace pellora::apple
