// Reading a page document for the overlay: what the helper writes comes
// back as drawable quads; anything else is refused with where and why.
#include "overlay/page_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "support/page_fixtures.h"
#include "support/temp_folder.h"

namespace pellora::overlay {
namespace {

using nlohmann::json;
using testing::box_quad;

// Compares without a tolerance, so a double such as 110.1 must survive being written as text and
// read back unchanged. A failed ASSERT leaves only this helper; the calling test goes on.
void expect_quad(const std::optional<model::Quad>& actual, const model::Quad& expected) {
  ASSERT_TRUE(actual.has_value());
  for (std::size_t corner = 0; corner < 4; ++corner) {
    EXPECT_EQ((*actual)[corner].x, expected[corner].x) << "corner " << corner;
    EXPECT_EQ((*actual)[corner].y, expected[corner].y) << "corner " << corner;
  }
}

// A page with one of each thing the overlay draws or skips, written by the
// helper's own page encoding.
TEST(PageDocumentTest, ReadsWhatTheHelperWrites) {
  model::OcrPage page = testing::vision_page();
  page.raster_width = 640;
  page.raster_height = 4294967295;  // the largest size a document can state

  model::Line rated;
  rated.text = "one two";
  rated.quad = {{{10.5, 20.25}, {110.1, 19.9}, {110.3, 40.7}, {10.2, 41.0}}};
  rated.confidence = model::Confidence{0.30000001192092896, "vision_candidate_0_1"};
  rated.tokens.push_back({"one", box_quad(10.5, 20.25, 50, 40), model::BoxPrecision::word});
  rated.tokens.push_back({"two", rated.quad, model::BoxPrecision::line});
  model::Line unrated;
  unrated.text = "three";
  unrated.quad = box_quad(1, 2, 3, 4);
  // A well-formed line that cannot be drawn. Its infinite y and NaN confidence are written as
  // null, and one such coordinate makes the whole quad read back as nullopt. The line and its
  // token still get an entry each, which keeps both counts below at three.
  model::Line not_finite;
  not_finite.text = "four";
  not_finite.quad = box_quad(1, 2, 3, 4);
  not_finite.quad[2].y = std::numeric_limits<double>::infinity();
  not_finite.confidence = model::Confidence{std::nan(""), "vision_candidate_0_1"};
  not_finite.tokens.push_back({"four", box_quad(5, 6, 7, 8), model::BoxPrecision::word});
  not_finite.tokens[0].quad[0].x = std::nan("");

  model::Block first;
  first.quad = rated.quad;
  first.lines.push_back(rated);
  model::Block empty;
  model::Block second;
  second.lines.push_back(unrated);
  second.lines.push_back(not_finite);
  // Blocks are flattened on reading: the lines come back as rated, unrated, not_finite, and the
  // empty block adds nothing. Tokens form one list as well, two from rated and one from
  // not_finite.
  page.blocks = {first, empty, second};

  auto read = parse_page_document(testing::encoded(page));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->raster_width, 640u);
  EXPECT_EQ(read->raster_height, 4294967295u);

  ASSERT_EQ(read->lines.size(), 3u);
  expect_quad(read->lines[0].quad, rated.quad);
  EXPECT_EQ(read->lines[0].confidence, 0.30000001192092896);
  expect_quad(read->lines[1].quad, unrated.quad);
  EXPECT_EQ(read->lines[1].confidence, std::nullopt);
  EXPECT_EQ(read->lines[2].quad, std::nullopt);
  EXPECT_EQ(read->lines[2].confidence, std::nullopt);

  ASSERT_EQ(read->tokens.size(), 3u);
  expect_quad(read->tokens[0].quad, rated.tokens[0].quad);
  EXPECT_EQ(read->tokens[0].box_precision, model::BoxPrecision::word);
  expect_quad(read->tokens[1].quad, rated.quad);
  EXPECT_EQ(read->tokens[1].box_precision, model::BoxPrecision::line);
  EXPECT_EQ(read->tokens[2].quad, std::nullopt);
}

// Neither the outcome nor a warning makes the reader refuse a page; it comes back with its size
// and empty lists.
TEST(PageDocumentTest, PageWithoutBlocksHasNothingToDraw) {
  model::OcrPage page = testing::vision_page();
  page.outcome = model::PageOutcome::resource_limit;
  page.warnings = {"recognize Vision PNG '/p.png': raster exceeds pixel limit"};
  auto read = parse_page_document(testing::encoded(page));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->raster_width, 2550u);
  EXPECT_EQ(read->raster_height, 3300u);
  EXPECT_TRUE(read->lines.empty());
  EXPECT_TRUE(read->tokens.empty());
}

