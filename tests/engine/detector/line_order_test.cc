/*
 * Checks reading_order on hand-made boxes, with no image or detector involved. Each case gives
 * named boxes in some input order and a script direction; read() passes only the boxes on and
 * turns the returned indexes back into names, which are compared with the expected sequence.
 * Columns of prose must be read one after the other, other layouts row by row.
 */
#include "engine/detector/line_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellora::apple {
namespace {

// A line: its name, and its box.
struct Line {
  std::string name;
  TextBox box;
};

TextBox box(int left, int top, int right, int bottom) { return {left, top, right, bottom, 1.0f}; }

// boxes keeps the order of lines, so an index into one is valid for the other. A dropped or
// repeated index shows up as a missing or repeated name.
std::vector<std::string> read(const std::vector<Line>& lines, bool right_to_left) {
  std::vector<TextBox> boxes;
  for (const Line& line : lines) boxes.push_back(line.box);
  std::vector<std::string> names;
  for (const std::size_t at : reading_order(boxes, right_to_left)) names.push_back(lines[at].name);
  return names;
}

// Lines of a column of prose: 30 px tall boxes overlapping their
// neighbours by 4 px, as a detector's grown boxes do, each 400 px long.
std::vector<Line> column(const std::string& name, int left, int top, int count) {
  std::vector<Line> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back({name + std::to_string(i), box(left, top + 26 * i, left + 400, top + 26 * i + 30)});
  }
  return lines;
}

// Parts are appended in the order given, so a left column passed first also comes first in the
// input; the right-to-left case must reverse that.
std::vector<Line> joined(std::vector<std::vector<Line>> parts) {
  std::vector<Line> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Case {
  const char* what;
  std::vector<Line> lines;
  bool right_to_left;
  std::vector<std::string> expected;
};

// The prose columns span x 0 to 400 and 460 to 860 with level lines, so height alone cannot
// separate them. In the case of two fields, "date" comes first in the input and starts 8 px lower,
// yet "name" must be read before it.
TEST(LineOrder, ReadsColumnsOfProseOneAfterTheOtherAndEverythingElseRowByRow) {
  const std::vector<Case> cases = {
      {"prose in two columns whose lines stand level, under a heading across both",
       joined({{{"heading", box(0, 0, 860, 40)}}, column("left", 0, 80, 3), column("right", 460, 80, 3)}),
       false,
       {"heading", "left0", "left1", "left2", "right0", "right1", "right2"}},
      {"the same columns right to left",
       joined({column("left", 0, 80, 2), column("right", 460, 80, 2)}),
       true,
       {"right0", "right1", "left0", "left1"}},
      {"a receipt: each price beside its item, in a column of its own",
       {{"tea", box(0, 0, 200, 30)}, {"1.50", box(500, 2, 580, 30)},
        {"scone with jam", box(0, 40, 300, 70)}, {"3.25", box(500, 41, 580, 71)},
        {"total", box(0, 90, 120, 120)}, {"4.75", box(500, 90, 580, 121)}},
       false,
       {"tea", "1.50", "scone with jam", "3.25", "total", "4.75"}},
      {"a table's cells row by row, in the script's direction",
       {{"a1", box(0, 0, 60, 30)}, {"b1", box(200, 0, 260, 30)}, {"c1", box(400, 0, 460, 30)},
        {"a2", box(0, 50, 60, 80)}, {"b2", box(200, 50, 260, 80)}, {"c2", box(400, 50, 460, 80)}},
       true,
       {"c1", "b1", "a1", "c2", "b2", "a2"}},
      {"two fields far apart on one row, a little out of level",
       {{"date", box(700, 8, 900, 40)}, {"name", box(0, 0, 200, 32)}, {"next", box(0, 60, 200, 92)}},
       false,
       {"name", "date", "next"}},
      {"a single column of prose, boxes overlapping", column("line", 0, 0, 4), false,
       {"line0", "line1", "line2", "line3"}},
      {"nothing", {}, false, {}},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one failing layout does not hide the results of those after
    // it.
    EXPECT_EQ(read(c.lines, c.right_to_left), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace pellora::apple
