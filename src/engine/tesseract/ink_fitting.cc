#include "engine/tesseract/ink_fitting.h"

#include <optional>

#include "engine/tesseract/ink_components.h"
#include "engine/tesseract/thresholding.h"

namespace pellora::apple {
namespace {

// The ink found for a word by the page's threshold is taken as the word's
// when it spans at least this share of the recognizer's box both ways.
// Letters without ascenders or descenders fill about half a box's height.
constexpr int kPlausibleShareNumerator = 1;
constexpr int kPlausibleShareDenominator = 2;

bool plausible(PixelBox found, PixelBox box) {
  const auto spans = [](int part, int whole) {
    return part * kPlausibleShareDenominator >= whole * kPlausibleShareNumerator;
  };
  return spans(found.bottom - found.top, box.bottom - box.top) &&
         spans(found.right - found.left, box.right - box.left);
}

// The ink of image within box by a threshold of its own.
std::optional<PixelBox> ink_by_own_threshold(Pix* image, PixelBox box) {
  const PixHandle crop = clipped(image, box);
  if (!crop) return std::nullopt;
  const PixHandle ink = ink_of(crop.get());
  if (!ink) return std::nullopt;
  const std::optional<PixelBox> found = ink_bounds(ink.get());
  if (!found) return std::nullopt;
  return PixelBox{box.left + found->left, box.top + found->top, box.left + found->right,
                  box.top + found->bottom};
}

}  // namespace

PixelBox ink_box(Pix* ink, Pix* image, PixelBox box) {
  if (box.right <= box.left || box.bottom <= box.top) return box;
  const std::optional<PixelBox> found = ink_bounds(ink, box);
  if (found && plausible(*found, box)) return *found;
  if (image != nullptr) {
    if (const std::optional<PixelBox> own = ink_by_own_threshold(image, box)) return *own;
  }
  return found.value_or(box);
}

}  // namespace pellora::apple
