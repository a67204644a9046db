// The engine's measurements of a page's ink, on binary images drawn here:
// the size of its text, the rows of text no line read covers, and where
// such rows go in the reading order.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <vector>

#include "engine/tesseract/leftover_text.h"
#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/reading_order.h"
#include "engine/tesseract/ruled_lines.h"
#include "engine/tesseract/text_size.h"

namespace pellora::apple {
namespace {

// A blank binary page, and ink drawn on it as filled boxes.
PixHandle blank_page(int width, int height) { return PixHandle(pixCreate(width, height, 1)); }

void ink(Pix* page, PixelBox box) {
  pixRasterop(page, box.left, box.top, box.right - box.left, box.bottom - box.top, PIX_SET,
              nullptr, 0, 0);
}

// A word of `letters` letters, each 8 pixels wide and `height` tall, 3
// pixels apart, from (left, top).
void word(Pix* page, int left, int top, int letters, int height) {
  for (int i = 0; i < letters; ++i) ink(page, {left + 11 * i, top, left + 11 * i + 8, top + height});
}

TEST(TextSize, MeasuresWordsNotLettersAndCountsTheLetters) {
  const PixHandle page = blank_page(600, 300);
  // Three lines of words 20 pixels tall; specks and a long rule are not text.
  for (int line = 0; line < 3; ++line) {
    word(page.get(), 20, 20 + 60 * line, 5, 20);
    word(page.get(), 100, 20 + 60 * line, 4, 20);
  }
  ink(page.get(), {300, 250, 301, 251});
  ink(page.get(), {20, 280, 580, 282});
  const auto size = measure_text(page.get());
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->height, 20);
  EXPECT_EQ(size->pieces, 27u);

  EXPECT_FALSE(measure_text(blank_page(600, 300).get()).has_value()) << "no ink, no size";
}

TEST(TextSize, MeasuresHowLongTheWordsComeToHoweverManyPiecesTheyAre) {
  // Three lines of two words, of 5 and 4 letters (52 and 41 pixels wide,
  // 20 tall): their letters apart, or joined by a headline, as Devanagari
  // hangs its letters, which makes each word one piece.
  const struct {
    const char* name;
    bool headline;
    std::size_t pieces;
  } cases[] = {{"letters apart", false, 27}, {"letters under a headline", true, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle page = blank_page(600, 300);
    for (int line = 0; line < 3; ++line) {
      const int top = 20 + 60 * line;
      word(page.get(), 20, top, 5, 20);
      word(page.get(), 100, top, 4, 20);
      if (c.headline) {
        ink(page.get(), {20, top, 72, top + 3});
        ink(page.get(), {100, top, 141, top + 3});
      }
    }
    const auto size = measure_text(page.get());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->height, 20);
    EXPECT_EQ(size->pieces, c.pieces);
    EXPECT_DOUBLE_EQ(size->length, 3 * (52 + 41) / 20.0);
  }
}

// A letter of dot-matrix print, 16 pixels wide and 28 tall, as it
// thresholds: a letter of upright strokes, whose dots run together, is one
// piece; a letter of one diagonal stroke falls apart into its five dots,
// each 4 pixels square, 2 pixels apart down the page.
void solid_letter(Pix* page, int left, int top) {
  ink(page, {left, top, left + 4, top + 28});
  for (const int y : {0, 12, 24}) ink(page, {left, top + y, left + 16, top + y + 4});
}
void diagonal_letter(Pix* page, int left, int top) {
  for (int i = 0; i < 5; ++i) ink(page, {left + 3 * i, top + 6 * i, left + 3 * i + 4, top + 6 * i + 4});
}

TEST(TextSize, MeasuresDotMatrixWordsWholeNotTheirScatteredDots) {
  const PixHandle page = blank_page(600, 400);
  // Four lines of two words of four letters, one of them diagonal; the
  // loose dots outnumber the whole letters.
  for (int line = 0; line < 4; ++line) {
    for (const int word_left : {20, 140}) {
      for (int letter = 0; letter < 4; ++letter) {
        const int left = word_left + 20 * letter;
        const int top = 20 + 80 * line;
        letter == 1 ? diagonal_letter(page.get(), left, top) : solid_letter(page.get(), left, top);
      }
    }
  }
  const auto size = measure_text(page.get());
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->height, 28) << "the words' height, not a dot's";
  EXPECT_EQ(size->pieces, 8u * (3 + 5));
}

