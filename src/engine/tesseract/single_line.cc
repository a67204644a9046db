#include "engine/tesseract/single_line.h"

#include <algorithm>
#include <iterator>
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

// A script's marks may stand apart from the letters they belong to, by
// more rows than kMaxGapInLine: the dots under an Arabic letter's tail,
// the vowel signs under Telugu letters. A run of inked rows beside the
// line is its marks where it is at most this share of the line's height
// and as far from it, and its busiest row at most this share of the
// line's: marks are few and small, unlike a line of words or a rule.
constexpr double kMaxMarksInLine = 1.0 / 3;
constexpr double kMaxMarksGapInLine = 1.0 / 4;
constexpr double kMaxMarksRow = 0.25;

// The runs of inked rows of rows, each from its first to its last row,
// top to bottom; runs kMaxGapInLine empty rows apart or less are one.
struct RowRun {
  int first = 0;
  int last = 0;
  l_int32 busiest = 0;
};

std::vector<RowRun> runs_of_inked_rows(std::span<const l_int32> rows) {
  std::vector<RowRun> runs;
  int gap = 0;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const l_int32 count = rows[static_cast<std::size_t>(row)];
    if (count == 0) {
      ++gap;
      continue;
    }
    if (runs.empty() || gap > kMaxGapInLine) runs.push_back({row, row, 0});
    runs.back().last = row;
    runs.back().busiest = std::max(runs.back().busiest, count);
    gap = 0;
  }
  return runs;
}

// Whether every run but the line's (the one holding the busiest row) is
// marks of the line, each within reach of the run next to it on the
// line's side.
bool marks_of_one_line(std::span<const RowRun> runs) {
  const auto line = std::ranges::max_element(runs, {}, &RowRun::busiest);
  const double height = line->last - line->first + 1;
  const auto mark = [&](const RowRun& run, const RowRun& nearer) {
    const int gap = std::max(run.first - nearer.last, nearer.first - run.last) - 1;
    return run.last - run.first + 1 <= kMaxMarksInLine * height &&
           gap <= kMaxMarksGapInLine * height && run.busiest <= kMaxMarksRow * line->busiest;
  };
  for (auto run = runs.begin(); run != line; ++run) {
    if (!mark(*run, *std::next(run))) return false;
  }
  for (auto run = std::next(line); run != runs.end(); ++run) {
    if (!mark(*run, *std::prev(run))) return false;
  }
  return true;
}

// The band of rows holding all the ink of binary, as single_line_band
// says, specks and all.
std::optional<PixelBox> band_of_one_line(Pix* binary) {
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  const std::vector<l_int32> inked = inked_rows(binary);
  if (inked.size() != static_cast<std::size_t>(height)) return std::nullopt;
  const std::vector<RowRun> runs = runs_of_inked_rows(inked);
  if (runs.empty() || !marks_of_one_line(runs)) return std::nullopt;
  const int first = runs.front().first;
  const int last = runs.back().last;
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
