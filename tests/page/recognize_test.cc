/*
 * Runs recognize() on real PNG files in a temporary folder while a scripted engine stands in for
 * the platform's text recognizer. A test sets what the engine will answer, sends a request through
 * run or run_page, then checks the returned page or error and what the engine recorded. The tests
 * follow the order of the work: settings, file and raster loading, language notice, recognition,
 * then conversion of observations into blocks. They also separate problems that end in an error
 * from those that still yield a page carrying warnings and an outcome.
 */
#include "page/recognize.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>

#include "model/vision_language.h"
#include "platform/autorelease_pool.h"
#include "support/platform_leak_check.h"
#include "support/png_builder.h"
#include "support/scripted_engine.h"
#include "support/temp_folder.h"

namespace pellora::vision {
namespace {

using apple::CGPoint;
using apple::NSRange;
using apple::RangeBox;
using model::PageOutcome;
using protocol::HelperRequest;
using testing::ScriptedCandidate;
using testing::ScriptedObservation;

// Round sizes keep expected pixels easy to work out: a normalized x of 0.1 becomes 100, and a
// normalized y of 0.75, counted from the bottom, becomes (1 - 0.75) * 800 = 200 from the top.
constexpr std::uint32_t kWidth = 1000;
constexpr std::uint32_t kHeight = 800;

// Normalized corners (y up) of an upright box from (left, top) to (right, bottom).
std::array<CGPoint, 4> box(double left, double top, double right, double bottom) {
  // Corners run top left, top right, bottom right, bottom left. Nothing is checked here, so tests
  // can also build boxes that are out of range, collapsed to a point or NaN.
  return {CGPoint{left, top}, CGPoint{right, top}, CGPoint{right, bottom}, CGPoint{left, bottom}};
}

// Word boxes that always succeed with the given corners.
apple::VNRecognizedText::BoxForRange boxes_at(std::array<CGPoint, 4> corners) {
  // The corners are captured by value because the engine calls the function long after this one
  // has returned. The range is ignored, so all words of a line get the same box.
  return [corners](NSRange) { return RangeBox{corners, std::nullopt}; };
}

ScriptedObservation line_of(std::string text, float confidence = 0.5f) {
  // Lines built here share one position on the page, so only their text and confidence tell them
  // apart.
  return {box(0.1, 0.9, 0.5, 0.8), {{std::move(text), confidence, boxes_at(box(0.1, 0.9, 0.2, 0.8))}}};
}

class RecognizeTest : public testing::PlatformLeakCheck {
 protected:
  // The base class is set up first, then a plain white page is written, so a test that writes no
  // file of its own still has a decodable PNG without text.
  void SetUp() override {
    PlatformLeakCheck::SetUp();
    write_png(testing::PngBuilder(kWidth, kHeight, 8, testing::PngColor::grey).solid({255}).build());
  }

  void write_png(const std::string& bytes) { temp_.write("page.png", bytes); }

  // The baseline that tests alter one setting at a time. The two language lists are parallel:
  // entry i of languages must be the tag mapped to entry i of requested_languages, as with eng and
  // en-US.
  HelperRequest::Recognize valid_request() const {
    HelperRequest::Recognize request;
    request.version = 2;
    request.png_path = png_path_;
    request.page_index = 7;
    request.requested_languages = {"eng", "jpn"};
    request.languages = {"en-US", "ja-JP"};
    request.recognition_level = "accurate";
    request.language_correction = true;
    request.dpi = 300;
    return request;
  }

  std::expected<model::OcrPage, std::string> run(HelperRequest::Recognize request) {
    // The pool is declared first so that it is destroyed last, after the text request made under
    // it has been released.
    apple::AutoreleasePool pool;
    auto text_request = apple::VNRecognizeTextRequest::new_();
    return recognize(*text_request, HelperRequest{std::move(request)});
  }

