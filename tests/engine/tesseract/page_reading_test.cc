// How a page's reading tells it may have been read on its side, and which
// of its lines are no text.
#include "engine/tesseract/page_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellora::apple {
namespace {

// A reading of lines with these texts, each a single word.
PageReading reading_of(const std::vector<std::string>& texts) {
  PageReading reading{{}, PageFrame(100, 100)};
  for (const std::string& text : texts) {
    RecognizedLine line;
    // The box is set before the word is added, since the word is given the same box. Every line
    // shares it, so these tests can't depend on where lines lie.
    line.box = {0, 0, 10, 10};
    line.confidence = 0.9f;
    line.text.add_word(text, line.box);
    reading.lines.push_back(std::move(line));
  }
  return reading;
}

TEST(PageReading, TellsColumnsOfLettersFromLinesOfWords) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool columns_of_letters;
  };
  // The mean length decides, not the typical line: 13 characters in five lines give 2.6 and count
  // as columns, while 12 in four give exactly 3 and do not, though the median is 2 in both.
  const Case cases[] = {
      {"a page on its side, read a letter a line", {"O", "<", "e", "t", "ns"}, true},
      {"upright lines of words", {"transforms", "the", "image", "many"}, false},
      {"three lines of a letter: too few to tell", {"1", "2", "3"}, false},
      {"four lines of two characters and one of five", {"ab", "cd", "ef", "gh", "ijklm"}, true},
      {"three characters a line on average", {"ab", "cd", "ef", "ghijkl"}, false},
      {"nothing read", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reading_of(c.lines).reads_as_columns_of_letters(), c.columns_of_letters) << c.name;
  }
}

TEST(PageReading, DropsOnlyTheLinesTheRecognizerDisowns) {
  PageReading reading = reading_of({"ee", "Total", "oe", "Date", "Paid"});
  // Paired by index with the five texts above, so a text added there needs a value here or the
  // loop reads past the end. 0.1 stays and 0.0999 goes, which pins the limit as inclusive.
  const float confidences[] = {0.0f, 0.1f, 0.0999f, 0.35f, 1.0f};
  for (std::size_t i = 0; i < reading.lines.size(); ++i) {
    reading.lines[i].confidence = confidences[i];
  }
  reading.drop_disowned_lines();
  std::vector<std::string> kept;
  for (const RecognizedLine& line : reading.lines) kept.push_back(line.text.text());
  // Comparing whole vectors also checks that the remaining lines keep their order.
  EXPECT_EQ(kept, (std::vector<std::string>{"Total", "Date", "Paid"}));
}

}  // namespace
}  // namespace pellora::apple
