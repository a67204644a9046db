// The reading order of the text lines a detector found on a page.
//
// A page is cut, again and again, at the gaps no line crosses. A gap down
// the page is a gutter between columns when the lines on both sides of it
// are lines of prose, many times as long as they are tall: the columns are
// then read one after the other. Any other gap down the page (between a
// table's columns, a receipt's items and their prices, two fields of a
// form) is not cut: such a page is read row by row, each row's lines in
// the direction of its script, so a price stays beside its item and a
// table's cells beside their row. A gap across the page wider than a line
// is cut before any gutter, the widest first, so a heading over columns
// comes before them and a table under them after them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/detector/probability_boxes.h"

namespace pellora::apple {

// The lines on both sides of a gutter are at least this many times as long
// as tall, in the median.
inline constexpr double kProseAspect = 6;
// A gap across the page this many times the lines' height parts blocks.
inline constexpr double kBlockGap = 1.25;

// The positions of boxes (upright lines on one page) in reading order: a
// permutation of 0 .. boxes.size() - 1. right_to_left reads rows and
// columns from the right (Arabic, Hebrew). The same boxes always give the
// same order.
[[nodiscard]] std::vector<std::size_t> reading_order(std::span<const TextBox> boxes,
                                                     bool right_to_left);

}  // namespace pellora::apple
