#include "engine/tesseract/engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/vision_language.h"
#include "platform/autorelease_pool.h"
#include "platform/core_graphics.h"
#include "platform/foundation.h"
#include "platform/vision.h"
#include "support/engine_results.h"
#include "support/platform_leak_check.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "unicode/utf8.h"

// The fixtures in tests/data were drawn with ImageMagick 6 and the DejaVu
// Sans font (Droid Sans Fallback for Japanese), saved with -strip:
//   tesseract_blank.png        convert -size 400x200 xc:white
//   tesseract_tiny.png         convert -size 3x3 xc:white -fill black -draw "point 1,1"
//   tesseract_english.png      convert -size 900x220 xc:white -pointsize 40
//                                -annotate +40+80 'The quick brown fox'
//                                -annotate +40+170 'jumps over 13 lazy dogs'
//   tesseract_transparent.png  convert -size 700x120 xc:none -pointsize 40 -fill black
//                                -annotate +40+80 'Hidden behind glass' PNG32:...
//   tesseract_japanese.png     convert -size 600x120 xc:white -pointsize 48
//                                -annotate +40+80 '日本語の文章です'
//   tesseract_columns.png      640x300, 11 points: two columns of three lines at
//                                x = 10 and 330, a ruled 2 x 2 table, a 9-point footnote
//   tesseract_arabic_line.png  1195x176, the Arabic line of bench/language_pages.py
//                                (text2image, 300 dpi)

namespace pellora::apple {
namespace {

using testing::box_for;
using testing::Corners;
using testing::lines_of;
using testing::load_image;
using testing::ReadLine;
using testing::texts_of;

const std::string kSystemData = tesseract_data_folder();

Ref<CGImage> load_fixture(const char* name) {
  Ref<CGImage> image = load_image(testing::test_data_path(name));
  EXPECT_TRUE(image) << name;
  return image;
}

// Collects everything written on descriptor 2 while it lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(::fileno(file_), 2);
  }
  ~StandardErrorCapture() { (void)finish(); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  std::string finish() {
    if (file_ == nullptr) return {};
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    std::string written;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) written.push_back(static_cast<char>(c));
    std::fclose(std::exchange(file_, nullptr));
    return written;
  }

 private:
  std::FILE* file_;
  int saved_ = -1;
};

// A language data folder of its own holding links to some of the installed
// files (or other files), removed afterwards.
class ScratchDataFolder {
 public:
  void link_installed(const std::string& code) const {
    std::filesystem::create_symlink(kSystemData + "/" + code + ".traineddata",
                                    path() + "/" + code + ".traineddata");
  }
  void write(const std::string& name, const std::string& bytes) const {
    folder_.write(name, bytes);
  }
  [[nodiscard]] const std::string& path() const { return folder_.path(); }

 private:
  testing::TempFolder folder_{"tessdata"};
};

std::vector<std::string> languages_of(TextEngine& engine) {
  auto languages = engine.supported_languages();
  EXPECT_TRUE(languages.has_value()) << languages.error().value_or("(no description)");
  return languages.value_or(std::vector<std::string>{});
}

// The ranges of the space-separated words of an ASCII line.
std::vector<NSRange> ascii_word_ranges(const std::string& text) {
  std::vector<NSRange> ranges;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    ranges.push_back({start, end - start});
    start = end + 1;
  }
  return ranges;
}

// Corners of an axis-aligned, upright box inside the unit square.
void expect_upright_box(const Corners& c) {
  for (const CGPoint& p : c) {
    EXPECT_GE(p.x, 0.0);
    EXPECT_LE(p.x, 1.0);
    EXPECT_GE(p.y, 0.0);
    EXPECT_LE(p.y, 1.0);
  }
  EXPECT_GT(c[0].y, c[3].y) << "top above bottom";
  EXPECT_GT(c[1].x, c[0].x) << "right of left";
  EXPECT_EQ(c[0].y, c[1].y);
  EXPECT_EQ(c[2].y, c[3].y);
  EXPECT_EQ(c[0].x, c[3].x);
  EXPECT_EQ(c[1].x, c[2].x);
}