  // For tests that expect a page. It uses EXPECT because the ASSERT macros need a function
  // returning void; after a failure the caller gets an empty page and goes on. The error is read
  // only when the check fails, as the streamed message is not evaluated otherwise.
  model::OcrPage run_page(HelperRequest::Recognize request) {
    auto page = run(std::move(request));
    EXPECT_TRUE(page) << page.error();
    return page ? std::move(*page) : model::OcrPage{};
  }

  // Holds only for requests that use png_path_; tests with another path spell out the whole
  // message.
  std::string prefixed(std::string_view message) const {
    return "recognize Vision PNG '" + png_path_ + "': " + std::string(message);
  }

  // Order matters below: members are initialized as declared, folder_ reads temp_, and png_path_
  // reads folder_.
  testing::ScopedEngine engine_;
  testing::TempFolder temp_{"pellora-recognize"};
  const std::string folder_ = temp_.path();
  const std::string png_path_ = folder_ + "/page.png";
};

TEST_F(RecognizeTest, RefusesRequestsItDoesNotHonourBeforeOpeningAnything) {
  using Mutation = std::function<void(HelperRequest::Recognize&)>;
  // Each entry spoils one aspect of the valid request, and all must give the same message.
  // Swapping the tags keeps both lists valid on their own but pairs eng with ja-JP, so the check
  // has to go pair by pair.
  const std::vector<std::pair<std::string, Mutation>> mutations = {
      {"relative path", [](auto& r) { r.png_path = "page.png"; }},
      {"empty path", [](auto& r) { r.png_path = ""; }},
      {"fast", [](auto& r) { r.recognition_level = "fast"; }},
      {"Accurate", [](auto& r) { r.recognition_level = "Accurate"; }},
      {"no correction", [](auto& r) { r.language_correction = false; }},
      {"dpi 0", [](auto& r) { r.dpi = 0; }},
      {"dpi 2401", [](auto& r) { r.dpi = 2401; }},
      {"no languages", [](auto& r) { r.requested_languages.clear(); r.languages.clear(); }},
      {"15 languages", [](auto& r) {
         // Both lists grow together and each pair is a valid mapping, so the count of 15 is the
         // only thing wrong.
         r.requested_languages.assign(15, "eng");
         r.languages.assign(15, "en-US");
       }},
      {"lengths differ", [](auto& r) { r.languages.pop_back(); }},
      {"order swapped", [](auto& r) { std::swap(r.languages[0], r.languages[1]); }},
      {"unmapped code", [](auto& r) { r.requested_languages[0] = "deu"; r.languages[0] = "de-DE"; }},
      {"other tag", [](auto& r) { r.languages[0] = "en-GB"; }},
  };
  for (const auto& [name, mutate] : mutations) {
    HelperRequest::Recognize request = valid_request();
    mutate(request);
    // Copied before the request is moved away, since the message names the path as given, even
    // when it is empty or relative.
    const std::string path = request.png_path;
    auto page = run(std::move(request));
    ASSERT_FALSE(page) << name;
    EXPECT_EQ(page.error(), "recognize Vision PNG '" + path +
                                "': invalid path, recognition settings or language mapping")
        << name;
  }
  EXPECT_EQ(engine_->perform_calls, 0);
}

TEST_F(RecognizeTest, AcceptsTheEdgesOfTheSettings) {
  HelperRequest::Recognize request = valid_request();
  // 1 and 2400 are the last accepted values, next to the refused 0 and 2401. run takes its
  // argument by value, so the same request can be changed and sent again.
  request.dpi = 1;
  EXPECT_TRUE(run(request));
  request.dpi = 2400;
  request.requested_languages.clear();
  request.languages.clear();
  for (const auto& mapping : model::language_mappings()) {
    request.requested_languages.emplace_back(mapping.host_code);
    request.languages.emplace_back(mapping.vision_tag);
  }
  // Using the whole mapping table reaches the largest accepted count, one below the refused 15. If
  // the table changes size, this check points to the limit that has to change with it.
  ASSERT_EQ(request.requested_languages.size(), 14u);
  EXPECT_TRUE(run(request));
  EXPECT_EQ(engine_->performed_languages, request.languages);
}

TEST_F(RecognizeTest, GuardsAgainstACapabilitiesRequest) {
  apple::AutoreleasePool pool;
  auto text_request = apple::VNRecognizeTextRequest::new_();
  auto page = recognize(*text_request, HelperRequest{HelperRequest::Capabilities{2}});
  ASSERT_FALSE(page);
  // This message has no PNG path, unlike the others.
  EXPECT_EQ(page.error(), "recognize Vision page: expected recognition request");
}

TEST_F(RecognizeTest, ReportsAMissingPage) {
  HelperRequest::Recognize request = valid_request();
  request.png_path = folder_ + "/missing.png";
  auto page = run(request);
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "recognize Vision PNG '" + request.png_path +
                              "': read page: No such file or directory (os error 2)");
}

TEST_F(RecognizeTest, ReturnsTheEarlyPageOfARasterOverThePixelLimit) {
  // 5000 by 5001 is 25,005,000 pixels. At one bit each, a row takes 625 bytes, so the test data
  // stays small. The refusal is a page rather than an error, and it still reports the raster size.
  write_png(testing::PngBuilder(5000, 5001, 1, testing::PngColor::grey).solid({1}).build());
  const model::OcrPage page = run_page(valid_request());
  EXPECT_EQ(page.outcome, PageOutcome::resource_limit);
  EXPECT_EQ(page.raster_width, 5000u);
  EXPECT_EQ(page.raster_height, 5001u);
  EXPECT_EQ(page.warnings, std::vector<std::string>{prefixed("raster exceeds pixel limit")});
  EXPECT_TRUE(page.blocks.empty());
  EXPECT_EQ(engine_->perform_calls, 0);
}

// The raster loading's stage texts reach the host with the page named in
// front: an error, and the warning of a page cut short by a limit.
TEST_F(RecognizeTest, NamesThePageInTheRasterLoadingsTexts) {
  write_png("not a PNG at all");
  auto failed = run(valid_request());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with(prefixed("read PNG header: "))) << failed.error();

