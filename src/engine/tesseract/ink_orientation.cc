#include "engine/tesseract/ink_orientation.h"

namespace pellora::apple {
namespace {

// Leptonica's counting patterns are sized for text scanned at 150 to 300
// ppi, words about 20 to 40 pixels tall. A page of larger text is counted
// halved first; as is too when that tells nothing, since a page on its
// side measures its text size wrongly (and is scaled by that measure).
constexpr double kMaxCountedTextHeight = 32;

// The quarter turns the ink of binary tells with confidence, or nothing.
std::optional<int> counted_quarter_turns(Pix* binary) {
  l_float32 up_confidence = 0;
  l_float32 left_confidence = 0;
  if (pixOrientDetect(binary, &up_confidence, &left_confidence, 0, 0) != 0) {
    return std::nullopt;
  }
  // Leptonica's own thresholds (0 picks them): the larger confidence must
  // be both high and several times the other.
  l_int32 orientation = L_TEXT_ORIENT_UNKNOWN;
  if (makeOrientDecision(up_confidence, left_confidence, 0, 0, &orientation, 0) != 0) {
    return std::nullopt;
  }
  switch (orientation) {
    case L_TEXT_ORIENT_UP:
      return 0;
    case L_TEXT_ORIENT_LEFT:  // the text's tops face left: a quarter turn clockwise
      return 1;
    case L_TEXT_ORIENT_DOWN:
      return 2;
    case L_TEXT_ORIENT_RIGHT:
      return 3;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<int> quarter_turns_from_ink(Pix* binary, double text_height) {
  if (binary == nullptr || pixGetDepth(binary) != 1) return std::nullopt;
  const PixHandle halved(pixReduceRankBinaryCascade(binary, 1, 0, 0, 0));
  Pix* first = text_height > kMaxCountedTextHeight ? halved.get() : binary;
  Pix* second = first == binary ? halved.get() : binary;
  std::optional<int> turns = first != nullptr ? counted_quarter_turns(first) : std::nullopt;
  if (!turns && second != nullptr) turns = counted_quarter_turns(second);
  return turns;
}

}  // namespace pellora::apple
