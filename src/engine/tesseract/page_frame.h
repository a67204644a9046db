// Where the image the recognizer reads lies on the page raster.
//
// The engine prepares the page before recognition: it cuts away the blank
// around the page's ink, scales the rest so that the text has the size the
// recognizer reads best, turns it upright by quarter turns, and straightens
// a small skew by rotating it inside a white border. Every box the
// recognizer reports is in that prepared image; the frame takes it back to
// the raster exactly (no rounding) and gives its corners in the text's own
// order, so on a page turned 180 degrees the text's top-left corner lies
// near the raster's bottom-right.
#pragma once

#include <array>
#include <cstddef>

#include "platform/foundation.h"

namespace pellora::apple {

// A box in an image's pixels: origin at the top-left corner, y downwards;
// right and bottom lie just past the last column and row of the box.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// The smallest box holding both.
[[nodiscard]] PixelBox united(PixelBox a, PixelBox b) noexcept;

// Whether one of a and b holds the other, or most of it: they share at
// least half of the smaller one's area.
[[nodiscard]] bool mostly_holds(PixelBox a, PixelBox b) noexcept;

class PageFrame {
 public:
  // The raster itself, unprepared; width and height nonzero.
  PageFrame(std::size_t raster_width, std::size_t raster_height) noexcept;

  // The frame after each step, in the order the engine takes them:
  // cut to region of the raster (first, if at all; region nonempty and
  // within the raster), then scaled by factor (> 0), then turned clockwise
  // by quarter_turns (0 to 3) quarter turns, then given a white border of
  // pad pixels and rotated clockwise by radians about the bordered image's
  // centre (the centre Leptonica's rotation uses: half the width and
  // height, rounded down).
  [[nodiscard]] PageFrame cut_to(PixelBox region) const noexcept;
  [[nodiscard]] PageFrame scaled(double factor) const noexcept;
  [[nodiscard]] PageFrame turned(int quarter_turns) const noexcept;
  [[nodiscard]] PageFrame straightened(int pad, double radians) const noexcept;

  // The corners of a box of the prepared image on the raster, normalized
  // as the recognizer reports them (x from 0 at the raster's left edge to 1
  // at its right, y from 0 at the bottom to 1 at the top, each clamped into
  // [0, 1]), in the order top-left, top-right, bottom-right, bottom-left of
  // the box as the prepared image shows it, which is upright text's order.
  [[nodiscard]] std::array<CGPoint, 4> normalized_corners(PixelBox box) const noexcept;

  [[nodiscard]] double scale() const noexcept { return scale_; }
  [[nodiscard]] int quarter_turns() const noexcept { return quarter_turns_; }
  [[nodiscard]] double skew_radians() const noexcept { return radians_; }

 private:
  struct Point {
    double x;
    double y;
  };
  // A point of the prepared image on the raster, in raster pixels.
  [[nodiscard]] Point to_raster(Point prepared) const noexcept;

  double raster_width_;
  double raster_height_;
  // The region of the raster the later steps start from.
  double region_left_ = 0;
  double region_top_ = 0;
  double region_width_;
  double region_height_;
  double scale_ = 1;
  int quarter_turns_ = 0;
  // Size of the scaled, turned image before its border.
  double turned_width_;
  double turned_height_;
  int pad_ = 0;
  double radians_ = 0;
};

}  // namespace pellora::apple
