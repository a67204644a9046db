#include "engine/tesseract/thresholding.h"

namespace pellora::apple {
namespace {

// Leptonica's choice among thresholds that score nearly as well as the
// best: the one nearest the histogram's minimum.
constexpr l_float32 kScoreFraction = 0.1f;

}  // namespace

PixHandle grey_of(Pix* image) {
  if (pixGetDepth(image) == 8) return PixHandle(pixClone(image));
  return PixHandle(pixConvertRGBToLuminance(image));
}

PixHandle dark_of(Pix* image) {
  const PixHandle grey = grey_of(image);
  if (!grey) return nullptr;
  // Otsu's split of the histogram, as Leptonica's Otsu thresholding makes
  // it for one tile the size of the image (the same threshold, the same
  // pixels), in a quarter of its time.
  Numa* histogram = pixGetGrayHistogram(grey.get(), 1);
  if (histogram == nullptr) return nullptr;
  l_int32 threshold = 0;
  const bool split = numaSplitDistribution(histogram, kScoreFraction, &threshold, nullptr,
                                           nullptr, nullptr, nullptr, nullptr) == 0;
  numaDestroy(&histogram);
  if (!split) return nullptr;
  return PixHandle(pixThresholdToBinary(grey.get(), threshold));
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
