#include "engine/tesseract/headline_orientation.h"

#include <cmath>

#include "engine/tesseract/ink_components.h"

namespace pellora::apple {
namespace {

// A headline is a run of ink at least this share of the words' height long
// (a letter's width) and no thicker than kMaxHeadlineShare of it.
constexpr double kMinHeadlineShare = 0.8;
constexpr double kMaxHeadlineShare = 0.25;
// Rows looked at over and under a headline, as a share of the words'
// height: the body of the letters that hang from it, not the next line.
constexpr double kLookedAtShare = 0.5;
// A headline hangs letters where the ink under it is this many times that
// over it, and stands them where it is the other way round.
constexpr double kSideRatio = 1.5;

}  // namespace

std::optional<int> upright_or_down_by_headlines(Pix* binary, double text_height) {
  if (binary == nullptr || pixGetDepth(binary) != 1 || text_height < kMinHeadlineTextHeight) {
    return std::nullopt;
  }
  // An opening by a row a letter wide keeps the runs of ink at least that
  // long: the headlines, and in these scripts little else.
  const auto least_length = static_cast<l_int32>(std::lround(kMinHeadlineShare * text_height));
  const PixHandle runs(pixOpenBrick(nullptr, binary, least_length, 1));
  if (!runs) return std::nullopt;
  const BoxaHandle boxes(pixConnComp(runs.get(), nullptr, 8));
  if (!boxes) return std::nullopt;
  const auto rows = static_cast<l_int32>(std::lround(kLookedAtShare * text_height));
  const double most_thickness = kMaxHeadlineShare * text_height;
  int hanging = 0;
  int standing = 0;
  const l_int32 count = boxaGetCount(boxes.get());
  for (l_int32 i = 0; i < count; ++i) {
    l_int32 left = 0, top = 0, width = 0, height = 0;
    if (boxaGetBoxGeometry(boxes.get(), i, &left, &top, &width, &height) != 0) continue;
    if (height > most_thickness) continue;
    const l_int32 under =
        ink_within(binary, {left, top + height, left + width, top + height + rows});
    const l_int32 over = ink_within(binary, {left, top - rows, left + width, top});
    if (under > kSideRatio * over) ++hanging;
    if (over > kSideRatio * under) ++standing;
  }
  if (hanging >= kMinTellingHeadlines && hanging >= kHeadlineMajority * standing) return 0;
  if (standing >= kMinTellingHeadlines && standing >= kHeadlineMajority * hanging) return 2;
  return std::nullopt;
}

}  // namespace pellora::apple
