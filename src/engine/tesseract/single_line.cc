#include "engine/tesseract/single_line.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/tesseract/ink_components.h"

namespace pellora::apple {
namespace {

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
// Lines set close on a slanted page run into each other's rows across the
// page's width, but not within a stretch of it: the band is also looked at
// in stretches this many times its height wide, and when at least half of
// the stretches that hold ink show several lines, it holds several lines.
// A stretch of a single line two heights wide holds a few characters, too
// many for their marks to look like lines of their own.
constexpr int kStretchInBands = 2;

// Pieces of ink no wider and no taller than this (pixels) are specks when
// they keep an image from being one line.
constexpr int kMaxSpeck = 2;

// How many runs of rows reaching half of the busiest row, parted by rows
// near empty, rows holds.
int runs_of_busy_rows(std::span<const l_int32> rows) {
  if (rows.empty()) return 0;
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
  return runs;
}

// Whether band, the inked rows of binary from row first to last, holds
// several lines set close: across the whole width, or in most stretches.
bool holds_several_lines(Pix* binary, std::span<const l_int32> band, int first, int last) {
  if (runs_of_busy_rows(band) >= kMinRunsOfSeveralLines) return true;
  const int width = pixGetWidth(binary);
  const int stretch = kStretchInBands * (last - first + 1);
  int inked = 0;
  int several = 0;
  for (int left = 0; left < width; left += stretch) {
    const int right = std::min(width, left + stretch);
    const PixHandle part = clipped(binary, {left, first, right, last + 1});
    if (!part) continue;
    const std::vector<l_int32> rows = inked_rows(part.get());
    if (std::ranges::all_of(rows, [](l_int32 count) { return count == 0; })) continue;
    ++inked;
    if (runs_of_busy_rows(rows) >= kMinRunsOfSeveralLines) ++several;
  }
  return inked > 0 && 2 * several >= inked;
}

// The band of rows holding all the ink of binary, as single_line_band
// says, specks and all.
std::optional<PixelBox> band_of_one_line(Pix* binary) {
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  const std::vector<l_int32> inked = inked_rows(binary);
  if (inked.size() != static_cast<std::size_t>(height)) return std::nullopt;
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
  if (holds_several_lines(binary, rows, first, last)) return std::nullopt;
  return PixelBox{0, first, width, last + 1};
}

}  // namespace

std::optional<PixelBox> single_line_band(Pix* binary) {
  if (pixGetWidth(binary) < kMinLineAspect * pixGetHeight(binary)) return std::nullopt;
  if (std::optional<PixelBox> band = band_of_one_line(binary)) return band;
  // A speck of the ground's grain above or below the line (a scan's dust,
  // a shaded ground's darkest pixels) stands apart from the line's rows.
  const PixHandle without_specks(pixSelectBySize(binary, kMaxSpeck, kMaxSpeck, 8,
                                                 L_SELECT_IF_EITHER, L_SELECT_IF_GT, nullptr));
  if (!without_specks) return std::nullopt;
  return band_of_one_line(without_specks.get());
}

}  // namespace pellora::apple
