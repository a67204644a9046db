#include "engine/tesseract/text_size.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/tesseract/ink_components.h"
#include "engine/leptonica/leptonica.h"

namespace pellora::apple {
namespace {

// Heights of the pieces of ink of binary whose width and height pass keep.
template <typename Keep>
std::vector<int> component_heights(Pix* binary, Keep keep) {
  std::vector<int> heights;
  for (const PixelBox& box : component_boxes(binary)) {
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (keep(width, height)) heights.push_back(height);
  }
  return heights;
}

// Pages of this many pixels or more are first measured at half resolution,
// and text found there this tall or taller is taken as measured.
constexpr double kHalvedFromPixels = 4'000'000;
constexpr double kHalvedMinHeight = 24;

int median(std::vector<int>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Word clusters whose height is this many times the median or more, for
// half of the clusters' width, tell print broken into scraps.
constexpr int kBrokenPrintRatio = 2;

// The height below which lie clusters holding half of the clusters' width.
int width_weighted_median(std::vector<PixelBox> boxes) {
  std::ranges::sort(boxes, [](const PixelBox& a, const PixelBox& b) {
    return a.bottom - a.top < b.bottom - b.top;
  });
  long long total = 0;
  for (const PixelBox& box : boxes) total += box.right - box.left;
  long long within = 0;
  for (const PixelBox& box : boxes) {
    within += box.right - box.left;
    if (2 * within >= total) return box.bottom - box.top;
  }
  return 0;
}

// The word clusters of binary: its pieces of ink with the gaps inside a
// word closed (narrower than its characters are tall; gaps between lines
// are not closed), those of a credible size. Also the pieces counted.
struct Words {
  std::vector<PixelBox> clusters;
  std::size_t pieces = 0;
};

// The tallest a piece and a cluster of text may be on binary.
struct Tallest {
  int piece = 0;
  int cluster = 0;
};

Tallest tallest_text(Pix* binary, std::optional<int> line_rows) {
  if (line_rows) return {*line_rows, *line_rows};
  const int page_height = pixGetHeight(binary);
  return {page_height / 4, page_height / 3};
}

std::optional<Words> words_of(Pix* binary, std::optional<int> line_rows) {
  const Tallest tallest = tallest_text(binary, line_rows);
  // Characters, or pieces of them: neither specks nor rules and pictures.
  std::vector<int> pieces = component_heights(binary, [&](int w, int h) {
    return h >= 4 && h <= tallest.piece && w <= 4 * h && 8 * w >= h;
  });
  if (pieces.size() < 3) return std::nullopt;
  const int gap = std::max(3, median(pieces) * 4 / 5);
  const PixHandle closed(pixCloseBrick(nullptr, binary, gap, 1));
  if (!closed) return std::nullopt;
  Words words{component_boxes(closed.get()), pieces.size()};
  std::erase_if(words.clusters, [&](const PixelBox& box) {
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    return !(h >= 4 && h <= tallest.cluster && 2 * w >= h && w <= 50 * h);
  });
  if (words.clusters.size() < 2) return std::nullopt;
  return words;
}

int median_height(const std::vector<PixelBox>& boxes) {
  std::vector<int> heights;
  heights.reserve(boxes.size());
  for (const PixelBox& box : boxes) heights.push_back(box.bottom - box.top);
  return median(heights);
}

// The most clusters looked at for marks: each is compared with those above
// and below it.
constexpr std::size_t kMaxClustersForMarks = 5000;

// The median height of the clusters that are no marks of another: a mark
// stands over or under a cluster at least twice its height, at most its
// own height away, within that cluster's columns for at least half of its
// width. Nothing when there are more clusters than kMaxClustersForMarks.
std::optional<int> median_height_without_marks(std::vector<PixelBox> clusters) {
  if (clusters.size() > kMaxClustersForMarks) return std::nullopt;
  std::ranges::sort(clusters, [](const PixelBox& a, const PixelBox& b) { return a.left < b.left; });
  const auto is_mark = [&](const PixelBox& mark) {
    const int height = mark.bottom - mark.top;
    for (const PixelBox& word : clusters) {
      if (word.left >= mark.right) break;
      if (word.right <= mark.left || word.bottom - word.top < 2 * height) continue;
      const int shared = std::min(mark.right, word.right) - std::max(mark.left, word.left);
      const int gap = std::max(word.top - mark.bottom, mark.top - word.bottom);
      if (2 * shared >= mark.right - mark.left && gap <= height) return true;
    }
    return false;
  };
  std::vector<PixelBox> words;
  std::ranges::copy_if(clusters, std::back_inserter(words), std::not_fn(is_mark));
  if (words.empty()) return std::nullopt;
  return median_height(words);
}

// The size of text of words whose typical height is height.
TextSize size_of(const Words& words, int height) {
  double widths = 0;
  for (const PixelBox& word : words.clusters) widths += word.right - word.left;
  return {static_cast<double>(height), words.pieces, height > 0 ? widths / height : 0};
}

// measure_text at the resolution of binary.
std::optional<TextSize> measure_text_at(Pix* binary, std::optional<int> line_rows) {
  const std::optional<Words> words = words_of(binary, line_rows);
  if (!words) return std::nullopt;
  const int typical = median_height(words->clusters);
  const TextSize measured = size_of(*words, typical);
  // Print made of dots, or so faint that its strokes break, falls apart
  // into scraps: the dots of a diagonal stroke, a letter's top row, single
  // dots. The scraps are many but narrow, the words whole few but wide, so
  // that half of the clusters' width lies in clusters much taller than the
  // median one.
  const int by_width = width_weighted_median(words->clusters);
  if (by_width < kBrokenPrintRatio * typical) return measured;
  // The gaps between the dots of a character are no wider than a dot, the
  // typical scrap: closed, the characters are whole again, and measured as
  // any other. Wide clusters of another kind (a form's fields and rules
  // joined to their labels) pull the width's median up as well; closing
  // the gaps there leaves the median word about as it was, well below
  // them, and the page is measured as before.
  const PixHandle bridged(pixCloseBrick(nullptr, binary, typical + 1, typical + 1));
  if (!bridged) return measured;
  const std::optional<Words> whole = words_of(bridged.get(), line_rows);
  if (whole) {
    const int height = median_height(whole->clusters);
    if (4 * height >= 3 * by_width) return size_of(*words, height);
  }
  // Closing the gaps also joins lines set close, and what is left to
  // measure is what stood apart before: the marks over and under the
  // words of a script that sets them apart (the dots and vowel signs of
  // Tamil, Devanagari, Telugu), more numerous than its words. The words
  // are measured without them.
  const std::optional<int> unmarked = median_height_without_marks(words->clusters);
  if (!unmarked || 4 * *unmarked < 3 * by_width) return measured;
  return size_of(*words, *unmarked);
}

}  // namespace

std::optional<TextSize> measure_text(Pix* binary, std::optional<int> line_rows) {
  // On a large page, text of an ordinary size or larger is measured as
  // well at half the resolution, in a quarter of the time; smaller text is
  // measured again at full resolution.
  if (static_cast<double>(pixGetWidth(binary)) * pixGetHeight(binary) >= kHalvedFromPixels) {
    const PixHandle halved(pixReduceRankBinary2(binary, 1, nullptr));
    if (halved) {
      std::optional<TextSize> size = measure_text_at(
          halved.get(), line_rows.transform([](int rows) { return (rows + 1) / 2; }));
      if (size && 2 * size->height >= kHalvedMinHeight) {
        size->height *= 2;
        return size;
      }
    }
  }
  return measure_text_at(binary, line_rows);
}

}  // namespace pellora::apple
