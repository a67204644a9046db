#include "engine/tesseract/layout_binary.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/tesseract/row_bands.h"
#include "engine/tesseract/thresholding.h"

namespace pellora::apple {
namespace {

constexpr int kLevels = static_cast<int>(std::tuple_size_v<LevelCounts>);

// Sample `channel` of pixel x of a row of `channels` bytes a pixel, as
// Leptonica stores the bytes: each 32-bit word holds four, most
// significant first.
inline unsigned sample(const l_uint32* row, int x, int channels, int channel) noexcept {
  return GET_DATA_BYTE(row, x * channels + channel);
}

// How the ink of one channel is told from its ground: the pixels above
// `threshold`, or those at or below it (ink_low); a channel with one value
// throughout has no threshold.
struct ChannelSplit {
  int threshold = -1;
  // -1: the channel takes no part; 0: ink lies above the threshold; 1: at
  // or below it. A channel without a threshold marks no ink either way.
  int ink_low = -1;
};

// Otsu's threshold of a histogram (the largest between-class variance;
// the first of equals) and how many pixels lie at or below it.
struct OtsuSplit {
  int threshold = -1;
  std::int64_t at_or_below = 0;
  std::int64_t total = 0;
};

OtsuSplit otsu(const LevelCounts& histogram) {
  OtsuSplit split;
  double sum = 0;
  for (int level = 0; level < kLevels; ++level) {
    split.total += histogram[level];
    sum += static_cast<double>(level) * static_cast<double>(histogram[level]);
  }
  std::int64_t below = 0;
  double sum_below = 0;
  double best = 0;
  for (int t = 0; t < kLevels - 1; ++t) {
    below += histogram[t];
    sum_below += t * static_cast<double>(histogram[t]);
    if (below == 0) continue;
    const std::int64_t above = split.total - below;
    if (above == 0) break;
    const double mean_below = sum_below / static_cast<double>(below);
    const double mean_above = (sum - sum_below) / static_cast<double>(above);
    double variance = mean_above - mean_below;
    variance *= variance * static_cast<double>(below) * static_cast<double>(above);
    if (split.threshold < 0 || variance > best) {
      best = variance;
      split.threshold = t;
      split.at_or_below = below;
    }
  }
  return split;
}

// Each channel's split, as the recognizer decides it: the side holding a
// quarter of the pixels or fewer is ink; a channel with a more even split
// takes part only when no channel splits clearly, and then only the one
// whose smaller side is largest.
std::vector<ChannelSplit> channel_splits(const std::vector<LevelCounts>& histograms) {
  std::vector<ChannelSplit> splits(histograms.size());
  bool any_clear = false;
  std::size_t best_channel = 0;
  int best_ink_low = 1;
  double best_distance = 0;
  for (std::size_t channel = 0; channel < histograms.size(); ++channel) {
    const OtsuSplit split = otsu(histograms[channel]);
    const auto total = static_cast<double>(split.total);
    const auto below = static_cast<double>(split.at_or_below);
    if (split.at_or_below == 0 || split.at_or_below == split.total) continue;  // one value
    splits[channel].threshold = split.threshold;
    const int ink_low = below < total * 0.5 ? 1 : 0;
    if (below > total * 0.75) {
      any_clear = true;
      splits[channel].ink_low = 0;
    } else if (below < total * 0.25) {
      any_clear = true;
      splits[channel].ink_low = 1;
    } else {
      const double distance = ink_low ? total - below : below;
      if (distance > best_distance) {
        best_distance = distance;
        best_ink_low = ink_low;
        best_channel = channel;
      }
    }
  }
  if (!any_clear && !splits.empty()) splits[best_channel].ink_low = best_ink_low;
  return splits;
}

}  // namespace

PixHandle layout_binary(Pix* page, int threads) {
  const int depth = pixGetDepth(page);
  if (depth != 8 && depth != 32) return nullptr;
  const int channels = depth / 8;
  const int width = pixGetWidth(page);
  const auto height = static_cast<std::size_t>(pixGetHeight(page));
  const std::size_t words_per_row = static_cast<std::size_t>(pixGetWpl(page));
  const l_uint32* const pixels = pixGetData(page);

  const std::vector<LevelCounts> histograms = count_levels(page, threads);
  const std::vector<ChannelSplit> splits = channel_splits(histograms);

  PixHandle binary(pixCreate(width, static_cast<int>(height), 1));
  if (!binary) return nullptr;
  pixCopyResolution(binary.get(), page);
  const std::size_t binary_words_per_row = static_cast<std::size_t>(pixGetWpl(binary.get()));
  l_uint32* const bits = pixGetData(binary.get());
  for_row_bands(height, threads, kMinBandRows, [&](std::size_t first, std::size_t end) {
    for (std::size_t y = first; y < end; ++y) {
      const l_uint32* row = pixels + y * words_per_row;
      l_uint32* out = bits + y * binary_words_per_row;
      for (int channel = 0; channel < channels; ++channel) {
        const ChannelSplit split = splits[static_cast<std::size_t>(channel)];
        if (split.ink_low < 0 || split.threshold < 0) continue;
        const auto threshold = static_cast<unsigned>(split.threshold);
        for (int x = 0; x < width; ++x) {
          const bool above = sample(row, x, channels, channel) > threshold;
          if (above != (split.ink_low == 1)) SET_DATA_BIT(out, x);
        }
      }
    }
  });
  return binary;
}

}  // namespace pellora::apple
