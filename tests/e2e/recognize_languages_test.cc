// Whole pages through the built helper with the real recognizer, checked as
// a host sees them: a page of printed English prose at 300 dpi, and
// Japanese read with English and Japanese requested together.
//
// tests/data/english_prose_300dpi.png is the top half of an A4 sheet at
// 300 dpi (2480 x 1754), drawn with ImageMagick 6 and the DejaVu fonts and
// saved as 1-bit grey:
//   convert -size 2480x1754 xc:white -units PixelsPerInch -density 300 -fill black
//     -font DejaVuSans-Bold.ttf -pointsize 16 -annotate +236+300 '<the title>'
//     -font DejaVuSerif.ttf -pointsize 11 -annotate +236+<baseline> '<each body line>' ...
//     -threshold 50% -type Bilevel
// with the lines and baselines of kProse below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "support/helper_process.h"
#include "support/test_data.h"

namespace pellora {
namespace {

using testing::HelperInvocation;
using testing::ProcessOutcome;
using testing::run_helper;

struct PrintedLine {
  double baseline;  // y in raster pixels
  const char* text;
};

// Four paragraphs under a title; the body's lines are 64 pixels apart, with
// 40 more between paragraphs.
constexpr PrintedLine kProse[] = {
    {300, "The Ferry at Hollin Reach"},
    {400, "For more than a century a flat-bottomed ferry carried carts, cattle and"},
    {464, "people across the river at Hollin Reach. It ran on a chain fixed to both"},
    {528, "banks, and the ferryman moved it by turning a wheel that gripped the"},
    {592, "links, so that the current could never carry it downstream."},
    {696, "In 1887 the parish paid 46 pounds for a new boat, and the ledger notes"},
    {760, "that the old one was sold for firewood. A crossing cost two pence for a"},
    {824, "person on foot, six for a horse and rider, and a shilling for a loaded"},
    {888, "wagon. Children going to school rode free."},
    {992, "The bridge that replaced the ferry opened on 3 May 1962. On the last"},
    {1056, "evening the ferryman made twelve crossings with nobody aboard, then tied"},
    {1120, "the boat to the landing stage and walked home along the towpath."},
    {1224, "Today only the two stone landings remain. At low water you can still see"},
    {1288, "the iron rings that held the chain, and a small plaque, put up in 2004,"},
    {1352, "gives the fares and the names of the last three ferrymen."},
};
constexpr double kLeftMargin = 236;
constexpr double kProseWidth = 2480;
constexpr double kProseHeight = 1754;

std::string recognize_request(const std::string& png_path,
                              const std::vector<std::string>& codes) {
  nlohmann::json request = {{"operation", "recognize"},
                            {"version", 2},
                            {"png_path", png_path},
                            {"page_index", 0},
                            {"requested_languages", codes},
                            {"languages", nlohmann::json::array()},
                            {"recognition_level", "accurate"},
                            {"language_correction", true},
                            {"dpi", 300}};
  for (const std::string& code : codes) {
    request["languages"].push_back(code == "jpn" ? "ja-JP" : code == "kor" ? "ko-KR" : "en-US");
  }
  return request.dump();
}

// The helper's page for png_path in these languages; a failed run fails the
// test and gives null.
nlohmann::json recognize(const std::string& png_path, const std::vector<std::string>& codes) {
  HelperInvocation invocation;
  invocation.standard_input = recognize_request(png_path, codes);
  const ProcessOutcome outcome = run_helper(invocation);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  if (outcome.exit_status != 0) return nullptr;
  return nlohmann::json::parse(outcome.standard_output);
}

// The code points of UTF-8 text; a byte that starts no valid sequence
// counts as one code point of its own.
std::u32string code_points(std::string_view text) {
  std::u32string points;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    std::size_t used = 1;
    for (; used < length && at + used < text.size(); ++used) {
      point = (point << 6) | (static_cast<unsigned char>(text[at + used]) & 0x3F);
    }
    points.push_back(used == length ? point : lead);
    at += used == length ? length : 1;
  }
  return points;
}

std::size_t edit_distance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      diagonal = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
    }
  }
  return row[b.size()];
}

// Levenshtein distance over the reference's length, in code points.
double character_error_rate(std::string_view reference, std::string_view text) {
  const std::u32string expected = code_points(reference);
  return static_cast<double>(edit_distance(expected, code_points(text))) /
         static_cast<double>(expected.size());
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text.append(separator);
    text.append(line);
  }
  return text;
}

double x_of(const nlohmann::json& point) { return point["x"].get<double>(); }
double y_of(const nlohmann::json& point) { return point["y"].get<double>(); }

// An upright quad (top-left, top-right, bottom-right, bottom-left) inside a
// raster of width x height.
void expect_upright_inside(const nlohmann::json& quad, double width, double height) {
  ASSERT_EQ(quad.size(), 4u);
  EXPECT_LT(x_of(quad[0]), x_of(quad[1])) << quad;
  EXPECT_LT(x_of(quad[3]), x_of(quad[2])) << quad;
  EXPECT_LT(y_of(quad[0]), y_of(quad[3])) << quad;
  EXPECT_LT(y_of(quad[1]), y_of(quad[2])) << quad;
  for (const auto& point : quad) {
    EXPECT_GE(x_of(point), 0) << quad;
    EXPECT_LE(x_of(point), width) << quad;
    EXPECT_GE(y_of(point), 0) << quad;
    EXPECT_LE(y_of(point), height) << quad;
  }
}

