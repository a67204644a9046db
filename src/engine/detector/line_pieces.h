// Pieces of one line of text joined back into the line.
//
// The detector splits a line where its words stand far apart (a heading
// set with wide spacing, a justified line with a long gap); a line read
// whole keeps its words together and gives the recognizer their context.
// Pieces farther apart than a few letters are left apart: they are the
// cells of a table or two fields of a form, each a line of its own.
#pragma once

#include <vector>

#include "engine/detector/probability_boxes.h"

namespace pellora::apple {

// Pieces stand at most this many times their height apart to be joined.
inline constexpr double kMaxPieceGap = 0.8;

// boxes with every run of pieces of one line joined into one box: boxes
// that stand level (each shares at least two thirds of the lower one's
// height with the other, neither more than half as tall again as the
// other) and at most kMaxPieceGap times the lower one's height apart. A
// joined box's score is its pieces' lowest. Top to bottom, left to right.
[[nodiscard]] std::vector<TextBox> join_line_pieces(std::vector<TextBox> boxes);

}  // namespace pellora::apple