  HelperRequest::Recognize endless = valid_request();
  // The device never ends, so only the size limit can stop the read. Its zeros are no PNG header
  // either, yet the limit is what gets reported, as a page with a warning rather than as an error.
  endless.png_path = "/dev/zero";
  const model::OcrPage page = run_page(endless);
  EXPECT_EQ(page.outcome, PageOutcome::resource_limit);
  EXPECT_EQ(page.warnings, std::vector<std::string>{
                               "recognize Vision PNG '/dev/zero': encoded PNG exceeds limit"});
  EXPECT_EQ(engine_->perform_calls, 0);
}

// The recognizer hears of the languages once the page is known to be
// decodable, ahead of its pixels, so that it can prepare them meanwhile;
// never for a page refused before then.
TEST_F(RecognizeTest, TellsTheRecognizerTheLanguagesBeforeThePageOnlyForADecodablePage) {
  run_page(valid_request());
  // The engine records one language list per notice, and for each the number of recognition runs
  // before it; the 0 below shows that the notice came first.
  EXPECT_EQ(engine_->expected_languages,
            (std::vector<std::vector<std::string>>{{"en-US", "ja-JP"}}));
  EXPECT_EQ(engine_->performs_before_expected, std::vector<int>{0});
  EXPECT_EQ(engine_->perform_calls, 1);

  const std::string refused[] = {"not a PNG at all",
                                 testing::PngBuilder(5000, 5001, 1, testing::PngColor::grey)
                                     .solid({1})
                                     .build()};
  for (const std::string& bytes : refused) {
    write_png(bytes);
    (void)run(valid_request());
  }
  HelperRequest::Recognize missing = valid_request();
  missing.png_path = folder_ + "/missing.png";
  (void)run(missing);
  // The counts run on from the first page, so values still at 1 mean that none of the three
  // refused pages caused a notice or a recognition run.
  EXPECT_EQ(engine_->expected_languages.size(), 1u);
  EXPECT_EQ(engine_->perform_calls, 1);
}

