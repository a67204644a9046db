#include "engine/tesseract/line_direction.h"

#include <cmath>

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
// How clearly the lines must run down: Leptonica's confidence in its best
// angle (the ratio of its best score to the scores around it), and how
// much sharper the columns' projection must be than the rows'. On the
// measuring pages, upright, no page came within these of running down;
// turned a quarter, four in five pages passed both. Those that do not are
// Chinese and Japanese pages (their characters make columns almost as
// sharp as rows), dark pages read as light print on a dark ground, and
// single short lines, all left to the reading and the orientation
// detector.
constexpr l_float32 kMinConfidence = 3;
constexpr l_float32 kMinSharperColumns = 1.3f;

}  // namespace

bool lines_run_down(Pix* binary) {
  if (binary == nullptr || pixGetDepth(binary) != 1) return false;
  const l_int64 pixels =
      static_cast<l_int64>(pixGetWidth(binary)) * static_cast<l_int64>(pixGetHeight(binary));
  const bool large = pixels > kLargePagePixels;
  l_float32 angle = 0;
  l_float32 confidence = 0;
  if (pixFindSkewOrthogonalRange(binary, &angle, &confidence, large ? 4 : 2, large ? 2 : 1,
                                 kSweepDegrees, kSweepStepDegrees, kSearchStopDegrees,
                                 0.0f) != 0) {
    return false;
  }
  // The angle is within the sweep of 0 degrees for lines running across,
  // of 90 for lines running down.
  if (std::fabs(angle) < 45 || confidence < kMinConfidence) return false;
  l_float32 rows = 0;
  l_float32 columns = 0;
  if (pixFindNormalizedSquareSum(binary, &rows, &columns, nullptr) != 0) return false;
  return columns > kMinSharperColumns * rows;
}

}  // namespace pellora::apple
