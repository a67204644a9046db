/*
 * Carries a box of the prepared image back to the raster. Each preparation step returns a changed
 * copy of the frame, and to_raster undoes the recorded steps last to first: rotation, border,
 * scale, quarter turns, cut. The turned size is carried from step to step, so calling them out of
 * order leaves a wrong rotation centre.
 */
#include "engine/tesseract/page_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace pellora::apple {

PixelBox united(PixelBox a, PixelBox b) noexcept {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

namespace {

// Widened before multiplying, so large sides do not overflow an int; an inverted box counts as 0.
std::int64_t area_of(const PixelBox& box) {
  return static_cast<std::int64_t>(std::max(0, box.right - box.left)) *
         std::max(0, box.bottom - box.top);
}

}  // namespace

bool mostly_holds(PixelBox a, PixelBox b) noexcept {
  const PixelBox shared{std::max(a.left, b.left), std::max(a.top, b.top),
                        std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Without this, an empty box would pass against a box it does not touch, as 0 >= 0.
  if (shared.right <= shared.left || shared.bottom <= shared.top) return false;
  // Doubling avoids rounding a half: areas 100 and 41 need 21 shared (42 >= 41), not 20.
  return 2 * area_of(shared) >= std::min(area_of(a), area_of(b));
}

PageFrame::PageFrame(std::size_t raster_width, std::size_t raster_height) noexcept
    : raster_width_(static_cast<double>(raster_width)),
      raster_height_(static_cast<double>(raster_height)),
      region_width_(raster_width_),
      region_height_(raster_height_),
      turned_width_(raster_width_),
      turned_height_(raster_height_) {}

PageFrame PageFrame::cut_to(PixelBox region) const noexcept {
  PageFrame frame = *this;
  frame.region_left_ = region.left;
  frame.region_top_ = region.top;
  frame.region_width_ = region.right - region.left;
  frame.region_height_ = region.bottom - region.top;
  frame.turned_width_ = frame.region_width_;
  frame.turned_height_ = frame.region_height_;
  return frame;
}

PageFrame PageFrame::scaled(double factor) const noexcept {
  PageFrame frame = *this;
  frame.scale_ *= factor;
  frame.turned_width_ *= factor;
  frame.turned_height_ *= factor;
  return frame;
}

PageFrame PageFrame::turned(int quarter_turns) const noexcept {
  PageFrame frame = *this;
  frame.quarter_turns_ = (frame.quarter_turns_ + quarter_turns) & 3;
  // Tests this call's turns, not the total: the sizes already reflect earlier ones.
  if (quarter_turns & 1) std::swap(frame.turned_width_, frame.turned_height_);
  return frame;
}

PageFrame PageFrame::straightened(int pad, double radians) const noexcept {
  PageFrame frame = *this;
  frame.pad_ = pad;
  frame.radians_ = radians;
  return frame;
}

PageFrame::Point PageFrame::to_raster(Point p) const noexcept {
  if (radians_ != 0) {
    // Undo the rotation: where the rotated image's pixel came from.
    const double cx = std::floor((turned_width_ + 2 * pad_) / 2);
    const double cy = std::floor((turned_height_ + 2 * pad_) / 2);
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    const double cosine = std::cos(radians_);
    const double sine = std::sin(radians_);
    // With y downwards, a quarter turn about (50, 50) takes (50, 60) back to (60, 50).
    p = {cx + dx * cosine + dy * sine, cy - dx * sine + dy * cosine};
  }
  // The border was added after scaling, so it comes off first: pad 10 and scale 2 take 50 to 20.
  p = {(p.x - pad_) / scale_, (p.y - pad_) / scale_};
  // Undo the quarter turns, in the region's pixels: turning clockwise
  // takes the region's point (x, y) to (height - y, x).
  switch (quarter_turns_) {
    case 1:
      // In a region 40 high, (30, 20) came from (20, 10).
      p = {p.y, region_height_ - p.x};
      break;
    case 2:
      p = {region_width_ - p.x, region_height_ - p.y};
      break;
    case 3:
      p = {region_width_ - p.y, p.x};
      break;
    default:
      break;
  }
  return {p.x + region_left_, p.y + region_top_};
}

std::array<CGPoint, 4> PageFrame::normalized_corners(PixelBox box) const noexcept {
  const Point corners[4] = {{double(box.left), double(box.top)},
                            {double(box.right), double(box.top)},
                            {double(box.right), double(box.bottom)},
                            {double(box.left), double(box.bottom)}};
  std::array<CGPoint, 4> normalized;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point raster = to_raster(corners[i]);
    // Corners in the border can fall outside the raster, hence the clamp; y is flipped, so row 50
    // of 200 gives 0.75.
    normalized[i] = {std::clamp(raster.x / raster_width_, 0.0, 1.0),
                     1.0 - std::clamp(raster.y / raster_height_, 0.0, 1.0)};
  }
  return normalized;
}

}  // namespace pellora::apple
