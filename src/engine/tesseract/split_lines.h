// Lines the layout analysis cut apart, joined again before they are read.
//
// Tesseract's layout analysis cuts some lines in pieces, each of which it
// then takes for a line of its own. Read on its own, a piece loses what
// its neighbours held and gains stray marks at its cut ends:
// - On a slanted, blurred scan it may cut part of a line lengthwise: the
//   tops of its letters become one line, their feet another, while the
//   rest of the line is found whole beside them. Neither strip reads as
//   text, and the words there were lost.
// - On a short page it may take word spaces that stand one above another
//   for the edges of narrow columns, and cut every line there, through a
//   word at times; a piece of one line may then be found twice, on its own
//   and within its line.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/tesseract/page_frame.h"

namespace pellora::apple {

// The lines of boxes (the analysis's line boxes, in its order) with the
// pieces of each line joined into one line whose box unites theirs. Two
// lines are pieces of one when
// - one is much lower than the page's lines (a strip) and their boxes
//   overlap,
// - one's box lies mostly within the other's, or
// - they stand side by side in one row, a word space or two apart;
// and pieces are joined only where the line they make is no taller than
// the page's lines are, give or take a strip: a strip touching the lines
// above and below it joins neither. The joined line takes the place of the
// first of its pieces; every other box is kept as it is, in its order.
[[nodiscard]] std::vector<PixelBox> join_split_lines(std::vector<PixelBox> boxes);

// Whether the analysis's lines (boxes) show it setting the characters of
// a page of lines across one under another: where word spaces stand one
// above another down a page of even characters (Korean), it may take them
// for the edges of columns a character or two wide, and find lines
// running down those. True when at least kMinLinesOnEnd lines, and an
// eighth of all, stand on end, each at least twice as tall as it is wide
// and as the page's lines are; a page of lines really running down was
// turned before it was analysed (line_direction.h).
inline constexpr std::size_t kMinLinesOnEnd = 3;
[[nodiscard]] bool stands_columns_of_characters(const std::vector<PixelBox>& boxes);

// The height most of boxes (nonempty) are: their upper median, so that of
// a line and a strip the line's counts.
[[nodiscard]] int usual_line_height(const std::vector<PixelBox>& boxes);

}  // namespace pellora::apple
