#include "engine/tesseract/ink_fitting.h"

#include <optional>

#include "engine/tesseract/thresholding.h"

namespace pellora::apple {
namespace {

// The ink found for a word by the page's threshold is taken as the word's
// when it spans at least this share of the recognizer's box both ways.
// Letters without ascenders or descenders fill about half a box's height.
constexpr int kPlausibleShareNumerator = 1;
constexpr int kPlausibleShareDenominator = 2;

BoxHandle leptonica_box(PixelBox box) {
  return BoxHandle(boxCreate(box.left, box.top, box.right - box.left, box.bottom - box.top));
}

// The bounds of the set pixels of binary inside box, offset by origin.
std::optional<PixelBox> foreground_within(Pix* binary, Box* box, int origin_x, int origin_y) {
  Box* found_box = nullptr;
  if (box == nullptr || pixClipBoxToForeground(binary, box, nullptr, &found_box) != 0) {
    return std::nullopt;
  }
  const BoxHandle found(found_box);
  if (!found) return std::nullopt;
  l_int32 x, y, w, h;
  boxGetGeometry(found.get(), &x, &y, &w, &h);
  return PixelBox{origin_x + x, origin_y + y, origin_x + x + w, origin_y + y + h};
}

bool plausible(PixelBox found, PixelBox box) {
  const auto spans = [](int part, int whole) {
    return part * kPlausibleShareDenominator >= whole * kPlausibleShareNumerator;
  };
  return spans(found.bottom - found.top, box.bottom - box.top) &&
         spans(found.right - found.left, box.right - box.left);
}

// The ink of image within box by a threshold of its own.
std::optional<PixelBox> ink_by_own_threshold(Pix* image, PixelBox box) {
  const BoxHandle region = leptonica_box(box);
  if (!region) return std::nullopt;
  const PixHandle crop(pixClipRectangle(image, region.get(), nullptr));
  if (!crop) return std::nullopt;
  const PixHandle ink = ink_of(crop.get());
  if (!ink) return std::nullopt;
  const BoxHandle whole(boxCreate(0, 0, pixGetWidth(ink.get()), pixGetHeight(ink.get())));
  return foreground_within(ink.get(), whole.get(), box.left, box.top);
}

}  // namespace

PixelBox ink_box(Pix* ink, Pix* image, PixelBox box) {
  if (box.right <= box.left || box.bottom <= box.top) return box;
  const BoxHandle inside = leptonica_box(box);
  const std::optional<PixelBox> found = foreground_within(ink, inside.get(), 0, 0);
  if (found && plausible(*found, box)) return *found;
  if (image != nullptr) {
    if (const std::optional<PixelBox> own = ink_by_own_threshold(image, box)) return *own;
  }
  return found.value_or(box);
}

}  // namespace pellora::apple
