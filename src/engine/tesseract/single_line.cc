#include "engine/tesseract/single_line.h"

#include <algorithm>
#include <span>
#include <vector>

namespace pellora::apple {
namespace {

// Images at least this many times as wide as tall may be a single line.
constexpr int kStripAspect = 3;
// Rows without ink that may lie inside a line of text (between the parts
// of a Korean syllable, say).
constexpr int kMaxGapInLine = 2;
// Lines set close, or slanted a little, leave no empty row between them,
// only rows where a descender or a speck meets an ascender: rows this
// share of the busiest row or less part runs of rows that each reach half
// of it. Three or more such runs are as many lines. Two may be the parts
// of one line's syllables (Korean) set apart by such rows; a script's
// marks, or a rule under the letters, make a run far lower than the
// letters'.
constexpr double kMaxRowBetweenLines = 0.05;
constexpr double kMinRowOfALine = 0.5;
constexpr int kMinRunsOfSeveralLines = 3;

}  // namespace

std::optional<PixelBox> single_line_band(Pix* binary) {
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  if (width < kStripAspect * height) return std::nullopt;
  const NumaHandle counts(pixCountPixelsByRow(binary, nullptr));
  if (!counts) return std::nullopt;
  std::vector<l_int32> inked(static_cast<std::size_t>(height), 0);
  for (int row = 0; row < height; ++row) {
    numaGetIValue(counts.get(), row, &inked[static_cast<std::size_t>(row)]);
  }
  int first = -1;
  int last = -1;
  int gap = 0;
  for (int row = 0; row < height; ++row) {
    if (inked[static_cast<std::size_t>(row)] == 0) {
      if (first >= 0) ++gap;
      continue;
    }
    if (first >= 0 && gap > kMaxGapInLine) return std::nullopt;
    if (first < 0) first = row;
    last = row;
    gap = 0;
  }
  if (first < 0) return std::nullopt;
  const auto rows = std::span(inked).subspan(static_cast<std::size_t>(first),
                                             static_cast<std::size_t>(last - first + 1));
  const double busiest = *std::ranges::max_element(rows);
  int runs = 0;
  bool parted = true;
  for (const l_int32 count : rows) {
    if (count <= kMaxRowBetweenLines * busiest) {
      parted = true;
    } else if (parted && count >= kMinRowOfALine * busiest) {
      ++runs;
      parted = false;
    }
  }
  if (runs >= kMinRunsOfSeveralLines) return std::nullopt;
  return PixelBox{0, first, width, last + 1};
}

}  // namespace pellora::apple
