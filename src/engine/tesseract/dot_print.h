// Print made of dots: a dot-matrix head's, its ribbon often worn faint.
// Each dot is a piece of ink of its own, so the page holds no piece of a
// letter's size: its text cannot be measured, and the recognizer, which
// reads strokes, reads dots as specks. Joined into strokes, the same text
// reads as well as any monospace print.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// A page of more pieces of ink than this (specks of a pixel aside) is not
// taken for dot print: it is a texture (a page of dot-matrix text at 600
// ppi has some tens of thousands), and finding each piece's neighbours
// takes memory in proportion.
inline constexpr std::size_t kMaxDotPrintPieces = 500'000;

// The pitch of the dots (pixels from a dot's centre to its neighbour's)
// the ink of binary (one bit a pixel, ink set) is printed in, when nearly
// all of its pieces are dots of one size, each next to another: at least
// a few hundred dots and at most kMaxDotPrintPieces pieces, hardly any
// piece of a letter's size beside them (a page of halftone pictures among
// ordinary text has its letters), and dots close enough to form strokes.
// Nothing for any other page.
[[nodiscard]] std::optional<int> dot_pitch(Pix* binary);

// image (8 or 32 bits a pixel) with its dots grown into each other: each
// pixel takes the darkest value within a square about a pitch wide (the
// lightest, where the ink of binary is lighter than its ground). Null
// when Leptonica cannot allocate it.
[[nodiscard]] PixHandle joined_dots(Pix* image, Pix* binary, int pitch);

}  // namespace pellora::apple
