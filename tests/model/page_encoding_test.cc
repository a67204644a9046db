/*
 * Checks the exact JSON text written for a page of recognised text. Tests build an OcrPage, encode
 * it, and compare the whole result or look for a fragment long enough to pin where a value stands.
 * Member order, number form and null therefore all count. The last test encodes into a sink that
 * refuses a run, and checks that its error comes back and that writing ends there.
 */
#include "model/page_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "json/json_writer.h"
#include "support/page_fixtures.h"
#include "support/recording_sink.h"

namespace pellora::model {
namespace {

using testing::box_quad;
using testing::encoded;

// Nothing is left out for being empty or zero: lists appear as [] and numbers as 0.
TEST(PageEncodingTest, DefaultPageWritesEveryMember) {
  EXPECT_EQ(encoded(OcrPage{}),
            R"({"page_index":0,"raster_width":0,"raster_height":0,"dpi":0,)"
            R"("backend":{"name":"none"},"requested_languages":[],"blocks":[],"warnings":[],)"
            R"("outcome":"no_text_detected"})");
}

TEST(PageEncodingTest, WritesWholeTreeInMemberOrder) {
  const Quad line_quad = box_quad(0.5, 1, 100.25, 20);
  OcrPage page;
  // 2^32 - 1, the largest unsigned 32-bit value; passing through a signed 32-bit integer would
  // print it as -1.
  page.page_index = 4294967295;
  page.raster_width = 1000;
  page.raster_height = 800;
  page.dpi = 2400;
  page.backend.value = BackendIdentity::Vision{3};
  page.requested_languages = {"eng", "chi_sim"};

  Line line;
  line.text = "Hi \"you\"";
  line.quad = line_quad;
  line.direction = Direction::left_to_right;
  // 0.3f is the float nearest to 0.3. Widened to double it is 0.30000001192092896, which is the
  // text expected below.
  line.confidence = Confidence{0.3f, "vision_candidate_0_1"};
  line.tokens.push_back(Token{"Hi", box_quad(0.5, 1, 10, 20), BoxPrecision::word});
  line.tokens.push_back(Token{"\"you\"", line_quad, BoxPrecision::line});
  Block with_line;
  with_line.quad = line_quad;
  with_line.lines.push_back(std::move(line));
  page.blocks.push_back(std::move(with_line));

  page.blocks.push_back(Block{});  // a block without lines

  Block bare_line;  // a line without confidence or tokens
  bare_line.lines.emplace_back().text = "x";
  page.blocks.push_back(std::move(bare_line));

  page.warnings = {"a\tb"};
  page.outcome = PageOutcome::partial;

  // box_quad takes left, top, right, bottom, and the corners run from the top left by way of the
  // top right. Whole coordinates keep a .0 because they are doubles.
  const std::string q1 =
      R"([{"x":0.5,"y":1.0},{"x":100.25,"y":1.0},{"x":100.25,"y":20.0},{"x":0.5,"y":20.0}])";
  const std::string q2 =
      R"([{"x":0.5,"y":1.0},{"x":10.0,"y":1.0},{"x":10.0,"y":20.0},{"x":0.5,"y":20.0}])";
  // A quad that was not set is written as four corners at zero, not as null.
  const std::string q0 =
      R"([{"x":0.0,"y":0.0},{"x":0.0,"y":0.0},{"x":0.0,"y":0.0},{"x":0.0,"y":0.0}])";
  // Inside the raw literals \" and \t are two characters each, the JSON escapes for the real quote
  // and tab in the page. q1 stands three times: for the block, its line, and the token that was
  // given the line's quad.
  const std::string expected =
      R"({"page_index":4294967295,"raster_width":1000,"raster_height":800,"dpi":2400,)"
      R"("backend":{"name":"vision","revision":3},"requested_languages":["eng","chi_sim"],)"
      R"("blocks":[)"
      R"({"kind":"text","quad":)" + q1 + R"(,"lines":[)"
      R"({"text":"Hi \"you\"","quad":)" + q1 + R"(,"direction":"left_to_right",)"
      R"("confidence":{"raw":0.30000001192092896,"scale":"vision_candidate_0_1"},)"
      R"("tokens":[{"text":"Hi","quad":)" + q2 + R"(,"box_precision":"word"},)"
      R"({"text":"\"you\"","quad":)" + q1 + R"(,"box_precision":"line"}]}]},)"
      R"({"kind":"text","quad":)" + q0 + R"(,"lines":[]},)"
      R"({"kind":"text","quad":)" + q0 + R"(,"lines":[)"
      R"({"text":"x","quad":)" + q0 + R"(,"direction":"unknown","confidence":null,"tokens":[]}]}],)"
      R"("warnings":["a\tb"],"outcome":"partial"})";
  EXPECT_EQ(encoded(page), expected);
}

