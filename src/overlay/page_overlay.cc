/*
 * Draws a page's quads onto the canvas, where later strokes cover earlier ones.
 */
#include "overlay/page_overlay.h"

#include "overlay/overlay_colours.h"
#include "overlay/quad_drawing.h"

namespace pellora::overlay {

void draw_page_overlay(Canvas& canvas, const PageDocument& page) {
  for (const LineQuad& line : page.lines) {
    if (line.quad) draw_quad(canvas, *line.quad, line_colour(line.confidence), kLinePenWidth);
  }
  // This pass starts after the last line, so no line can cover a token.
  for (const TokenQuad& token : page.tokens) {
    if (token.quad) {
      draw_quad(canvas, *token.quad, token_colour(token.box_precision), kTokenPenWidth);
    }
  }
}

}  // namespace pellora::overlay