TEST_F(RecognizeTest, BuildsTheSkeletonForAPageWithoutText) {
  const model::OcrPage page = run_page(valid_request());
  EXPECT_EQ(page.page_index, 7u);
  EXPECT_EQ(page.dpi, 300u);
  EXPECT_EQ(page.raster_width, kWidth);
  EXPECT_EQ(page.raster_height, kHeight);
  // The backend is a variant and get_if gives null for another alternative, so the ASSERT must
  // come before the revision is read.
  const auto* backend = std::get_if<model::BackendIdentity::Vision>(&page.backend.value);
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->revision, 3u);
  EXPECT_EQ(page.requested_languages, (std::vector<std::string>{"eng", "jpn"}));
  EXPECT_TRUE(page.blocks.empty());
  EXPECT_TRUE(page.warnings.empty());
  // An empty page without warnings counts as having no text; with dropped lines the same empty
  // block list would be an engine failure.
  EXPECT_EQ(page.outcome, PageOutcome::no_text_detected);
  // The recognizer ran over the page in the request's own tags.
  EXPECT_EQ(engine_->performed_languages, (std::vector<std::string>{"en-US", "ja-JP"}));
  EXPECT_EQ(engine_->performed_width, kWidth);
  EXPECT_EQ(engine_->performed_height, kHeight);
}

TEST_F(RecognizeTest, TellsTheRecognizerTheResolutionThePngStates) {
  // Without a pHYs chunk (the page of SetUp) the recognizer is told nothing.
  run_page(valid_request());
  // The request says 300 dpi, yet that value is not passed on in place of the absent chunk.
  EXPECT_FALSE(engine_->performed_properties.dpi_width || engine_->performed_properties.dpi_height);

  // 2835 and 11811 pixels a metre: 72.009 and 299.9994 per inch.
  write_png(testing::PngBuilder(kWidth, kHeight, 8, testing::PngColor::grey)
                .solid({255})
                .chunk("pHYs", testing::png_phys_data(2835, 11811))
                .build());
  run_page(valid_request());
  // Checked before the optionals are dereferenced. The two axes differ on purpose, so a mix-up of
  // width and height would show.
  ASSERT_TRUE(engine_->performed_properties.dpi_width && engine_->performed_properties.dpi_height);
  EXPECT_NEAR(*engine_->performed_properties.dpi_width, 72.009, 1e-3);
  EXPECT_NEAR(*engine_->performed_properties.dpi_height, 299.9994, 1e-3);
}