TEST(PageEncodingTest, WritesBackendIdentityTaggedByName) {
  struct Case {
    BackendIdentity backend;
    std::string_view json;
  };
  // An empty version is still written. 18446744073709551615 is 2^64 - 1, which a signed 64-bit
  // integer could not hold.
  const Case cases[] = {
      {{BackendIdentity::None{}}, R"({"name":"none"})"},
      {{BackendIdentity::Tesseract{""}}, R"({"name":"tesseract","version":""})"},
      {{BackendIdentity::Tesseract{"5.3.0"}}, R"({"name":"tesseract","version":"5.3.0"})"},
      {{BackendIdentity::Vision{3}}, R"({"name":"vision","revision":3})"},
      {{BackendIdentity::Vision{18446744073709551615u}},
       R"({"name":"vision","revision":18446744073709551615})"},
  };
  for (const Case& c : cases) {
    OcrPage page;
    page.backend = c.backend;
    // The key after the backend is part of the search, so an extra backend member or another order
    // makes it fail.
    EXPECT_NE(encoded(page).find(std::string(R"("backend":)") + std::string(c.json) +
                                 R"(,"requested_languages")"),
              std::string::npos)
        << c.json;
  }
}

TEST(PageEncodingTest, WritesEnumerationsAsTheirNames) {
  const std::pair<PageOutcome, std::string_view> outcomes[] = {
      {PageOutcome::complete, "complete"},
      {PageOutcome::partial, "partial"},
      {PageOutcome::no_text_detected, "no_text_detected"},
      {PageOutcome::missing_language_pack, "missing_language_pack"},
      {PageOutcome::unsupported_language, "unsupported_language"},
      {PageOutcome::resource_limit, "resource_limit"},
      {PageOutcome::cancelled, "cancelled"},
      {PageOutcome::invalid_input, "invalid_input"},
      {PageOutcome::initialization_failure, "initialization_failure"},
      {PageOutcome::engine_failure, "engine_failure"},
  };
  for (const auto& [outcome, name] : outcomes) {
    OcrPage page;
    page.outcome = outcome;
    const std::string json = encoded(page);
    // Matching up to the closing brace of the page proves that outcome is the last member.
    EXPECT_TRUE(json.ends_with(R"(,"outcome":")" + std::string(name) + "\"}")) << json;
  }

  const std::pair<Direction, std::string_view> directions[] = {
      {Direction::unknown, "unknown"},
      {Direction::left_to_right, "left_to_right"},
      {Direction::right_to_left, "right_to_left"},
      {Direction::top_to_bottom, "top_to_bottom"},
  };
  for (const auto& [direction, name] : directions) {
    OcrPage page;
    page.blocks.emplace_back().lines.emplace_back().direction = direction;
    EXPECT_NE(encoded(page).find(R"("direction":")" + std::string(name) + "\","),
              std::string::npos)
        << name;
  }

  EXPECT_EQ(box_precision_name(BoxPrecision::word), "word");
  EXPECT_EQ(box_precision_name(BoxPrecision::line), "line");
}

// JSON has no spelling for NaN or infinity, so null takes the number's place and the member stays.
// Minus zero is finite and keeps its sign.
TEST(PageEncodingTest, NonFiniteNumbersBecomeNull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  OcrPage page;
  Line line;
  line.quad = {{{nan, inf}, {-inf, 1}, {-0.0, 2}, {3, -nan}}};
  line.confidence = Confidence{nan, "s"};
  page.blocks.emplace_back().lines.push_back(std::move(line));

  const std::string json = encoded(page);
  EXPECT_NE(json.find(R"("quad":[{"x":null,"y":null},{"x":null,"y":1.0},)"
                      R"({"x":-0.0,"y":2.0},{"x":3.0,"y":null}],"direction")"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("confidence":{"raw":null,"scale":"s"})"), std::string::npos) << json;
}

TEST(PageEncodingTest, StopsAtFirstRefusedRunAndReturnsSinkError) {
  OcrPage page = testing::vision_page();
  // Enough blocks for more than three runs, so that there is more to offer after the refused
  // second run. With a shorter page the encoder might stop just because it had finished.
  for (int i = 0; i < 200; ++i) {
    page.blocks.push_back(testing::line_block("two words", 0.5f, {"two", "words"}));
  }
  const std::string whole = encoded(page);
  ASSERT_GT(whole.size(), 3 * json::JsonWriter::kRunBytes);

  // Runs count from 1: the first is accepted and kept, the second refused. The sink has then seen
  // two runs but holds one.
  testing::RecordingSink sink(/*refused_run=*/2);
  const auto result = encode_page(page, sink);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "sink refused");
  EXPECT_EQ(sink.runs_seen(), 2u);  // nothing offered after the refusal
  ASSERT_EQ(sink.runs().size(), 1u);
  EXPECT_TRUE(whole.starts_with(sink.text()));
}

}  // namespace
}  // namespace pellora::model