void expect_inside(const Corners& inner, const Corners& outer) {
  EXPECT_GE(inner[0].x, outer[0].x);
  EXPECT_LE(inner[1].x, outer[1].x);
  EXPECT_LE(inner[0].y, outer[0].y);
  EXPECT_GE(inner[3].y, outer[3].y);
}

class TesseractEngineTest : public testing::RecognizerTest {
 protected:
  static EnginePerformResult read(TextEngine& engine, const char* name,
                                  std::vector<std::string> languages) {
    Ref<CGImage> image = load_fixture(name);
    if (!image) return {false, "fixture missing", std::nullopt};
    return engine.perform(*image, languages, {});
  }
};

TEST_F(TesseractEngineTest, ListsTheInstalledLanguagesInTableOrder) {
  std::vector<std::string> every_tag;
  for (const auto& mapping : model::language_mappings()) every_tag.emplace_back(mapping.vision_tag);
  EXPECT_EQ(languages_of(engine()), every_tag) << "all 14 are installed here";

  ScratchDataFolder folder;
  folder.link_installed("chi_tra");
  folder.link_installed("jpn");
  folder.link_installed("eng");
  folder.write("xyz.traineddata", "not a language of the table");
  EXPECT_EQ(languages_of(*make_tesseract_engine(folder.path())),
            (std::vector<std::string>{"en-US", "ja-JP", "zh-Hant"}));

  ScratchDataFolder empty;
  EXPECT_EQ(languages_of(*make_tesseract_engine(empty.path())), std::vector<std::string>{});

  const auto relative = make_tesseract_engine("tessdata")->supported_languages();
  ASSERT_FALSE(relative.has_value());
  EXPECT_NE(relative.error().value_or("").find("tessdata"), std::string::npos);
}

TEST_F(TesseractEngineTest, ReadsLinesInReadingOrderWithUprightCorners) {
  const auto lines = lines_of(read(engine(), "tesseract_english.png", {"en-US"}));
  ASSERT_EQ(texts_of(lines),
            (std::vector<std::string>{"The quick brown fox", "jumps over 13 lazy dogs"}));
  for (const ReadLine& line : lines) {
    SCOPED_TRACE(line.text);
    expect_upright_box(line.corners);
    EXPECT_GE(line.confidence, 0.5f);
    EXPECT_LE(line.confidence, 1.0f);
  }
  EXPECT_GT(lines[0].corners[3].y, lines[1].corners[0].y) << "first line above the second";

  // The fixture (900 x 220) draws the first line from x = 40 on the
  // baseline y = 80 at 40 points: its box starts near the left margin and
  // lies between y = 40 and y = 95 (normalized y up: 1 - y / 220).
  EXPECT_NEAR(lines[0].corners[0].x, 40.0 / 900, 0.01);
  EXPECT_LT(lines[0].corners[0].y, 1 - 40.0 / 220);
  EXPECT_GT(lines[0].corners[3].y, 1 - 95.0 / 220);
}

TEST_F(TesseractEngineTest, ReadsColumnByColumn) {
  // Two columns, a ruled table and a footnote at screen resolution: taking
  // the page for 300 dpi would run the columns together into shared lines.
  const auto texts = texts_of(lines_of(read(engine(), "tesseract_columns.png", {"en-US"})));
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6),
            (std::vector<std::string>{"Left column starts here and", "continues with more words on",
                                      "several narrow lines of text", "Right column has its own",
                                      "story told in parallel with", "the left one for a while"}));
  EXPECT_NE(std::ranges::find(texts, "Price 12.50"), texts.end());
}

TEST_F(TesseractEngineTest, NoLanguageReadsAsVisionsDefaultEnglish) {
  const auto lines = lines_of(read(engine(), "tesseract_english.png", {}));
  EXPECT_EQ(texts_of(lines),
            (std::vector<std::string>{"The quick brown fox", "jumps over 13 lazy dogs"}));
}