TEST_F(RecognizeTest, TurnsAnObservationIntoABlockWithOneLineAndItsWords) {
  std::vector<NSRange> asked;
  ScriptedObservation observation;
  observation.corners = box(0.1, 0.75, 0.6, 0.7);
  observation.candidates.push_back(
      {"  Hello world ", 0.3f, [&asked](NSRange range) {
         asked.push_back(range);
         // The two leading spaces put "Hello" at location 2. It is five long and followed by one
         // space, so "world" starts at 2 + 5 + 1 = 8 and takes the other box.
         const double left = range.location == 2 ? 0.1 : 0.35;
         return RangeBox{box(left, 0.75, left + 0.2, 0.7), std::nullopt};
       }});
  // More confident than the first, but it must not be used: the line comes from the first
  // candidate, whatever the confidences are.
  observation.candidates.push_back({"second candidate", 0.9f, {}});
  engine_->observations = {observation};

  const model::OcrPage page = run_page(valid_request());
  ASSERT_EQ(page.blocks.size(), 1u);
  const model::Block& block = page.blocks[0];
  ASSERT_EQ(block.lines.size(), 1u);
  const model::Line& line = block.lines[0];
  EXPECT_EQ(line.text, "  Hello world ");
  // Pixels with y counted down from the top: x is 0.1 * 1000 = 100 and 0.6 * 1000 = 600, y is (1 -
  // 0.75) * 800 = 200 and (1 - 0.7) * 800 = 240.
  const model::Quad line_quad = {{{100, 200}, {600, 200}, {600, 240}, {100, 240}}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(line.quad[i].x, line_quad[i].x);
    EXPECT_DOUBLE_EQ(line.quad[i].y, line_quad[i].y);
    EXPECT_EQ(block.quad[i].x, line.quad[i].x);
    EXPECT_EQ(block.quad[i].y, line.quad[i].y);
  }
  EXPECT_EQ(line.direction, model::Direction::unknown);
  ASSERT_TRUE(line.confidence);
  // The float is widened, not rounded to the double 0.3, which is a different number; hence the
  // cast and the exact comparison.
  EXPECT_EQ(line.confidence->raw, static_cast<double>(0.3f));
  EXPECT_EQ(line.confidence->scale, "vision_candidate_0_1");
  ASSERT_EQ(line.tokens.size(), 2u);
  EXPECT_EQ(line.tokens[0].text, "Hello");
  EXPECT_EQ(line.tokens[1].text, "world");
  // The first word spans 0.1 to 0.3 of the width and the second starts at 0.35, giving 300 and
  // 350.
  EXPECT_DOUBLE_EQ(line.tokens[0].quad[1].x, 300);
  EXPECT_DOUBLE_EQ(line.tokens[1].quad[0].x, 350);
  for (const model::Token& token : line.tokens) {
    EXPECT_EQ(token.box_precision, model::BoxPrecision::word);
  }
  // One question per word, in text order. The ranges leave out the spaces but count from the start
  // of the untrimmed text, which the line keeps as it is.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].location, 2u);
  EXPECT_EQ(asked[0].length, 5u);
  EXPECT_EQ(asked[1].location, 8u);
  EXPECT_EQ(asked[1].length, 5u);
  EXPECT_TRUE(page.warnings.empty());
  EXPECT_EQ(page.outcome, PageOutcome::complete);
}

// A word whose box is missing, failed, out of range or collapsed is kept. It takes the quad of its
// line, and the line precision tells the reader so. The page stays complete and without warnings,
// even where the engine gave an error text.
TEST_F(RecognizeTest, GivesAWordWithoutAUsableBoxItsLineQuad) {
  const std::vector<apple::VNRecognizedText::BoxForRange> answers = {
      [](NSRange) { return RangeBox{std::nullopt, "no box"}; },
      [](NSRange) { return RangeBox{std::nullopt, std::nullopt}; },
      [](NSRange) { return RangeBox{box(2, 2, 3, 3), std::nullopt}; },  // invalid corners
      [](NSRange) { return RangeBox{box(0.5, 0.5, 0.5, 0.5), std::nullopt}; },  // degenerate
  };
  for (const auto& answer : answers) {
    engine_->observations = {{box(0.1, 0.9, 0.5, 0.8), {{"word", 0.5f, answer}}}};
    const model::OcrPage page = run_page(valid_request());
    ASSERT_EQ(page.blocks.size(), 1u);
    const model::Line& line = page.blocks[0].lines[0];
    ASSERT_EQ(line.tokens.size(), 1u);
    EXPECT_EQ(line.tokens[0].box_precision, model::BoxPrecision::line);
    EXPECT_EQ(line.tokens[0].quad[2].x, line.quad[2].x);
    EXPECT_EQ(line.tokens[0].quad[2].y, line.quad[2].y);
    EXPECT_TRUE(page.warnings.empty());
    EXPECT_EQ(page.outcome, PageOutcome::complete);
  }
}

TEST_F(RecognizeTest, SkipsObservationsWithoutTextSilently) {
  // Having no candidate is treated like blank text, and blank covers white space beyond ASCII.
  // None of these leaves a warning, so the page counts as empty rather than failed.
  engine_->observations = {
      {box(0.1, 0.9, 0.5, 0.8), {}},
      {box(0.1, 0.9, 0.5, 0.8), {{"   ", 0.5f, {}}}},
      {box(0.1, 0.9, 0.5, 0.8), {{"", 0.5f, {}}}},
      {box(0.1, 0.9, 0.5, 0.8), {{"\t\xE3\x80\x80\xC2\xA0", 0.5f, {}}}},
      // Blank text is skipped before its corners are looked at.
      {box(NAN, 0.9, 0.5, 0.8), {{" ", 0.5f, {}}}},
  };
  const model::OcrPage page = run_page(valid_request());
  EXPECT_TRUE(page.blocks.empty());
  EXPECT_TRUE(page.warnings.empty());
  EXPECT_EQ(page.outcome, PageOutcome::no_text_detected);
}