TEST(TextSize, MeasuresWordsOfLinesSetCloseNotTheMarksUnderThem) {
  // Five lines 40 pixels apart of words 28 tall, each with three marks 6
  // tall standing 2 pixels under it; the marks outnumber the words, and
  // closing the gaps between them joins the lines.
  const PixHandle page = blank_page(600, 200);
  for (int line = 0; line < 5; ++line) {
    const int top = 10 + 40 * line;
    for (int left = 10; left + 19 < 600; left += 40) {
      word(page.get(), left, top, 2, 28);
      for (const int mark : {0, 8, 16}) {
        ink(page.get(), {left + mark, top + 30, left + mark + 3, top + 36});
      }
    }
  }
  const auto size = measure_text(page.get());
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->height, 28) << "the words' height, not a mark's";
}

TEST(RuledLines, FindsThinLongRunsButNotTextOrFilledAreas) {
  const PixHandle page = blank_page(400, 200);
  word(page.get(), 40, 30, 4, 20);                 // text
  ink(page.get(), {20, 60, 380, 62});              // a rule across, 2 pixels thick
  ink(page.get(), {20, 70, 22, 190});              // a rule down
  ink(page.get(), {200, 100, 380, 190});           // a shaded area
  const PixHandle rules = ruled_lines(page.get(), 20);
  ASSERT_TRUE(rules);
  const auto set = [&](int x, int y) {
    l_uint32 value = 0;
    pixGetPixel(rules.get(), x, y, &value);
    return value != 0;
  };
  EXPECT_TRUE(set(300, 61));
  EXPECT_TRUE(set(21, 150));
  EXPECT_FALSE(set(44, 40)) << "a letter";
  EXPECT_FALSE(set(300, 150)) << "inside the shaded area";
}