// Every block holds exactly one line with the block's quad; every token has
// a word box inside its line. Gives the lines' texts in page order.
std::vector<std::string> lines_of(const nlohmann::json& page, double width, double height) {
  std::vector<std::string> texts;
  for (const auto& block : page["blocks"]) {
    EXPECT_EQ(block["kind"], "text");
    if (block["lines"].size() != 1) {
      ADD_FAILURE() << "a block of " << block["lines"].size() << " lines: " << block;
      continue;
    }
    const auto& line = block["lines"][0];
    SCOPED_TRACE(line["text"].get<std::string>());
    EXPECT_EQ(block["quad"], line["quad"]);
    expect_upright_inside(line["quad"], width, height);
    for (const auto& token : line["tokens"]) {
      EXPECT_EQ(token["box_precision"], "word") << token["text"];
      expect_upright_inside(token["quad"], width, height);
      EXPECT_GE(x_of(token["quad"][0]), x_of(line["quad"][0])) << token["text"];
      EXPECT_LE(x_of(token["quad"][1]), x_of(line["quad"][1])) << token["text"];
    }
    texts.push_back(line["text"].get<std::string>());
  }
  return texts;
}

TEST(RecognizeLanguagesTest, ReadsAPageOfEnglishProseAt300Dpi) {
  const auto page = recognize(testing::test_data_path("english_prose_300dpi.png"), {"eng"});
  ASSERT_FALSE(page.is_null());
  EXPECT_EQ(page["raster_width"], kProseWidth);
  EXPECT_EQ(page["raster_height"], kProseHeight);
  EXPECT_EQ(page["warnings"], nlohmann::json::array());
  EXPECT_EQ(page["outcome"], "complete");

  const std::vector<std::string> lines = lines_of(page, kProseWidth, kProseHeight);
  std::vector<std::string> reference;
  for (const PrintedLine& line : kProse) reference.emplace_back(line.text);
  const std::string text = joined(lines, "\n");
  EXPECT_LT(character_error_rate(joined(reference, "\n"), text), 0.01) << text;

  // Line by line, in reading order: each where it was printed, its words
  // spaced as printed.
  ASSERT_EQ(lines.size(), std::size(kProse)) << text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = page["blocks"][i]["lines"][0];
    SCOPED_TRACE(kProse[i].text);
    EXPECT_LT(y_of(line["quad"][0]), kProse[i].baseline);
    EXPECT_GT(y_of(line["quad"][3]), kProse[i].baseline);
    EXPECT_NEAR(x_of(line["quad"][0]), kLeftMargin, 10);
    std::vector<std::string> words;
    for (const auto& token : line["tokens"]) words.push_back(token["text"].get<std::string>());
    EXPECT_EQ(joined(words, " "), lines[i]);
  }
}

TEST(RecognizeLanguagesTest, ReadsEachScriptWithEnglishAndJapaneseTogether) {
  const struct {
    const char* fixture;
    double width, height;
    std::vector<std::string> lines;
  } cases[] = {
      // Japanese words are not spaced apart...
      {"tesseract_japanese.png", 600, 120, {"日本語の文章です"}},
      // ...and English ones still are.
      {"tesseract_english.png", 900, 220, {"The quick brown fox", "jumps over 13 lazy dogs"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto page = recognize(testing::test_data_path(c.fixture), {"eng", "jpn"});
    ASSERT_FALSE(page.is_null());
    EXPECT_EQ(page["requested_languages"], nlohmann::json({"eng", "jpn"}));
    EXPECT_EQ(page["outcome"], "complete");
    EXPECT_EQ(lines_of(page, c.width, c.height), c.lines);
  }
}

TEST(RecognizeLanguagesTest, ReadsEveryWordOfALineImageAtTheResolutionItsPngStates) {
  // One line of Korean, 656 x 60 pixels at 300 ppi stated in its pHYs chunk
  // (tests/engine/tesseract/page_preparation_test.cc says how it was drawn).
  const auto page = recognize(testing::test_data_path("tesseract_korean_line.png"), {"kor"});
  ASSERT_FALSE(page.is_null());
  EXPECT_EQ(page["outcome"], "complete");
  ASSERT_EQ(page["blocks"].size(), 1u);
  const auto& line = page["blocks"][0]["lines"][0];
  std::vector<std::string> words;
  for (const auto& token : line["tokens"]) words.push_back(token["text"].get<std::string>());
  ASSERT_EQ(words.size(), 5u) << line["text"];
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 4),
            (std::vector<std::string>{"주문하신", "상품은", "내일", "오전에"}));
  EXPECT_TRUE(words[4].ends_with("니다")) << words[4];
}

}  // namespace
}  // namespace pellora
