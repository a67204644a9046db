// How a page's reading tells it may have been read on its side, which of
// its lines are no text, and which it reads again.
#include "engine/tesseract/page_reading.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tesseract/engine.h"
#include "engine/tesseract/line_readers.h"
#include "support/engine_results.h"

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

std::unique_ptr<tesseract::TessBaseAPI> english_recognizer() {
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(tesseract_data_folder(), "eng", tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
  return api;
}

// The English fixture, its ink, and a recognizer to read it with.
class ReadingAgainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recognizer);
    ASSERT_TRUE(page);
    ASSERT_TRUE(ink);
  }

  const std::unique_ptr<tesseract::TessBaseAPI> recognizer = english_recognizer();
  const PixHandle page = testing::fixture_pix("tesseract_english.png");
  const PixHandle ink{pixThresholdToBinary(page.get(), 128)};
};

TEST_F(ReadingAgainTest, ReadsACleanedLineThatReadsDoubtfullyAgainAsItLies) {
  // The ink as a faint print's thresholding may leave it: the letters of
  // the second line without their lower halves. Both lines are cleaned
  // with it; the first reads well so, the second as nonsense.
  const PixHandle faint(pixCopy(nullptr, ink.get()));
  ASSERT_TRUE(faint);
  pixRasterop(faint.get(), 0, 150, pixGetWidth(faint.get()), 50, PIX_CLR, nullptr, 0, 0);
  std::vector<LineImage> lines;
  for (const PixelBox box : {PixelBox{30, 35, 520, 100}, PixelBox{30, 125, 620, 190}}) {
    LineImage line = crop_line(page.get(), box);
    keep_only_ink(line, faint.get());
    lines.push_back(std::move(line));
  }
  LineReaders readers(*recognizer, [] { return english_recognizer(); });
  PageReading reading{{}, PageFrame(pixGetWidth(page.get()), pixGetHeight(page.get()))};
  for (auto& read : readers.read(lines, 300)) {
    for (RecognizedLine& line : read) reading.lines.push_back(std::move(line));
  }
  ASSERT_EQ(reading.lines.size(), 2u);
  ASSERT_EQ(reading.lines[0].text.text(), "The quick brown fox");
  ASSERT_NE(reading.lines[1].text.text(), "jumps over 13 lazy dogs");
  ASSERT_LT(reading.lines[1].confidence, kDoubtfulLineConfidence);
  const float first = reading.lines[1].confidence;

  read_doubtful_lines_again(readers, reading);
  ASSERT_EQ(reading.lines.size(), 2u) << "nothing to read again without the page";
  EXPECT_NE(reading.lines[1].text.text(), "jumps over 13 lazy dogs");

  reading.image.reset(pixClone(page.get()));
  reading.ink.reset(pixClone(ink.get()));
  reading.resolution = 300;
  const RecognizedLine well_read = reading.lines[0];
  read_doubtful_lines_again(readers, reading);
  ASSERT_EQ(reading.lines.size(), 2u);
  EXPECT_EQ(reading.lines[0].text.text(), well_read.text.text()) << "read well, kept";
  EXPECT_EQ(reading.lines[0].confidence, well_read.confidence);
  EXPECT_EQ(reading.lines[0].box, well_read.box);
  EXPECT_EQ(reading.lines[1].text.text(), "jumps over 13 lazy dogs");
  EXPECT_GT(reading.lines[1].confidence, first);
  EXPECT_FALSE(reading.lines[1].cleaned_crop.has_value()) << "read uncleaned";
  EXPECT_FALSE(reading.image) << "the page let go";
}

TEST_F(ReadingAgainTest, TakesACropsReadingAgainWhereItWasReadWhileTheLinesWere) {
  // A cleaned line that reads as nothing, and what its crop read
  // uncleaned while the page's lines were read: that reading is the one
  // weighed against the first, not a new one (it reads otherwise here,
  // as another line of the page, to tell the two apart).
  LineReaders readers(*recognizer, [] { return english_recognizer(); });
  const LineImage second = crop_line(page.get(), {30, 125, 620, 190});
  const LineImage first = crop_line(page.get(), {30, 35, 520, 100});
  const std::vector<std::vector<RecognizedLine>> other = readers.read({&first, 1}, 300);
  ASSERT_EQ(other.size(), 1u);
  ASSERT_FALSE(other[0].empty());

  PageReading reading{{}, PageFrame(pixGetWidth(page.get()), pixGetHeight(page.get()))};
  RecognizedLine unread;
  unread.box = second.box;
  unread.cleaned_crop = RecognizedLine::Crop{crop_on_page(second), second.box};
  reading.lines.push_back(unread);
  reading.image.reset(pixClone(page.get()));
  reading.ink.reset(pixClone(ink.get()));
  reading.resolution = 300;
  reading.read_uncleaned.emplace_back(*unread.cleaned_crop, other[0]);
  read_doubtful_lines_again(readers, reading);
  ASSERT_EQ(reading.lines.size(), 1u);
  EXPECT_EQ(reading.lines[0].text.text(), "The quick brown fox");
  EXPECT_TRUE(reading.read_uncleaned.empty()) << "let go with the page";
}

}  // namespace
}  // namespace pellora::apple