TEST_F(RecognizeTest, DropsLinesWhoseGeometryFailsWithAWarningEach) {
  const ScriptedObservation good = line_of("good");
  // Three kinds of failure with three texts. A left edge of -0.2 is refused as a corner, while
  // -0.05 passes that check; its box ends at x = 0, though, so nothing of it lies inside the
  // image. The last box is a single point.
  const ScriptedObservation invalid = {box(-0.2, 0.9, 0.5, 0.8), {{"bad", 0.5f, {}}}};
  const ScriptedObservation outside = {box(-0.05, 0.9, 0.0, 0.8), {{"bad", 0.5f, {}}}};
  const ScriptedObservation degenerate = {box(0.3, 0.3, 0.3, 0.3), {{"bad", 0.5f, {}}}};

  engine_->observations = {good, invalid, outside, degenerate, good};
  model::OcrPage page = run_page(valid_request());
  EXPECT_EQ(page.blocks.size(), 2u);
  EXPECT_EQ(page.warnings,
            (std::vector<std::string>{
                prefixed("convert Vision geometry: invalid normalized corner"),
                prefixed("convert Vision geometry: observation outside image"),
                prefixed("convert Vision geometry: observation outside image or degenerate")}));
  // Dropped lines next to surviving ones make the page partial. When no line survives, as below,
  // it is an engine failure, but still a page and not an error.
  EXPECT_EQ(page.outcome, PageOutcome::partial);

  engine_->observations = {invalid, outside};
  page = run_page(valid_request());
  EXPECT_TRUE(page.blocks.empty());
  EXPECT_EQ(page.warnings.size(), 2u);
  EXPECT_EQ(page.outcome, PageOutcome::engine_failure);
}

// Unlike bad geometry, which costs one line, a confidence outside 0 to 1 turns the whole run into
// an error, even though the first line was good.
TEST_F(RecognizeTest, AbandonsThePageOnAnInvalidConfidence) {
  struct Case {
    float confidence;
    bool valid;
  };
  const Case cases[] = {
      {0.0f, true},
      {1.0f, true},
      {std::nextafter(1.0f, 2.0f), false},
      {-0.0001f, false},
      {std::numeric_limits<float>::quiet_NaN(), false},
      {std::numeric_limits<float>::infinity(), false},
  };
  for (const Case& c : cases) {
    engine_->observations = {line_of("first"), line_of("second", c.confidence)};
    auto page = run(valid_request());
    ASSERT_EQ(static_cast<bool>(page), c.valid) << c.confidence;
    if (!c.valid) {
      EXPECT_EQ(page.error(), prefixed("text candidate returned invalid confidence"));
    }
  }
}

TEST_F(RecognizeTest, ReportsAFailedRun) {
  // Without a description from the engine, a fixed phrase takes its place, so the message never
  // ends at the colon.
  struct Case {
    std::optional<std::string> description;
    std::string message;
  };
  const Case cases[] = {
      {"language data for ja-JP (jpn) is not installed",
       "perform accurate text request: language data for ja-JP (jpn) is not installed"},
      {std::nullopt, "perform accurate text request: the recognizer gave no reason"},
  };
  for (const Case& c : cases) {
    engine_->perform_fails = true;
    engine_->perform_error = c.description;
    auto page = run(valid_request());
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), prefixed(c.message));
  }
}

TEST_F(RecognizeTest, ReportsAMissingResultsArray) {
  // Differs from an empty array, which gives a normal page without text.
  engine_->no_results_array = true;
  auto page = run(valid_request());
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), prefixed("text request returned no results array"));
}

