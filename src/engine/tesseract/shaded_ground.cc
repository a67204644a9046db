#include "engine/tesseract/shaded_ground.h"

#include <algorithm>
#include <cstdlib>

#include "engine/tesseract/thresholding.h"

namespace pellora::apple {
namespace {

// The shades of the ground are estimated in tiles of this many pixels a
// side, from the pixels lighter than kLightestInk, where a tile holds at
// least kMinGroundInTile of them.
constexpr l_int32 kGroundTile = 30;
constexpr l_int32 kLightestInk = 100;
constexpr l_int32 kMinGroundInTile = 200;
// A ground shades over hundreds of pixels: a page of this many pixels or
// more is looked at in one pixel of kSampling in each direction, in tiles
// as many times narrower, in a small part of the time.
constexpr double kSampledFromPixels = 4'000'000;
constexpr l_int32 kSampling = 4;

// A ground varying by more than this many levels is evened out. Every
// shaded ground measured varied by 88 levels or more (shaded from 60 %
// grey to white: 88 to 121); white and evenly tinted pages, scanned forms
// and letters by 54 or less.
constexpr l_int32 kMaxGroundVariation = 60;
// A shaded ground changes gradually: by 10 levels at most from one tile to
// the next on every shaded page measured. A grey picture or a shaded cell
// on a white page starts abruptly (45 to 83 levels) and is no ground to
// even out: it would leave the picture's grain as specks.
constexpr l_int32 kMaxGroundStep = 25;

// The largest difference between the shades of two neighbouring tiles of
// ground (8 bits a pixel).
l_int32 largest_step(Pix* ground) {
  const l_int32 width = pixGetWidth(ground);
  const l_int32 height = pixGetHeight(ground);
  const l_int32 words_per_line = pixGetWpl(ground);
  const l_uint32* data = pixGetData(ground);
  l_int32 step = 0;
  for (l_int32 y = 0; y < height; ++y) {
    const l_uint32* line = data + y * words_per_line;
    for (l_int32 x = 0; x < width; ++x) {
      const l_int32 shade = GET_DATA_BYTE(line, x);
      if (x + 1 < width) step = std::max(step, std::abs(shade - GET_DATA_BYTE(line, x + 1)));
      if (y + 1 < height) {
        step = std::max(step, std::abs(shade - GET_DATA_BYTE(line + words_per_line, x)));
      }
    }
  }
  return step;
}

}  // namespace

PixHandle evened_ground(Pix* page) {
  const bool sampled =
      static_cast<double>(pixGetWidth(page)) * pixGetHeight(page) >= kSampledFromPixels;
  const PixHandle looked_at(sampled ? pixScaleByIntSampling(page, kSampling) : pixClone(page));
  if (!looked_at) return nullptr;
  const PixHandle grey = grey_of(looked_at.get());
  if (!grey) return nullptr;
  // On a dark ground the light print is what lies above kLightestInk.
  const PixHandle dark(pixThresholdToBinary(grey.get(), kLightestInk));
  if (!dark || mostly_set(dark.get())) return nullptr;
  const l_int32 tile = sampled ? kGroundTile / kSampling : kGroundTile;
  const l_int32 min_ground = tile * tile * kMinGroundInTile / (kGroundTile * kGroundTile);
  Pix* map = nullptr;
  if (pixGetBackgroundGrayMap(grey.get(), nullptr, tile, tile, kLightestInk, min_ground, &map) !=
          0 ||
      map == nullptr) {
    return nullptr;
  }
  const PixHandle ground(map);
  l_int32 darkest = 0;
  l_int32 lightest = 0;
  if (pixGetExtremeValue(ground.get(), 1, L_SELECT_MIN, nullptr, nullptr, nullptr, &darkest) !=
          0 ||
      pixGetExtremeValue(ground.get(), 1, L_SELECT_MAX, nullptr, nullptr, nullptr, &lightest) !=
          0) {
    return nullptr;
  }
  if (lightest - darkest <= kMaxGroundVariation || largest_step(ground.get()) > kMaxGroundStep) {
    return nullptr;
  }
  return PixHandle(pixBackgroundNormSimple(page, nullptr, nullptr));
}

}  // namespace pellora::apple
