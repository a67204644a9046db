#include "engine/tesseract/line_bands.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/tesseract/ink_components.h"

namespace pellora::apple {
namespace {

// Empty rows a band may hold: where a letter's scraps part, or the parts
// of a Korean syllable.
constexpr int kMaxGapInBand = 2;
constexpr int kMinBand = 4;
constexpr int kMinBands = 3;

// Appends to bands the height of every band of rows (inked pixels per
// row) that max_band rows or fewer make.
void add_bands(const std::vector<l_int32>& rows, int max_band, std::vector<int>& bands) {
  int first = -1;
  int last = -1;
  const auto end_band = [&] {
    const int height = last - first + 1;
    if (first >= 0 && height >= kMinBand && height <= max_band) bands.push_back(height);
    first = -1;
  };
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    if (rows[static_cast<std::size_t>(row)] == 0) {
      if (first >= 0 && row - last > kMaxGapInBand) end_band();
      continue;
    }
    if (first < 0) first = row;
    last = row;
  }
  end_band();
}

}  // namespace

std::optional<int> typical_band_height(Pix* binary, int strip_width) {
  if (strip_width <= 0) return std::nullopt;
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  strip_width = std::min(strip_width, width);
  std::vector<int> bands;
  const auto add_strip = [&](int left, int right) {
    const PixHandle strip = clipped(binary, {left, 0, right, height});
    if (!strip) return false;
    const std::vector<l_int32> rows = inked_rows(strip.get());
    if (rows.size() != static_cast<std::size_t>(height)) return false;
    add_bands(rows, height / 4, bands);
    return true;
  };
  // Where a strip parts a line its band measures otherwise (a slant, the
  // line's last letters left out): laid from one side only, the strips
  // measured a page turned over a row or two off, across the edge where
  // its words are measured by their bands instead (page_preparation.cc).
  for (int left = 0; left < width; left += strip_width) {
    const int right = std::min(width, left + strip_width);
    if (2 * (right - left) < strip_width) break;
    if (!add_strip(left, right)) return std::nullopt;
  }
  const std::size_t from_left = bands.size();
  for (int right = width; right > 0; right -= strip_width) {
    const int left = std::max(0, right - strip_width);
    if (2 * (right - left) < strip_width) break;
    if (!add_strip(left, right)) return std::nullopt;
  }
  const std::size_t found = std::min(from_left, bands.size() - from_left);
  if (found < static_cast<std::size_t>(kMinBands)) return std::nullopt;
  const auto middle = bands.begin() + static_cast<std::ptrdiff_t>(bands.size() / 2);
  std::ranges::nth_element(bands, middle);
  return *middle;
}

}  // namespace pellora::apple