// Lines of the given sizes (bytes of one word each) on one page.
std::vector<ScriptedObservation> lines_of_bytes(std::vector<std::size_t> sizes) {
  std::vector<ScriptedObservation> lines;
  // One unbroken word per line keeps the word count tiny, so only the byte limits come into play.
  for (std::size_t size : sizes) lines.push_back(line_of(std::string(size, 'x')));
  return lines;
}

TEST_F(RecognizeTest, AcceptsTextUpToItsLimits) {
  struct Case {
    std::string name;
    std::vector<ScriptedObservation> observations;
    std::size_t blocks;
  };
  std::vector<ScriptedObservation> words_at_limit;
  for (int i = 0; i < 10; ++i) {
    std::string text;
    // 10,000 times two bytes is 20,000 bytes a line, below the line limit, and ten lines make
    // 200,000 bytes, far below 4 MiB. The 100,000 words are thus the only limit reached.
    for (int w = 0; w < 10'000; ++w) text += "w ";
    words_at_limit.push_back(line_of(text));
  }
  const Case cases[] = {
      {"line at 65,536 bytes", lines_of_bytes({kLineTextLimitBytes}), 1},
      {"page at 4 MiB", lines_of_bytes(std::vector<std::size_t>(64, kLineTextLimitBytes)), 64},
      {"100,000 words", words_at_limit, 10},
  };
  for (const Case& c : cases) {
    engine_->observations = c.observations;
    const model::OcrPage page = run_page(valid_request());
    EXPECT_EQ(page.blocks.size(), c.blocks) << c.name;
    EXPECT_EQ(page.outcome, PageOutcome::complete) << c.name;
  }
}

TEST_F(RecognizeTest, GivesUpThePageWhenTextExceedsALimit) {
  // Placed first in each case to show that a warning gathered before the limit is hit survives,
  // although the blocks do not.
  const ScriptedObservation bad_geometry = {box(-0.2, 0.9, 0.5, 0.8), {{"bad", 0.5f, {}}}};
  std::vector<ScriptedObservation> words_over_limit = {bad_geometry};
  for (int i = 0; i < 10; ++i) {
    std::string text;
    for (int w = 0; w < 10'000; ++w) text += "w ";
    words_over_limit.push_back(line_of(text));
  }
  words_over_limit.push_back(line_of("one-more"));
  // Its NaN confidence would turn the run into an error if it were read, so getting a page back
  // proves that the work stops at the line before.
  words_over_limit.push_back(line_of("never-visited", NAN));

  std::vector<ScriptedObservation> page_over_limit = {bad_geometry};
  // These lines fill the page limit exactly, so the single byte added after them goes over it.
  for (int i = 0; i < 64; ++i) page_over_limit.push_back(line_of(std::string(kLineTextLimitBytes, 'x')));
  page_over_limit.push_back(line_of("x"));

  const std::vector<std::pair<std::string, std::vector<ScriptedObservation>>> cases = {
      {"line over 65,536 bytes", {bad_geometry, line_of("ok"), line_of(std::string(kLineTextLimitBytes + 1, 'x'))}},
      {"page over 4 MiB", page_over_limit},
      {"over 100,000 words", words_over_limit},
  };
  for (const auto& [name, observations] : cases) {
    engine_->observations = observations;
    const model::OcrPage page = run_page(valid_request());
    // Lines accepted earlier, such as "ok", are dropped too: the page is given up whole, not cut
    // at the limit.
    EXPECT_TRUE(page.blocks.empty()) << name;
    EXPECT_EQ(page.outcome, PageOutcome::resource_limit) << name;
    EXPECT_EQ(page.warnings,
              (std::vector<std::string>{
                  prefixed("convert Vision geometry: invalid normalized corner"),
                  prefixed("recognized text exceeds limit")}))
        << name;
    EXPECT_EQ(page.raster_width, kWidth) << name;
  }
}

}  // namespace
}  // namespace pellora::vision
