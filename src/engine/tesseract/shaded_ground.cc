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

// A ground darker than this is taken for a dark one, whose print is
// lighter than it: the ground is what most of the page's pixels are, so
// a window of a tile's size or more about a point of ground has a mean
// on the ground's side of mid-grey wherever the print covers less than
// about half of it.
constexpr l_int32 kDarkestLightGround = 128;
// A dark part of a ground is at least this many tiles across: a heading
// in heavy print, or its letters set close, may make a smaller part of
// a light ground as dark.
constexpr l_int32 kMinDarkGroundInTiles = 4;
// Inverted, a dark part's ground is lighter than mid-grey, and its print,
// light before, is darker than that ground but lighter than kLightestInk:
// taken for ground, it made the tiles holding it 30 levels darker than
// their neighbours on a slide's gradient. On a page so turned the ground
// is what lies above this.
constexpr l_int32 kLightestInkOnInvertedGround = 140;

// Whether grey (8 bits a pixel) holds two shades or fewer: a bilevel
// page, which has no shading to even out, only its print and its ground.
bool of_two_shades(Pix* grey) {
  l_int32 shades = 0;
  return pixNumColors(grey, 1, &shades) == 0 && shades <= 2;
}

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

// Whether the ground of grey (8 bits a pixel), estimated in tiles of tile
// pixels a side from tiles holding min_ground pixels of it, varies widely
// and gradually. The ground is what lies above lightest_ink.
bool shades_gradually(Pix* grey, l_int32 tile, l_int32 min_ground, l_int32 lightest_ink) {
  Pix* map = nullptr;
  if (pixGetBackgroundGrayMap(grey, nullptr, tile, tile, lightest_ink, min_ground, &map) != 0 ||
      map == nullptr) {
    return false;
  }
  const PixHandle ground(map);
  l_int32 darkest = 0;
  l_int32 lightest = 0;
  if (pixGetExtremeValue(ground.get(), 1, L_SELECT_MIN, nullptr, nullptr, nullptr, &darkest) !=
          0 ||
      pixGetExtremeValue(ground.get(), 1, L_SELECT_MAX, nullptr, nullptr, nullptr, &lightest) !=
          0) {
    return false;
  }
  return lightest - darkest > kMaxGroundVariation && largest_step(ground.get()) <= kMaxGroundStep;
}

// The mask of the parts of grey (8 bits a pixel) whose ground is dark:
// where the mean over a window tile pixels each side is darker than
// kDarkestLightGround, in parts kMinDarkGroundInTiles tiles across or
// more. Null when there are none, or on failure.
PixHandle dark_ground_of(Pix* grey, l_int32 tile) {
  const PixHandle mean(pixBlockconv(grey, tile, tile));
  if (!mean) return nullptr;
  const PixHandle dark(pixThresholdToBinary(mean.get(), kDarkestLightGround));
  if (!dark) return nullptr;
  const l_int32 across = kMinDarkGroundInTiles * tile;
  PixHandle parts(pixOpenBrick(nullptr, dark.get(), across, across));
  l_int32 empty = 1;
  if (!parts || pixZero(parts.get(), &empty) != 0 || empty) return nullptr;
  return parts;
}

// A copy of image with the pixels under mask (aligned at the top left)
// inverted, or null when Leptonica cannot allocate it.
PixHandle inverted_under(Pix* image, Pix* mask) {
  PixHandle flipped(pixCopy(nullptr, image));
  const PixHandle inverted(pixInvert(nullptr, image));
  if (!flipped || !inverted || pixCombineMasked(flipped.get(), inverted.get(), mask) != 0) {
    return nullptr;
  }
  return flipped;
}

}  // namespace

PixHandle evened_ground(Pix* page) {
  const bool sampled =
      static_cast<double>(pixGetWidth(page)) * pixGetHeight(page) >= kSampledFromPixels;
  const PixHandle looked_at(sampled ? pixScaleByIntSampling(page, kSampling) : pixClone(page));
  if (!looked_at) return nullptr;
  const PixHandle grey = grey_of(looked_at.get());
  if (!grey || of_two_shades(grey.get())) return nullptr;
  // On a dark ground the light print is what lies above kLightestInk.
  const PixHandle dark(pixThresholdToBinary(grey.get(), kLightestInk));
  if (!dark || mostly_set(dark.get())) return nullptr;
  const l_int32 tile = sampled ? kGroundTile / kSampling : kGroundTile;
  const l_int32 min_ground = tile * tile * kMinGroundInTile / (kGroundTile * kGroundTile);
  // A ground shaded from dark to light holds light print where it is
  // dark, and dark print where it is light (a title on a slide's
  // gradient). Turned light side up, the dark parts' print is dark, and
  // the ground, inverted about mid-grey, shades on gradually from where
  // it crossed it.
  if (const PixHandle dark_ground = dark_ground_of(grey.get(), tile)) {
    const PixHandle flipped = inverted_under(grey.get(), dark_ground.get());
    if (flipped &&
        shades_gradually(flipped.get(), tile, min_ground, kLightestInkOnInvertedGround)) {
      const PixHandle mask(sampled ? pixExpandReplicate(dark_ground.get(), kSampling)
                                   : pixClone(dark_ground.get()));
      if (!mask) return nullptr;
      const PixHandle flipped_page = inverted_under(page, mask.get());
      if (!flipped_page) return nullptr;
      return PixHandle(pixBackgroundNormSimple(flipped_page.get(), nullptr, nullptr));
    }
  }
  if (!shades_gradually(grey.get(), tile, min_ground, kLightestInk)) return nullptr;
  return PixHandle(pixBackgroundNormSimple(page, nullptr, nullptr));
}

}  // namespace pellora::apple