TEST_F(TesseractEngineTest, AnArabicLinesWordsComeInReadingOrderRightToLeft) {
  const auto lines = lines_of(read(engine(), "tesseract_arabic_line.png", {"ar-SA"}));
  ASSERT_EQ(lines.size(), 1u);
  const ReadLine& line = lines[0];
  // The text in the order it is read, first word first.
  EXPECT_EQ(line.text, "يرجى إعادة النموذج الموقع إلى المكتب قبل يوم الجمعة.");
  // Each word's range answers with its own box, each to the left of the
  // one before: the words' ranges follow the text, their boxes the script.
  std::vector<NSRange> ranges;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= line.text.size(); ++at) {
    if (at < line.text.size() && line.text[at] != ' ') continue;
    const std::string_view before(line.text.data(), start);
    const std::string_view word(line.text.data() + start, at - start);
    ranges.push_back({unicode::utf16_length(before), unicode::utf16_length(word)});
    start = at + 1;
  }
  ASSERT_EQ(ranges.size(), 9u);
  std::optional<Corners> previous;
  for (const NSRange range : ranges) {
    const auto box = box_for(*line.candidate, range);
    ASSERT_TRUE(box.has_value()) << "word at " << range.location << ": " << box.error();
    expect_inside(*box, line.corners);
    if (previous) {
      EXPECT_LE((*box)[1].x, (*previous)[0].x) << "word at " << range.location;
    }
    previous = *box;
  }
}

TEST_F(TesseractEngineTest, EveryWordRangeHasABoxInsideItsLine) {
  const auto lines = lines_of(read(engine(), "tesseract_english.png", {"en-US"}));
  ASSERT_EQ(lines.size(), 2u);
  for (const ReadLine& line : lines) {
    SCOPED_TRACE(line.text);
    const auto ranges = ascii_word_ranges(line.text);
    std::vector<Corners> boxes;
    for (const NSRange range : ranges) {
      const auto box = box_for(*line.candidate, range);
      ASSERT_TRUE(box.has_value()) << "word at " << range.location << ": " << box.error();
      expect_upright_box(*box);
      expect_inside(*box, line.corners);
      if (!boxes.empty()) {
        EXPECT_GE((*box)[0].x, boxes.back()[1].x) << "words left to right";
      }
      boxes.push_back(*box);
    }
    // A range over two neighbouring words, and one that only grazes a word,
    // answer with word precision.
    const NSRange first_two{ranges[0].location,
                            ranges[1].location + ranges[1].length - ranges[0].location};
    const auto both = box_for(*line.candidate, first_two);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ((*both)[0].x, boxes[0][0].x);
    EXPECT_EQ((*both)[1].x, boxes[1][1].x);
    const auto grazing = box_for(*line.candidate, {ranges[0].length - 1, 2});  // last letter, space
    ASSERT_TRUE(grazing.has_value());
    EXPECT_EQ((*grazing)[0].x, boxes[0][0].x);
    EXPECT_EQ((*grazing)[1].x, boxes[0][1].x);
  }
}

TEST_F(TesseractEngineTest, RangesTouchingNoWordAreErrors) {
  const auto lines = lines_of(read(engine(), "tesseract_english.png", {"en-US"}));
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines[0].text, "The quick brown fox");  // 19 UTF-16 units, a space at 3
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char* what;
    NSRange range;
  } cases[] = {
      {"only the space between two words", {3, 1}},
      {"empty range inside a word", {1, 0}},
      {"empty range at the end", {19, 0}},
      {"starts at the end", {19, 1}},
      {"reaches one past the end", {18, 2}},
      {"longer than the text", {0, 20}},
      {"location and length overflow", {kMax, 2}},
      {"length overflows", {2, kMax}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto box = box_for(*lines[0].candidate, c.range);
    ASSERT_FALSE(box.has_value());
    EXPECT_NE(box.error(), "(no error object)");
    EXPECT_FALSE(box.error().empty());
  }
}

