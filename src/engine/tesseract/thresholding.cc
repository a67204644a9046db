#include "engine/tesseract/thresholding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "engine/tesseract/row_bands.h"
#include "system/cores.h"

namespace pellora::apple {
namespace {

// Leptonica's choice among thresholds that score nearly as well as the
// best: the one nearest the histogram's minimum.
constexpr l_float32 kScoreFraction = 0.1f;

// Leptonica counts each grey level in a float, which stops growing here.
constexpr std::int64_t kMostCountedInAFloat = std::int64_t{1} << 24;

}  // namespace

NumaHandle grey_histogram(Pix* grey, int threads) {
  if (pixGetDepth(grey) != 8 || pixGetColormap(grey) != nullptr) {
    return NumaHandle(pixGetGrayHistogram(grey, 1));
  }
  const int width = pixGetWidth(grey);
  const std::size_t words_per_row = static_cast<std::size_t>(pixGetWpl(grey));
  const l_uint32* const pixels = pixGetData(grey);
  using Counts = std::array<std::int64_t, 256>;
  Counts counts{};
  std::mutex mutex;
  for_row_bands(static_cast<std::size_t>(pixGetHeight(grey)), threads, kMinBandRows,
                [&](std::size_t first, std::size_t end) {
                  Counts band{};
                  for (std::size_t y = first; y < end; ++y) {
                    const l_uint32* row = pixels + y * words_per_row;
                    for (int x = 0; x < width; ++x) ++band[GET_DATA_BYTE(row, x)];
                  }
                  const std::lock_guard lock(mutex);
                  for (std::size_t level = 0; level < band.size(); ++level) {
                    counts[level] += band[level];
                  }
                });
  NumaHandle histogram(numaCreate(static_cast<l_int32>(counts.size())));
  if (!histogram) return nullptr;
  for (const std::int64_t count : counts) {
    numaAddNumber(histogram.get(), static_cast<l_float32>(std::min(count, kMostCountedInAFloat)));
  }
  return histogram;
}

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
  const NumaHandle histogram = grey_histogram(grey.get(), system::page_threads());
  if (!histogram) return nullptr;
  l_int32 threshold = 0;
  if (numaSplitDistribution(histogram.get(), kScoreFraction, &threshold, nullptr, nullptr,
                            nullptr, nullptr, nullptr) != 0) {
    return nullptr;
  }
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
