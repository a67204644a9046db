#include "engine/tesseract/thresholding.h"

#include <algorithm>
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

std::vector<LevelCounts> count_levels(Pix* image, int threads) {
  const int depth = pixGetDepth(image);
  if (depth != 8 && depth != 32) return {};
  const auto channels = static_cast<std::size_t>(depth / 8);
  const int width = pixGetWidth(image);
  const std::size_t words_per_row = static_cast<std::size_t>(pixGetWpl(image));
  const l_uint32* const pixels = pixGetData(image);
  std::vector<LevelCounts> counts(channels, LevelCounts{});
  std::mutex mutex;
  for_row_bands(static_cast<std::size_t>(pixGetHeight(image)), threads, kMinBandRows,
                [&](std::size_t first, std::size_t end) {
                  std::vector<LevelCounts> band(channels, LevelCounts{});
                  for (std::size_t y = first; y < end; ++y) {
                    const l_uint32* row = pixels + y * words_per_row;
                    for (std::size_t channel = 0; channel < channels; ++channel) {
                      LevelCounts& levels = band[channel];
                      for (int x = 0; x < width; ++x) {
                        ++levels[GET_DATA_BYTE(row, x * channels + channel)];
                      }
                    }
                  }
                  const std::lock_guard lock(mutex);
                  for (std::size_t channel = 0; channel < channels; ++channel) {
                    for (std::size_t level = 0; level < band[channel].size(); ++level) {
                      counts[channel][level] += band[channel][level];
                    }
                  }
                });
  return counts;
}

NumaHandle grey_histogram(Pix* grey, int threads) {
  if (pixGetDepth(grey) != 8 || pixGetColormap(grey) != nullptr) {
    return NumaHandle(pixGetGrayHistogram(grey, 1));
  }
  const std::vector<LevelCounts> counts = count_levels(grey, threads);
  NumaHandle histogram(numaCreate(static_cast<l_int32>(counts[0].size())));
  if (!histogram) return nullptr;
  for (const std::int64_t count : counts[0]) {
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
