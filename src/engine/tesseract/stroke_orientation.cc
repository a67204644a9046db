#include "engine/tesseract/stroke_orientation.h"

#include <cmath>

#include "engine/tesseract/ink_components.h"
#include "engine/tesseract/ruled_lines.h"

namespace pellora::apple {
namespace {

// A joining stroke is a run of ink at least this share of the words'
// height long (a letter's width) and no thicker than kMaxStrokeShare of
// it.
constexpr double kMinStrokeShare = 0.8;
constexpr double kMaxStrokeShare = 0.25;
// Rows looked at over and under a stroke, as a share of the words' height:
// the body of the letters joined by it, not the next line.
constexpr double kLookedAtShare = 0.5;
// Letters lie on one side of a stroke where the ink there is this many
// times that on the other.
constexpr double kSideRatio = 1.5;

}  // namespace

std::optional<int> upright_or_down_by_strokes(Pix* binary, double text_height, JoinedAt joined_at) {
  if (binary == nullptr || pixGetDepth(binary) != 1 || text_height < kMinStrokeTextHeight) {
    return std::nullopt;
  }
  // The runs of ink across at least a letter's width long: the joining
  // strokes, and in these scripts little else.
  const auto least_length = static_cast<int>(std::lround(kMinStrokeShare * text_height));
  const PixHandle runs = runs_at_least(binary, least_length, L_HORIZONTAL_RUNS);
  if (!runs) return std::nullopt;
  const BoxaHandle boxes(pixConnComp(runs.get(), nullptr, 8));
  if (!boxes) return std::nullopt;
  const auto rows = static_cast<l_int32>(std::lround(kLookedAtShare * text_height));
  const double most_thickness = kMaxStrokeShare * text_height;
  int under_it = 0;
  int over_it = 0;
  const l_int32 count = boxaGetCount(boxes.get());
  for (l_int32 i = 0; i < count; ++i) {
    l_int32 left = 0, top = 0, width = 0, height = 0;
    if (boxaGetBoxGeometry(boxes.get(), i, &left, &top, &width, &height) != 0) continue;
    if (height > most_thickness) continue;
    const l_int32 under =
        ink_within(binary, {left, top + height, left + width, top + height + rows});
    const l_int32 over = ink_within(binary, {left, top - rows, left + width, top});
    if (under > kSideRatio * over) ++under_it;
    if (over > kSideRatio * under) ++over_it;
  }
  // Upright, a headline's letters lie under it and a baseline's over it.
  const int upright = joined_at == JoinedAt::kTop ? under_it : over_it;
  const int upside_down = joined_at == JoinedAt::kTop ? over_it : under_it;
  if (upright >= kMinTellingStrokes && upright >= kStrokeMajority * upside_down) return 0;
  if (upside_down >= kMinTellingStrokes && upside_down >= kStrokeMajority * upright) return 2;
  return std::nullopt;
}

}  // namespace pellora::apple
