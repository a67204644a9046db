/*
 * Checks how join_line_pieces merges text boxes, first by the number of lines that come back, then
 * by the edges and score of one merged line.
 */
#include "engine/detector/line_pieces.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellora::apple {
namespace {

TextBox box(int left, int top, int right, int bottom, float score = 0.9f) {
  return {left, top, right, bottom, score};
}

struct Case {
  const char* what;
  std::vector<TextBox> pieces;
  std::size_t lines;
};

// The gap cases straddle the limit: 124 - 100 = 24 px joins, 125 - 100 = 25 px does not. The small
// print lies within the heading's rows and only 10 px away, so its height, 30 against 60, is what
// keeps it apart.
TEST(LinePieces, JoinsPiecesOfOneLineAndLeavesCellsAndOtherRowsApart) {
  // Pieces 30 px tall: joined up to 24 px apart.
  const std::vector<Case> cases = {
      {"two words of a spaced heading", {box(0, 0, 100, 30), box(120, 2, 220, 31)}, 1},
      {"three pieces in any order", {box(250, 0, 300, 30), box(0, 0, 100, 30), box(120, 0, 230, 30)}, 1},
      {"pieces just close enough", {box(0, 0, 100, 30), box(124, 0, 200, 30)}, 1},
      {"a table's cells", {box(0, 0, 100, 30), box(125, 0, 200, 30)}, 2},
      {"fields far apart on one row", {box(0, 0, 200, 30), box(600, 0, 800, 30)}, 2},
      {"the line below", {box(0, 0, 200, 30), box(0, 26, 200, 56)}, 2},
      {"a heading beside small print", {box(0, 0, 200, 60), box(210, 20, 300, 50)}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_line_pieces(c.pieces).size(), c.lines) << c.what;
  }
}

TEST(LinePieces, AJoinedLineHoldsItsPiecesWithTheLowestScore) {
  // The right piece comes first and ends lower, so the expected box takes left and top from one
  // piece, right and bottom from the other.
  const auto lines = join_line_pieces({box(120, 2, 220, 33, 0.7f), box(0, 0, 100, 30, 0.9f)});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].left, 0);
  EXPECT_EQ(lines[0].top, 0);
  EXPECT_EQ(lines[0].right, 220);
  EXPECT_EQ(lines[0].bottom, 33);
  EXPECT_FLOAT_EQ(lines[0].score, 0.7f);
}

}  // namespace
}  // namespace pellora::apple
