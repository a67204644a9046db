// Text line boxes from a text detector's probability map.
//
// The detector answers, for every pixel of the image it looked at, how
// likely the pixel lies in the shrunken core of a text line. Cores are the
// connected regions above a threshold; each core is grown back by the
// margin the detector was trained to take off (about three quarters of
// its height on a long line), so that its box holds the whole line.
#pragma once

#include <span>
#include <vector>

namespace pellora::apple {

// A text line found by the detector, in the pixels of the image it looked
// at; right and bottom lie just past the box. score is the mean
// probability over the line's core, in [0, 1].
struct TextBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  float score = 0;
};

// Whether a comes before b top to bottom, then left to right (then the
// shorter, then the narrower first): the order boxes are handed out in.
[[nodiscard]] bool comes_before(const TextBox& a, const TextBox& b) noexcept;

// A pixel belongs to a core above this probability.
inline constexpr float kCoreProbability = 0.3f;
// A core is kept when its mean probability reaches this.
inline constexpr float kMinBoxScore = 0.6f;
// Cores narrower or lower than this (pixels) are specks.
inline constexpr int kMinCoreSide = 3;
// The most boxes taken from one map: a page of noise must not cost a
// recognition for every speck (cores are taken largest score first).
inline constexpr std::size_t kMaxTextBoxes = 1500;

// The line boxes on a width x height probability map (row-major,
// probabilities[y * width + x]), inside the first used_width x
// used_height pixels (the rest is padding), top to bottom, left to right.
// Each box is grown from its core and clipped to the used area. Empty when
// the map is empty or its sizes do not match.
[[nodiscard]] std::vector<TextBox> probability_boxes(std::span<const float> probabilities,
                                                     int width, int height, int used_width,
                                                     int used_height);

}  // namespace pellora::apple
