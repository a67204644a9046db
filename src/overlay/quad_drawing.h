// Drawing quads (four corners in raster pixels, any orientation) onto the
// canvas as their four edges.
#pragma once

#include "model/ocr_page.h"
#include "overlay/canvas.h"

namespace pellora::overlay {

// Draws the segment from one point to another with a square pen pen_width
// pixels wide (1 to 8), centred on the segment (an even width leans right
// and down). A point at (x, y) lands on the pixel that contains it, pixel
// (floor(x), floor(y)). Only the part over the canvas is drawn: the segment
// is clipped to the canvas first, so far-off or huge coordinates cost no
// more than a segment across the canvas. A segment with a coordinate that
// is not finite is not drawn at all.
void draw_segment(Canvas& canvas, model::Point from, model::Point to, Rgb colour, int pen_width);

// Draws the closed outline top-left, top-right, bottom-right, bottom-left.
void draw_quad(Canvas& canvas, const model::Quad& quad, Rgb colour, int pen_width);

}  // namespace pellora::overlay