TEST_F(TesseractEngineTest, UnreadableLanguagesFailNamingTheLanguage) {
  ScratchDataFolder english_only;
  english_only.link_installed("eng");
  const auto partial = make_tesseract_engine(english_only.path());
  ScratchDataFolder damaged;
  damaged.write("eng.traineddata", std::string(4096, 'x'));
  const auto broken = make_tesseract_engine(damaged.path());

  const struct {
    const char* what;
    TextEngine* engine;
    std::vector<std::string> languages;
    std::string error;
  } cases[] = {
      {"tag outside the table", &engine(), {"en-US", "xx-XX"},
       "recognition language 'xx-XX' is not supported"},
      {"host code instead of a tag", &engine(), {"eng"},
       "recognition language 'eng' is not supported"},
      {"data not installed", partial.get(), {"en-US", "ja-JP"},
       "language data for ja-JP (jpn) is not installed"},
      {"data that does not load", broken.get(), {"en-US"},
       "could not load the language data eng from '" + damaged.path() + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<CGImage> image = load_fixture("tesseract_english.png");
    StandardErrorCapture standard_error;
    const EnginePerformResult run = c.engine->perform(*image, c.languages, {});
    EXPECT_EQ(standard_error.finish(), "");
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(run.error, c.error);
    EXPECT_FALSE(run.results.has_value());
  }
  // The engine that refused a language still reads the ones it has.
  EXPECT_EQ(lines_of(read(*partial, "tesseract_english.png", {"en-US"})).size(), 2u);
}

// Languages told ahead (the recognizer may load them meanwhile) change
// nothing of what a page reads, whatever the page is then read in, and
// nothing of the errors; an engine ended with a load under way waits for
// it and frees it.
TEST_F(TesseractEngineTest, LanguagesExpectedAheadChangeNothingOfTheReading) {
  const auto upright = lines_of(read(engine(), "tesseract_english.png", {"en-US"}));
  ASSERT_EQ(upright.size(), 2u);
  ScratchDataFolder damaged;
  damaged.write("eng.traineddata", std::string(4096, 'x'));
  const struct {
    const char* what;
    std::string folder;
    std::vector<std::string> expected, read;
    std::optional<std::string> error;
  } cases[] = {
      {"the same languages", tesseract_data_folder(), {"en-US"}, {"en-US"}, std::nullopt},
      {"other languages", tesseract_data_folder(), {"ja-JP"}, {"en-US"}, std::nullopt},
      {"no language (en-US)", tesseract_data_folder(), {}, {"en-US"}, std::nullopt},
      {"an unsupported tag", tesseract_data_folder(), {"xx-XX"}, {"xx-XX"},
       "recognition language 'xx-XX' is not supported"},
      {"data that does not load", damaged.path(), {"en-US"}, {"en-US"},
       "could not load the language data eng from '" + damaged.path() + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fresh = make_tesseract_engine(c.folder);
    StandardErrorCapture standard_error;
    fresh->expect_languages(c.expected);
    const EnginePerformResult run = read(*fresh, "tesseract_english.png", c.read);
    EXPECT_EQ(standard_error.finish(), "");
    if (c.error) {
      EXPECT_FALSE(run.succeeded);
      EXPECT_EQ(run.error, c.error);
      continue;
    }
    const auto lines = lines_of(run);
    EXPECT_EQ(texts_of(lines), texts_of(upright));
    ASSERT_EQ(lines.size(), upright.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      for (std::size_t corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(lines[i].corners[corner].x, upright[i].corners[corner].x);
        EXPECT_EQ(lines[i].corners[corner].y, upright[i].corners[corner].y);
      }
    }
  }
  for (const char* tag : {"en-US", "ja-JP"}) {
    make_tesseract_engine()->expect_languages(std::vector<std::string>{tag});
  }
}

TEST_F(TesseractEngineTest, PagesWithoutTextGiveAnEmptyResultsArray) {
  for (const char* name : {"tesseract_blank.png", "tesseract_tiny.png"}) {
    SCOPED_TRACE(name);
    const EnginePerformResult run = read(engine(), name, {"en-US"});
    EXPECT_TRUE(run.succeeded) << run.error.value_or("");
    ASSERT_TRUE(run.results.has_value());
    EXPECT_TRUE(run.results->empty());
  }
}

TEST_F(TesseractEngineTest, WritesNothingOnStandardError) {
  // A new engine, so that loading the language data happens under capture.
  const auto fresh = make_tesseract_engine();
  StandardErrorCapture standard_error;
  const EnginePerformResult blank = read(*fresh, "tesseract_blank.png", {"en-US"});
  const EnginePerformResult tiny = read(*fresh, "tesseract_tiny.png", {"en-US"});
  const EnginePerformResult text = read(*fresh, "tesseract_english.png", {"en-US"});
  const EnginePerformResult japanese = read(*fresh, "tesseract_japanese.png", {"ja-JP"});
  EXPECT_EQ(standard_error.finish(), "");
  EXPECT_TRUE(blank.succeeded && tiny.succeeded && text.succeeded && japanese.succeeded);
  EXPECT_EQ(lines_of(text).size(), 2u);
}

TEST_F(TesseractEngineTest, ReadsTextOnATransparentBackground) {
  // Every pixel of the fixture is black; only alpha draws the text.
  const auto lines = lines_of(read(engine(), "tesseract_transparent.png", {"en-US"}));
  EXPECT_EQ(texts_of(lines), std::vector<std::string>{"Hidden behind glass"});
}

TEST_F(TesseractEngineTest, JapaneseWordsAreNotSpacedApart) {
  // English first: the engine must load other data when the languages change.
  EXPECT_EQ(lines_of(read(engine(), "tesseract_english.png", {"en-US"})).size(), 2u);
  for (const auto& languages :
       {std::vector<std::string>{"ja-JP"}, std::vector<std::string>{"en-US", "ja-JP"}}) {
    SCOPED_TRACE(languages.size());
    const auto lines = lines_of(read(engine(), "tesseract_japanese.png", languages));
    ASSERT_EQ(texts_of(lines), std::vector<std::string>{"日本語の文章です"});
    expect_upright_box(lines[0].corners);
    // The first character alone has a box of its own, narrower than the line.
    const auto first = box_for(*lines[0].candidate, {0, 1});
    ASSERT_TRUE(first.has_value()) << first.error();
    expect_inside(*first, lines[0].corners);
    EXPECT_LT((*first)[1].x, lines[0].corners[1].x);
  }
}

TEST_F(TesseractEngineTest, TessdataPrefixInTheEnvironmentIsIgnored) {
  ScratchDataFolder empty;
  const char* previous = std::getenv("TESSDATA_PREFIX");
  const std::optional<std::string> saved =
      previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("TESSDATA_PREFIX", empty.path().c_str(), 1);
  const auto fresh = make_tesseract_engine();
  const auto languages = languages_of(*fresh);
  const auto lines = lines_of(read(*fresh, "tesseract_english.png", {"en-US"}));
  if (saved) {
    ::setenv("TESSDATA_PREFIX", saved->c_str(), 1);
  } else {
    ::unsetenv("TESSDATA_PREFIX");
  }
  EXPECT_EQ(languages.size(), 14u);
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(TesseractEngineTest, AnImageTooLargeForTheRecognizerFailsNamingItsSize) {
  const std::size_t width = 32768, height = 2;
  auto* bytes = new std::vector<std::uint8_t>(width * height * 4, 255);
  auto data = make_object<NSData>(bytes->data(), bytes->size(),
                                  [bytes](void*, std::size_t) { delete bytes; });
  auto image = make_object<CGImage>(width, height, make_object<CGDataProvider>(std::move(data)),
                                    Ref<CGColorSpace>());
  const EnginePerformResult run = engine().perform(*image, std::vector<std::string>{"en-US"}, {});
  EXPECT_FALSE(run.succeeded);
  EXPECT_NE(run.error.value_or("").find("32768 x 2"), std::string::npos) << *run.error;
}

}  // namespace
}  // namespace pellora::apple
