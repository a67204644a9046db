#include "engine/tesseract/thresholding.h"

#include <algorithm>

namespace pellora::apple {

PixHandle grey_of(Pix* image) {
  if (pixGetDepth(image) == 8) return PixHandle(pixClone(image));
  return PixHandle(pixConvertRGBToLuminance(image));
}

PixHandle dark_of(Pix* image) {
  const PixHandle grey = grey_of(image);
  if (!grey) return nullptr;
  const l_int32 width = pixGetWidth(grey.get());
  const l_int32 height = pixGetHeight(grey.get());
  Pix* dark = nullptr;
  // One tile the size of the image (Leptonica's smallest tile is 16).
  if (pixOtsuAdaptiveThreshold(grey.get(), std::max(width, 16), std::max(height, 16), 0, 0, 0.1f,
                               nullptr, &dark) != 0) {
    return nullptr;
  }
  return PixHandle(dark);
}

bool mostly_set(Pix* binary) {
  l_float32 fraction = 0;
  return pixForegroundFraction(binary, &fraction) == 0 && fraction > 0.5f;
}

PixHandle ink_of(Pix* image) {
  PixHandle ink = dark_of(image);
  if (ink && mostly_set(ink.get())) pixInvert(ink.get(), ink.get());
  return ink;
}

}  // namespace pellora::apple