// The smallest document with a line and a token, for the cases below to
// damage one member at a time.
json valid_document() {
  const json quad = json::parse(R"([{"x":1,"y":2},{"x":3,"y":2},{"x":3,"y":4},{"x":1,"y":4}])");
  // nlohmann/json turns a braced list into an object when every element is a pair starting with a
  // string, and into an array otherwise. json::array is spelled out so that the lists of tokens,
  // lines and blocks are arrays whatever they hold.
  json line = {{"quad", quad},
               {"confidence", {{"raw", 0.5}, {"scale", "vision_candidate_0_1"}}},
               {"tokens", json::array({{{"quad", quad}, {"box_precision", "word"}},
                                       {{"quad", quad}, {"box_precision", "line"}}})}};
  return {{"raster_width", 10},
          {"raster_height", 10},
          {"blocks", json::array({{{"quad", quad}, {"lines", json::array({line})}}})}};
}

// One way to spoil a valid document: damage edits a fresh copy in place, and error is the complete
// message expected, with the path of the offending value in front unless that is the page itself.
struct DepartureCase {
  const char* name;
  std::function<void(json&)> damage;
  const char* error;
};

TEST(PageDocumentTest, RefusesDocumentsOfAnotherForm) {
  // Paths count from zero, so the 1 pushed after the only block is reported at blocks[1].
  // 4294967296 is 2^32, one more than a size can be. 10.0 is dumped with its decimal point and
  // arrives as a floating-point number, which is refused although its value is whole. A coordinate
  // may be null, but a quad may not.
  const DepartureCase cases[] = {
      {"not an object", [](json& d) { d = json::array(); }, "expected a JSON object"},
      {"no width", [](json& d) { d.erase("raster_width"); }, "raster_width: missing"},
      {"negative width", [](json& d) { d["raster_width"] = -1; },
       "raster_width: expected an unsigned 32-bit integer"},
      {"width past 32 bits", [](json& d) { d["raster_width"] = 4294967296u; },
       "raster_width: expected an unsigned 32-bit integer"},
      {"height as a double", [](json& d) { d["raster_height"] = 10.0; },
       "raster_height: expected an unsigned 32-bit integer"},
      {"no blocks", [](json& d) { d.erase("blocks"); }, "blocks: missing"},
      {"blocks not a list", [](json& d) { d["blocks"] = json::object(); },
       "blocks: expected an array"},
      {"block not an object", [](json& d) { d["blocks"].push_back(1); },
       "blocks[1]: expected a block object"},
      {"block without lines", [](json& d) { d["blocks"][0].erase("lines"); },
       "blocks[0].lines: missing"},
      {"line not an object", [](json& d) { d["blocks"][0]["lines"][0] = nullptr; },
       "blocks[0].lines[0]: expected a line object"},
      {"three corners", [](json& d) { d["blocks"][0]["lines"][0]["quad"].erase(3); },
       "blocks[0].lines[0].quad: expected an array of 4 points"},
      {"quad null", [](json& d) { d["blocks"][0]["lines"][0]["quad"] = nullptr; },
       "blocks[0].lines[0].quad: expected an array of 4 points"},
      {"corner not an object", [](json& d) { d["blocks"][0]["lines"][0]["quad"][1] = 7; },
       "blocks[0].lines[0].quad[1]: expected an object with x and y"},
      {"coordinate as text", [](json& d) { d["blocks"][0]["lines"][0]["quad"][2]["x"] = "3"; },
       "blocks[0].lines[0].quad[2].x: expected a number or null"},
      {"coordinate missing", [](json& d) { d["blocks"][0]["lines"][0]["quad"][3].erase("y"); },
       "blocks[0].lines[0].quad[3].y: missing"},
      {"confidence missing", [](json& d) { d["blocks"][0]["lines"][0].erase("confidence"); },
       "blocks[0].lines[0].confidence: missing"},
      {"bare confidence", [](json& d) { d["blocks"][0]["lines"][0]["confidence"] = 0.5; },
       "blocks[0].lines[0].confidence: expected an object or null"},
      {"confidence without raw",
       [](json& d) { d["blocks"][0]["lines"][0]["confidence"].erase("raw"); },
       "blocks[0].lines[0].confidence.raw: missing"},
      {"raw as text", [](json& d) { d["blocks"][0]["lines"][0]["confidence"]["raw"] = "high"; },
       "blocks[0].lines[0].confidence.raw: expected a number or null"},
      {"no tokens", [](json& d) { d["blocks"][0]["lines"][0].erase("tokens"); },
       "blocks[0].lines[0].tokens: missing"},
      {"token not an object", [](json& d) { d["blocks"][0]["lines"][0]["tokens"][0] = "w"; },
       "blocks[0].lines[0].tokens[0]: expected a token object"},
      {"token quad of five",
       [](json& d) {
         // The second token is used, so the message has to carry its index. The fifth corner
         // copies the first, which leaves the count as the only thing wrong.
         json& quad = d["blocks"][0]["lines"][0]["tokens"][1]["quad"];
         quad.push_back(quad[0]);
       },
       "blocks[0].lines[0].tokens[1].quad: expected an array of 4 points"},
      {"unknown precision",
       [](json& d) { d["blocks"][0]["lines"][0]["tokens"][1]["box_precision"] = "glyph"; },
       R"(blocks[0].lines[0].tokens[1].box_precision: expected "word" or "line")"},
      {"precision missing",
       [](json& d) { d["blocks"][0]["lines"][0]["tokens"][0].erase("box_precision"); },
       "blocks[0].lines[0].tokens[0].box_precision: missing"},
  };
  // The undamaged document has to pass first; otherwise a refusal below could come from something
  // other than the damage.
  ASSERT_TRUE(parse_page_document(valid_document().dump()).has_value());
  for (const DepartureCase& c : cases) {
    SCOPED_TRACE(c.name);
    json document = valid_document();
    c.damage(document);
    auto read = parse_page_document(document.dump());
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(PageDocumentTest, SyntaxErrorsAreTheReadersDescriptionOnOneLine) {
  const struct {
    std::string document;
    std::string error_start;
  } cases[] = {
      {"", "parse error at line 1, column 1: "},
      {"{\"raster_width\":10,", "parse error at line 1, column 20: "},
      {"{\"raster_width\":1e400}", "number overflow parsing '1e400'"},
      {"{\"a\":\"\xff\"}", "parse error at line 1, column 7: "},
      {"{\"raster_width\":10}\n{}", "parse error at line 2, column 1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    auto read = parse_page_document(c.document);
    ASSERT_FALSE(read.has_value());
    // Only the start is compared; the rest of the message is left open.
    EXPECT_TRUE(read.error().starts_with(c.error_start)) << read.error();
    EXPECT_EQ(read.error().find('\n'), std::string::npos);
    // Ill-formed UTF-8 that the reader quotes is shown replaced.
    EXPECT_EQ(read.error().find('\xff'), std::string::npos);
  }
}

TEST(PageDocumentTest, NestingIsBoundedAtItsLimit) {
  // Wraps 0 in depth arrays. The page object counts as a level too, so the total is depth + 1:
  // with the limit at 16, a depth of 15 reaches 16 and passes, while 16 reaches 17 and is refused.
  // The valid document itself goes nine levels deep, down to the points of a token's quad, so it
  // does not disturb the count.
  const auto nested = [](int depth) {
    json document = valid_document();
    json value = 0;
    for (int level = 0; level < depth; ++level) value = json::array({value});
    document["unused"] = value;  // one level below the page
    return document.dump();
  };
  EXPECT_TRUE(parse_page_document(nested(kPageDocumentDepthLimit - 1)).has_value());
  auto too_deep = parse_page_document(nested(kPageDocumentDepthLimit));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error(), "nested deeper than 16 levels");
  // Far past the limit costs nothing: the nested values are never kept.
  auto very_deep = parse_page_document(std::string(3'000'000, '[') + std::string(3'000'000, ']'));
  // The top level is an array, which is also wrong for a page, yet the depth is what gets
  // reported.
  ASSERT_FALSE(very_deep.has_value());
  EXPECT_EQ(very_deep.error(), "nested deeper than 16 levels");
}

// Tests of read_page_document, which adds the size limit and the file name in messages to what the
// parser does. write_document reuses one file name, so read each document before writing the next.
class PageDocumentFileTest : public ::testing::Test {
 protected:

  // A valid document padded with spaces to size bytes, then tail.
  std::string write_document(std::size_t size, std::string_view tail = "") {
    std::string bytes = valid_document().dump();
    // resize also shortens: with size 0 the JSON is dropped and the file holds the tail alone.
    // Spaces after the value are legal JSON, so padding changes nothing but the size.
    bytes.resize(size, ' ');
    bytes.append(tail);
    return temp_.write("page.json", bytes);
  }

  // Keep temp_ above folder_: members are initialised in the order they are declared, and folder_
  // is taken from temp_.
  testing::TempFolder temp_{"pellora-overlay-document"};
  const std::string folder_ = temp_.path();
};

TEST_F(PageDocumentFileTest, SizeIsBoundedByTheHelpersOutputLimit) {
  EXPECT_TRUE(read_page_document(write_document(kPageDocumentLimitBytes)).has_value());
  // The line feed that scripts/run-sample prints after the document.
  EXPECT_TRUE(read_page_document(write_document(kPageDocumentLimitBytes, "\n")).has_value());

  // One line feed beyond the limit is allowed and nothing more. A space in its place is refused,
  // and so is a second byte, whether it comes as another line feed or as a space before the line
  // feed.
  for (std::string_view tail : {" ", "\n\n", " \n"}) {
    const std::string path = write_document(kPageDocumentLimitBytes, tail);
    auto read = read_page_document(path);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "read page document '" + path + "': larger than 4194304 bytes");
  }
}

TEST_F(PageDocumentFileTest, FailuresNameTheFileAndTheStage) {
  // A directory fails in the reading stage, so the message starts with read; 21 is EISDIR on
  // Linux.
  auto directory = read_page_document(folder_);
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error(),
            "read page document '" + folder_ + "': Is a directory (os error 21)");

  // {} is valid JSON of the wrong form: the file is read without error, and the message names the
  // parse stage instead.
  const std::string path = write_document(0, "{}");
  auto empty_object = read_page_document(path);
  ASSERT_FALSE(empty_object.has_value());
  EXPECT_EQ(empty_object.error(), "parse page document '" + path + "': raster_width: missing");
}

}  // namespace
}  // namespace pellora::overlay
