// Lines the layout analysis cut, joined again before they are read.
#include "engine/tesseract/split_lines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace pellora::apple {

// GoogleTest prints the boxes of a failed comparison through this operator, so kAbove shows as
// (50,270)-(1700,340).
std::ostream& operator<<(std::ostream& out, const PixelBox& box) {
  return out << "(" << box.left << "," << box.top << ")-(" << box.right << "," << box.bottom
             << ")";
}

namespace {

// Both lists are compared in order, so a case also fixes where a joined line stands among the
// others.
struct Case {
  const char* what;
  std::vector<PixelBox> lines;
  std::vector<PixelBox> expected;
};

// Lines of a page of 70-pixel lines, as the analysis finds them.
const PixelBox kAbove{50, 270, 1700, 340};
// Its right end, 1225, reaches 45 pixels past the left end, 1180, of the two strips in the first
// case.
const PixelBox kLeftOfRow{460, 360, 1225, 430};
const PixelBox kBelow{530, 460, 1720, 520};

TEST(SplitLines, JoinsThePiecesOfALineTheAnalysisCutAndKeepsEveryOtherLine) {
  const std::vector<Case> cases = {
      {"a line's right part cut across into its tops and its feet, beside its left part",
       {kAbove, {1180, 374, 1700, 394}, {1180, 389, 1640, 419}, kLeftOfRow, kBelow},
       {kAbove, {460, 360, 1700, 430}, kBelow}},
      {"a line cut at a column edge in two places, its pieces a word space apart",
       {kAbove, {60, 360, 250, 406}, {267, 360, 312, 406}, {314, 360, 1480, 407}, kBelow},
       {kAbove, {60, 360, 1480, 407}, kBelow}},
      {"a piece of a line found again on its own",
       {kAbove, {266, 280, 312, 324}, kLeftOfRow},
       {kAbove, kLeftOfRow}},
      {"a strip of specks between two lines, touching both",
       {{50, 270, 900, 340}, {50, 330, 900, 370}, {50, 360, 900, 430}},
       {{50, 270, 900, 340}, {50, 330, 900, 370}, {50, 360, 900, 430}}},
      {"two columns, their gutter wider than a line is tall",
       {{50, 100, 700, 160}, {780, 100, 1430, 160}, {50, 180, 700, 240}, {780, 180, 1430, 240}},
       {{50, 100, 700, 160}, {780, 100, 1430, 160}, {50, 180, 700, 240}, {780, 180, 1430, 240}}},
      {"a heading over a line, the two touching",
       {{50, 20, 900, 140}, {50, 138, 900, 200}, {50, 210, 900, 270}},
       {{50, 20, 900, 140}, {50, 138, 900, 200}, {50, 210, 900, 270}}},
      {"lines of a column, each apart from the next",
       {kAbove, kLeftOfRow, kBelow},
       {kAbove, kLeftOfRow, kBelow}},
      {"a single strip", {{10, 10, 400, 20}}, {{10, 10, 400, 20}}},
      {"no line", {}, {}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(join_split_lines(test.lines), test.expected) << test.what;
  }
}

TEST(SplitLines, TellsAnAnalysisThatSetCharactersOneUnderAnother) {
  // Rows of 37-pixel lines, as on a page of Korean prose at 9 points.
  std::vector<PixelBox> rows;
  // Tops run from 70 to 546 in steps of 68, which leaves 31 clear pixels between rows.
  for (int i = 0; i < 8; ++i) rows.push_back({300, 70 + 68 * i, 900, 107 + 68 * i});
  std::vector<PixelBox> on_end = rows;
  // These are 103, 307 and 276 pixels tall, each more than twice the 37 of a row and more than
  // twice its own width.
  for (const PixelBox& column : {PixelBox{176, 209, 217, 312}, PixelBox{247, 209, 302, 516},
                                 PixelBox{222, 231, 256, 507}}) {
    on_end.push_back(column);
  }
  std::vector<PixelBox> labelled = rows;
  labelled.push_back({20, 70, 50, 400});  // a label set down the margin
  std::vector<PixelBox> short_columns = rows;
  // Three again, as in the case that is told, but 70 tall, just short of twice 37, which is 74.
  for (int i = 0; i < 3; ++i) short_columns.push_back({100 + 60 * i, 70, 140 + 60 * i, 140});
  const struct {
    const char* what;
    std::vector<PixelBox> lines;
    bool expected;
  } cases[] = {
      {"rows, and three lines of characters one under another", on_end, true},
      {"rows only", rows, false},
      {"rows and a label down the margin", labelled, false},
      {"rows and three pieces under twice the rows' height", short_columns, false},
      {"no line", {}, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(stands_columns_of_characters(test.lines), test.expected) << test.what;
  }
}

}  // namespace
}  // namespace pellora::apple
