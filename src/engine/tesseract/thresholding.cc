#include "engine/tesseract/thresholding.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/tesseract/row_bands.h"
#include "system/cores.h"

namespace pellora::apple {
namespace {

// Leptonica's choice among thresholds that score nearly as well as the
// best: the one nearest the histogram's minimum.
constexpr l_float32 kScoreFraction = 0.1f;
// That choice keeps at least this share of the print found at the best.
constexpr l_float32 kMinPrintKept = 0.75f;

// Leptonica counts each grey level in a float, which stops growing here.
constexpr std::int64_t kMostCountedInAFloat = std::int64_t{1} << 24;

// How many pixels of histogram lie below level: those
// pixThresholdToBinary sets at that threshold.
l_float32 count_below(Numa* histogram, l_int32 level) {
  l_float32 count = 0;
  for (l_int32 i = 0; i < level; ++i) {
    l_float32 at = 0;
    numaGetFValue(histogram, i, &at);
    count += at;
  }
  return count;
}

// The threshold of a grey histogram: Otsu's split, as Leptonica's Otsu
// thresholding makes it for one tile the size of the image (the same
// threshold, the same pixels), in a quarter of its time.
std::optional<l_int32> threshold_of(Numa* histogram) {
  l_int32 threshold = 0;
  if (numaSplitDistribution(histogram, kScoreFraction, &threshold, nullptr, nullptr, nullptr,
                            nullptr, nullptr) != 0) {
    return std::nullopt;
  }
  // Blurred or faded print has few pixels of any one shade between its
  // ground and its darkest: the least counted shade near the best split
  // may lie deep in the print's own shades, and the threshold there keeps
  // only its heaviest strokes (the bars of Hebrew letters, not their
  // stems). Then the best split is taken.
  l_int32 best = 0;
  if (numaSplitDistribution(histogram, 0, &best, nullptr, nullptr, nullptr, nullptr, nullptr) !=
          0 ||
      best == threshold) {
    return threshold;
  }
  l_float32 total = 0;
  numaGetSum(histogram, &total);
  const l_float32 dark = count_below(histogram, threshold);
  const l_float32 dark_at_best = count_below(histogram, best);
  // The print is the lesser side of the best split.
  const bool print_is_dark = 2 * dark_at_best <= total;
  const l_float32 print = print_is_dark ? dark : total - dark;
  const l_float32 print_at_best = print_is_dark ? dark_at_best : total - dark_at_best;
  return print < kMinPrintKept * print_at_best ? best : threshold;
}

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
  const NumaHandle histogram = grey_histogram(grey.get(), system::page_threads());
  if (!histogram) return nullptr;
  const std::optional<l_int32> threshold = threshold_of(histogram.get());
  if (!threshold) return nullptr;
  return PixHandle(pixThresholdToBinary(grey.get(), *threshold));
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
