#include "engine/tesseract/line_direction.h"

#include <algorithm>

#include "engine/tesseract/ink_components.h"
#include "engine/tesseract/single_line.h"

namespace pellora::apple {
namespace {

// The sweep Leptonica's skew search makes about each direction (degrees),
// and its steps; pages slant by a degree or two, rarely more.
constexpr l_float32 kSweepDegrees = 5;
constexpr l_float32 kSweepStepDegrees = 1;
constexpr l_float32 kSearchStopDegrees = 0.01f;
// Pages of more pixels than this are swept at a quarter of their size and
// searched at half (the search for the best angle is the costly part);
// smaller ones at half and in full, so that a line's rows stay several.
constexpr l_int64 kLargePagePixels = 4'000'000;
// How clearly the lines must run across or down: Leptonica's confidence
// in its best angle (the ratio of its best score to the scores around
// it), and how much sharper the rows' projection must be than the
// columns', or the columns' than the rows'. On the 194 measuring pages,
// upright, 156 passed both for lines across and none for lines down (the
// highest ratio of columns to rows among the confident ones was 1.00);
// turned a quarter, 156 passed for lines down and none for lines across
// (1.16). Those that do not are Chinese, Japanese and Korean pages (their
// characters make columns almost as sharp as rows), single short lines
// and tiny print, all left to the reading and the orientation detector.
constexpr l_float32 kMinConfidence = 3;
constexpr l_float32 kMinSharper = 1.3f;

// Whether binary holds one line of text across it: one band of ink
// (single_line.h) whose tallest piece of ink reaches half of its height. A
// narrow column of lines on its side makes one band too, but of pieces
// far shorter than the band: its characters across the column's width.
bool one_line_across(Pix* binary) {
  const std::optional<PixelBox> band = single_line_band(binary);
  if (!band) return false;
  int tallest = 0;
  for (const PixelBox& piece : component_boxes(binary)) {
    tallest = std::max(tallest, piece.bottom - piece.top);
  }
  return 2 * tallest >= band->bottom - band->top;
}

}  // namespace

LineDirection line_direction(Pix* binary) {
  if (binary == nullptr || pixGetDepth(binary) != 1) return LineDirection::kUntold;
  // An image of one line runs the way its band of ink does. Along a single
  // line the gaps between its characters make the columns' projection the
  // sharper one (a line of Korean syllables, upright, measured as running
  // down, and on its side as running across).
  if (one_line_across(binary)) return LineDirection::kAcross;
  if (pixGetHeight(binary) >= kMinLineAspect * pixGetWidth(binary)) {
    const PixHandle turned(pixRotateOrth(binary, 1));
    if (turned && one_line_across(turned.get())) return LineDirection::kDown;
  }
  const l_int64 pixels =
      static_cast<l_int64>(pixGetWidth(binary)) * static_cast<l_int64>(pixGetHeight(binary));
  const bool large = pixels > kLargePagePixels;
  l_float32 angle = 0;
  l_float32 confidence = 0;
  if (pixFindSkewOrthogonalRange(binary, &angle, &confidence, large ? 4 : 2, large ? 2 : 1,
                                 kSweepDegrees, kSweepStepDegrees, kSearchStopDegrees,
                                 0.0f) != 0 ||
      confidence < kMinConfidence) {
    return LineDirection::kUntold;
  }
  l_float32 rows = 0;
  l_float32 columns = 0;
  if (pixFindNormalizedSquareSum(binary, &rows, &columns, nullptr) != 0) {
    return LineDirection::kUntold;
  }
  // Which sweep found the best angle does not tell the direction: the
  // scores of a tall, narrow page favour one sweep whichever way its lines
  // run (dot-matrix receipts scored best about 90 degrees upright, about 0
  // on their side). The projections' sharpness does.
  if (rows > kMinSharper * columns) return LineDirection::kAcross;
  if (columns > kMinSharper * rows) return LineDirection::kDown;
  return LineDirection::kUntold;
}

}  // namespace pellora::apple
