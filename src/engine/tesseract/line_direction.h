// Whether a page's lines run down it instead of across, told from its ink
// before it is read, whatever its script.
//
// Lines of text make a page's rows alternate between ink and blank, where
// its columns, crossing every line, hold ink much more evenly; on a page
// lying on its side it is the other way round. Leptonica measures both as
// the sharpness of the ink's projections, swept over a few degrees about
// each direction so that a slanted page tells too. That says nothing of
// which way up the lines then read: the orientation detector
// (orientation.h) or the lines' reading tells that. The orientation
// detector itself decides nothing on a line or on a page whose words are
// each one piece of ink (Devanagari and Bengali words hang from their
// headlines); the projections tell both.
#pragma once

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

enum class LineDirection {
  // The ink does not tell (a page of Han characters, whose rows and
  // columns alternate alike; too little ink), or Leptonica cannot work on
  // the image.
  kUntold,
  // The lines clearly run across the page: it is upright or upside down.
  kAcross,
  // The lines clearly run down the page, top to bottom or bottom to top.
  kDown,
};

// Which way the lines of binary (the page's ink, one bit a pixel, ink set)
// run. An image of one line (single_line.h) runs the way its band does:
// across when the band lies across it, down when it lies down it.
[[nodiscard]] LineDirection line_direction(Pix* binary);

}  // namespace pellora::apple
