#include "engine/tesseract/headline_ink.h"

#include "engine/tesseract/ink_components.h"

namespace pellora::apple {
namespace {

// Rows looked at under and over a piece of headline, and the share of
// them the analysis's ink must fill under it. Letters hang from a
// headline by their stems and tops, a fifth to a half of the rows under a
// piece of it on the measuring pages; vowel signs rising over it fill less
// of the rows above.
constexpr int kHangingRows = 2;
constexpr double kMinHangingShare = 0.1;

}  // namespace

PixHandle with_headlines(Pix* binary, Pix* analysed, int line_height) {
  if (binary == nullptr || analysed == nullptr || pixGetDepth(binary) != 1 ||
      pixGetDepth(analysed) != 1 || pixGetWidth(binary) != pixGetWidth(analysed) ||
      pixGetHeight(binary) != pixGetHeight(analysed) || line_height <= 0) {
    return nullptr;
  }
  PixHandle ink(pixCopy(nullptr, analysed));
  const PixHandle left_out(pixSubtract(nullptr, binary, analysed));
  if (!ink || !left_out) return nullptr;
  PIXA* pieces_found = nullptr;
  const BoxaHandle boxes(pixConnComp(left_out.get(), &pieces_found, 8));
  const PixaHandle pieces(pieces_found);
  if (!boxes || !pieces) return nullptr;
  const l_int32 count = boxaGetCount(boxes.get());
  for (l_int32 i = 0; i < count; ++i) {
    l_int32 left = 0, top = 0, width = 0, height = 0;
    if (boxaGetBoxGeometry(boxes.get(), i, &left, &top, &width, &height) != 0) continue;
    if (width > kMaxHeadlineLines * line_height || 4 * height > line_height) continue;
    // A rule down the page, a speck, a shaded cell's dots: narrower than a
    // letter.
    if (2 * width < line_height) continue;
    const l_int32 hanging =
        ink_within(analysed, {left, top + height, left + width, top + height + kHangingRows});
    const l_int32 standing = ink_within(analysed, {left, top - kHangingRows, left + width, top});
    if (hanging < kMinHangingShare * kHangingRows * width || 2 * hanging < standing) continue;
    const PixHandle piece(pixaGetPix(pieces.get(), i, L_CLONE));
    if (!piece) continue;
    pixRasterop(ink.get(), left, top, width, height, PIX_PAINT, piece.get(), 0, 0);
  }
  return ink;
}

}  // namespace pellora::apple
