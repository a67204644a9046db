// The overlay of a page document: its line and token quads drawn onto the
// page image in the colours of the legend.
#pragma once

#include "overlay/canvas.h"
#include "overlay/page_document.h"

namespace pellora::overlay {

// Pen widths in pixels. A token often shares edges with its line (a
// line-precision token shares all four), so lines are drawn wide first and
// tokens narrow on top: where they coincide the token's colour runs down
// the middle of the line's.
inline constexpr int kLinePenWidth = 4;
inline constexpr int kTokenPenWidth = 2;

// Draws every line quad (tinted by confidence), then every token quad
// (coloured by box precision). Quads without coordinates are skipped. The
// canvas is the page image; its size is not checked here.
void draw_page_overlay(Canvas& canvas, const PageDocument& page);

}  // namespace pellora::overlay
