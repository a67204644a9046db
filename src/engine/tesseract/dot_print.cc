#include "engine/tesseract/dot_print.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/tesseract/ink_components.h"
#include "engine/tesseract/thresholding.h"

namespace pellora::apple {
namespace {

// A page of dot print has at least this many dots.
constexpr std::size_t kMinDots = 300;
// Dots are pieces no larger than this (pixels, either way): a dot-matrix
// head's dot at up to 600 ppi. Specks of a pixel are noise, not dots.
constexpr int kMaxDotSide = 10;
constexpr int kMinDotSide = 2;
// A piece counts as a dot when it is about square and about the typical
// piece's size: within a quarter of it either way, or a pixel. A head
// prints every dot alike; the pieces of letters, even of small print, are
// of many sizes and shapes. One larger than kLetterTimes the typical size
// is a letter or a rule.
constexpr int kDotSizeFraction = 4;
constexpr int kLetterTimes = 3;
// Of a page's pieces, at least this share are dots (on the measuring
// pages: all of dot print, at most three quarters of any other, tables
// shaded with a halftone screen among them); at most this share of its
// dots, and at most kMaxLetters pieces in all, are letter-sized (a printed
// logo or heading above dot-printed lines).
constexpr double kMinDotShare = 0.85;
constexpr double kMaxLetterShare = 0.05;
constexpr std::size_t kMaxLetters = 100;
// Dots in strokes lie about a pitch apart: at least this share of them
// have a neighbour within kNearPitches pitches, and the pitch is at most
// kMaxPitchTimes a dot's size. Strokes run down as well as across: at
// least kMinStackedShare of the dots have a neighbour that near above or
// below (on the measuring pages three quarters of them), where letters of
// small print all alike have theirs only beside them, along the line.
constexpr double kMinNearShare = 0.8;
constexpr double kMinStackedShare = 0.5;
constexpr double kNearPitches = 1.5;
constexpr double kMaxPitchTimes = 3;

int side(const PixelBox& box) { return std::max(box.right - box.left, box.bottom - box.top); }

template <typename T>
T median(std::vector<T> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// For each dot, the distance from its centre to its nearest neighbour's,
// and to its nearest neighbour's above or below it (further across than
// along), each at most reach (no neighbour that near: reach); found
// through a grid of cells reach wide.
struct Neighbours {
  std::vector<double> nearest;
  std::vector<double> stacked;
};

Neighbours neighbours_of(const std::vector<PixelBox>& dots, int reach) {
  const auto centre_x = [](const PixelBox& b) { return (b.left + b.right) / 2.0; };
  const auto centre_y = [](const PixelBox& b) { return (b.top + b.bottom) / 2.0; };
  const auto cell_key = [reach](double x, double y) {
    const auto cx = static_cast<std::int64_t>(x) / reach;
    const auto cy = static_cast<std::int64_t>(y) / reach;
    return (cy << 32) ^ cx;
  };
  std::unordered_map<std::int64_t, std::vector<std::size_t>> cells;
  for (std::size_t i = 0; i < dots.size(); ++i) {
    cells[cell_key(centre_x(dots[i]), centre_y(dots[i]))].push_back(i);
  }
  Neighbours found{std::vector<double>(dots.size(), reach),
                   std::vector<double>(dots.size(), reach)};
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const double x = centre_x(dots[i]);
    const double y = centre_y(dots[i]);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const auto cell = cells.find(cell_key(x + dx * reach, y + dy * reach));
        if (cell == cells.end()) continue;
        for (const std::size_t j : cell->second) {
          if (j == i) continue;
          const double across = centre_x(dots[j]) - x;
          const double down = centre_y(dots[j]) - y;
          const double distance = std::hypot(across, down);
          found.nearest[i] = std::min(found.nearest[i], distance);
          if (std::abs(down) > std::abs(across)) {
            found.stacked[i] = std::min(found.stacked[i], distance);
          }
        }
      }
    }
  }
  return found;
}

}  // namespace

std::optional<int> dot_pitch(Pix* binary) {
  if (binary == nullptr || pixGetDepth(binary) != 1) return std::nullopt;
  // Specks of a pixel are left out: a faded ribbon and a scanner's noise
  // leave them among dots and letters alike.
  std::vector<PixelBox> pieces = component_boxes(binary);
  std::erase_if(pieces, [](const PixelBox& piece) { return side(piece) < kMinDotSide; });
  if (pieces.size() < kMinDots || pieces.size() > kMaxDotPrintPieces) return std::nullopt;
  std::vector<int> sides;
  sides.reserve(pieces.size());
  for (const PixelBox& piece : pieces) sides.push_back(side(piece));
  const int dot_side = median(sides);
  if (dot_side < kMinDotSide || dot_side > kMaxDotSide) return std::nullopt;

  const int tolerance = std::max(1, dot_side / kDotSizeFraction);
  std::vector<PixelBox> dots;
  std::size_t letters = 0;
  for (const PixelBox& piece : pieces) {
    const int piece_side = side(piece);
    const int width = piece.right - piece.left;
    const int height = piece.bottom - piece.top;
    if (std::abs(piece_side - dot_side) <= tolerance && std::abs(width - height) <= tolerance) {
      dots.push_back(piece);
    }
    if (piece_side > kLetterTimes * dot_side) ++letters;
  }
  const auto share = [](std::size_t part, std::size_t whole) {
    return static_cast<double>(part) / static_cast<double>(whole);
  };
  if (dots.size() < kMinDots || share(dots.size(), pieces.size()) < kMinDotShare ||
      letters > kMaxLetters || share(letters, dots.size()) > kMaxLetterShare) {
    return std::nullopt;
  }

  const int reach = static_cast<int>(std::ceil(kMaxPitchTimes * dot_side * kNearPitches));
  const Neighbours neighbours = neighbours_of(dots, reach);
  const double pitch = median(neighbours.nearest);
  if (pitch > kMaxPitchTimes * dot_side) return std::nullopt;
  const auto within_reach = [pitch](const std::vector<double>& distances) {
    return static_cast<std::size_t>(std::ranges::count_if(
        distances, [pitch](double distance) { return distance <= kNearPitches * pitch; }));
  };
  if (share(within_reach(neighbours.nearest), dots.size()) < kMinNearShare ||
      share(within_reach(neighbours.stacked), dots.size()) < kMinStackedShare) {
    return std::nullopt;
  }
  return static_cast<int>(std::lround(pitch));
}

PixHandle joined_dots(Pix* image, Pix* binary, int pitch) {
  // An odd square a little wider than the pitch closes the gaps between
  // dots in a stroke, along it and across its slants.
  const int size = pitch % 2 == 0 ? pitch + 1 : pitch + 2;
  const PixHandle grey = grey_of(image);
  if (!grey) return nullptr;
  l_float32 ink_level = 0;
  l_float32 ground_level = 0;
  const PixHandle ground(pixInvert(nullptr, binary));
  if (!ground || pixGetAverageMasked(grey.get(), binary, 0, 0, 1, L_MEAN_ABSVAL, &ink_level) != 0 ||
      pixGetAverageMasked(grey.get(), ground.get(), 0, 0, 1, L_MEAN_ABSVAL, &ground_level) != 0) {
    return nullptr;
  }
  const bool dark_ink = ink_level <= ground_level;
  if (pixGetDepth(image) == 32) {
    return PixHandle(
        pixColorMorph(image, dark_ink ? L_MORPH_ERODE : L_MORPH_DILATE, size, size));
  }
  return PixHandle(dark_ink ? pixErodeGray(image, size, size) : pixDilateGray(image, size, size));
}

}  // namespace pellora::apple