TEST(RuledLines, AreRunsAtLeastThreeWordsLongHoweverLong) {
  // Runs across and down, a pixel either side of the shortest a rule may
  // be (three words' height), and far longer than that; for large print
  // too, whose rules are longer than the 255 pixels a run's length is
  // counted to in a byte. They lie on a page larger than the strips of
  // rows and columns the runs are counted in, away from its first.
  const struct {
    const char* name;
    double text_height;
    int length;
    bool rule;
  } cases[] = {
      {"one short", 20, 59, false},
      {"just long enough", 20, 60, true},
      {"long", 20, 300, true},
      {"large print, one short", 90, 269, false},
      {"large print, long enough", 90, 270, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PixHandle page = blank_page(700, 700);
    ink(page.get(), {20, 300, 20 + c.length, 302});  // across
    ink(page.get(), {300, 20, 302, 20 + c.length});  // down
    const PixHandle rules = ruled_lines(page.get(), c.text_height);
    ASSERT_TRUE(rules);
    l_uint32 across = 0;
    l_uint32 down = 0;
    pixGetPixel(rules.get(), 20 + c.length / 2, 301, &across);
    pixGetPixel(rules.get(), 301, 20 + c.length / 2, &down);
    EXPECT_EQ(across != 0, c.rule);
    EXPECT_EQ(down != 0, c.rule);
  }
}

TEST(LeftoverText, GathersUncoveredTextIntoRowsWithoutItsRules) {
  const PixHandle page = blank_page(800, 300);
  word(page.get(), 20, 20, 6, 20);     // read: covered
  word(page.get(), 400, 20, 3, 20);    // left over, beside the line read
  word(page.get(), 470, 20, 2, 20);    //   and its neighbour in the same row
  word(page.get(), 40, 150, 4, 20);    // left over, in a box
  ink(page.get(), {30, 140, 200, 142});  // the box's edges
  ink(page.get(), {30, 140, 32, 180});
  ink(page.get(), {30, 178, 200, 180});
  ink(page.get(), {198, 140, 200, 180});
  ink(page.get(), {600, 250, 602, 252});  // a speck
  const PixHandle rules = ruled_lines(page.get(), 20);
  const std::vector<PixelBox> covered{{20, 20, 85, 40}};
  const LeftoverText leftover = find_leftover_text(page.get(), rules.get(), covered, 20);
  ASSERT_EQ(leftover.rows.size(), 2u);
  EXPECT_EQ(leftover.rows[0].left, 400);
  EXPECT_EQ(leftover.rows[0].right, 489);
  EXPECT_EQ(leftover.rows[0].top, 20);
  EXPECT_EQ(leftover.rows[0].bottom, 40);
  EXPECT_EQ(leftover.rows[1].left, 40);
  EXPECT_EQ(leftover.rows[1].top, 150);
  // The rows' ink to clean their crops with holds the words, not the box.
  l_uint32 value = 1;
  pixGetPixel(leftover.ink.get(), 100, 141, &value);
  EXPECT_EQ(value, 0u);
  pixGetPixel(leftover.ink.get(), 44, 160, &value);
  EXPECT_EQ(value, 1u);
}

// Ten letters 20 pixels tall joined into one piece by a stroke across
// them, as heavy print joins them: five words' heights wide.
void joined_word(Pix* page, int left, int top) {
  word(page, left, top, 10, 20);
  ink(page, {left, top + 9, left + 107, top + 11});
}

TEST(LeftoverText, TakesCharactersJoinedIntoOnePieceForTextWithinARowOfCharacters) {
  const PixHandle page = blank_page(800, 200);
  word(page.get(), 20, 20, 6, 20);  // read: covered
  // A row whose middle word is joined: it continues the word before it
  // and reaches the one after it, too far from the first to share a row.
  word(page.get(), 40, 100, 3, 20);
  joined_word(page.get(), 90, 100);
  word(page.get(), 220, 100, 2, 20);
  // A field's outline as tall and as wide, one pixel thick.
  ink(page.get(), {400, 100, 510, 101});
  ink(page.get(), {400, 119, 510, 120});
  ink(page.get(), {400, 100, 401, 120});
  ink(page.get(), {509, 100, 510, 120});
  // A joined piece alone, as a filled cell or a value run into its box.
  joined_word(page.get(), 40, 160);
  const std::vector<PixelBox> covered{{20, 20, 85, 40}};
  const LeftoverText leftover = find_leftover_text(page.get(), nullptr, covered, 20);
  ASSERT_EQ(leftover.rows.size(), 1u);
  EXPECT_EQ(leftover.rows[0].left, 40);
  EXPECT_EQ(leftover.rows[0].right, 239);
  EXPECT_EQ(leftover.rows[0].top, 100);
}

RecognizedLine line_at(PixelBox box, const char* text) {
  RecognizedLine line;
  line.box = box;
  line.text.add_word(text, box);
  return line;
}

std::vector<std::string> texts(const std::vector<RecognizedLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.text.text());
  return out;
}

TEST(ReadingOrder, PutsExtraLinesBeforeTheNextLineOfTheirColumn) {
  // Two columns, read column by column.
  std::vector<RecognizedLine> lines;
  lines.push_back(line_at({0, 0, 100, 20}, "left1"));
  lines.push_back(line_at({0, 40, 100, 60}, "left2"));
  lines.push_back(line_at({200, 0, 300, 20}, "right1"));
  lines.push_back(line_at({200, 40, 300, 60}, "right2"));
  std::vector<RecognizedLine> extra;
  extra.push_back(line_at({210, 20, 250, 38}, "between-right"));  // under right1
  extra.push_back(line_at({260, 20, 290, 38}, "beside"));         // and to its right
  extra.push_back(line_at({400, 20, 450, 38}, "apart"));  // shares no column: next line below
  extra.push_back(line_at({0, 100, 50, 120}, "last"));    // below everything
  insert_in_reading_order(lines, std::move(extra));
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"left1", "apart", "left2", "right1",
                                                    "between-right", "beside", "right2", "last"}));
}

}  // namespace
}  // namespace pellora::apple
