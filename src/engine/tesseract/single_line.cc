#include "engine/tesseract/single_line.h"

namespace pellora::apple {
namespace {

// Images at least this many times as wide as tall may be a single line.
constexpr int kStripAspect = 3;
// Rows without ink that may lie inside a line of text (between the parts
// of a Korean syllable, say).
constexpr int kMaxGapInLine = 2;

}  // namespace

std::optional<PixelBox> single_line_band(Pix* binary) {
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  if (width < kStripAspect * height) return std::nullopt;
  const NumaHandle counts(pixCountPixelsByRow(binary, nullptr));
  if (!counts) return std::nullopt;
  int first = -1;
  int last = -1;
  int gap = 0;
  bool split = false;
  for (int row = 0; row < height && !split; ++row) {
    l_int32 inked = 0;
    numaGetIValue(counts.get(), row, &inked);
    if (inked == 0) {
      if (first >= 0) ++gap;
      continue;
    }
    if (first >= 0 && gap > kMaxGapInLine) split = true;
    if (first < 0) first = row;
    last = row;
    gap = 0;
  }
  if (split || first < 0) return std::nullopt;
  return PixelBox{0, first, width, last + 1};
}

}  // namespace pellora::apple
