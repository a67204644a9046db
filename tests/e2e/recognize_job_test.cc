// The recognize job through the built helper, with the real recognizer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/helper_process.h"

namespace pellora {
namespace {

using testing::HelperInvocation;
using testing::ProcessOutcome;
using testing::run_helper;

// The path goes between the JSON quotes as it is, so it must hold no quote, backslash or control
// character; one of those would break the request or change the path.
std::string recognize_request(const std::string& png_path) {
  // Page index 3 rather than 0 lets the sample test tell an index carried over from the request
  // apart from a default.
  return R"({"operation":"recognize","version":2,"png_path":")" + png_path +
         R"(","page_index":3,"requested_languages":["eng"],"languages":["en-US"],)"
         R"("recognition_level":"accurate","language_correction":true,"dpi":300})";
}

// Gives the outcome unchecked, so failing runs can use it too; each test asserts the exit status
// it needs.
ProcessOutcome recognize(const std::string& png_path) {
  HelperInvocation invocation;
  invocation.standard_input = recognize_request(png_path);
  return run_helper(invocation);
}

const std::string kSamplePage = std::string(PELLORA_SOURCE_DIR) + "/samples/page.png";

TEST(RecognizeJobTest, WritesThePageOfTheSampleAndNothingElse) {
  const ProcessOutcome outcome = recognize(kSamplePage);
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  // back() on an empty string is undefined, so the test has to stop here when nothing was written.
  ASSERT_FALSE(outcome.standard_output.empty());
  // The closing brace is the very last byte: not even a newline follows the page.
  EXPECT_EQ(outcome.standard_output.back(), '}');

  // parse() throws on anything before or after the one JSON value, so stray output fails the test
  // here.
  const auto page = nlohmann::json::parse(outcome.standard_output);
  EXPECT_EQ(page["page_index"], 3);
  EXPECT_EQ(page["raster_width"], 900);
  EXPECT_EQ(page["raster_height"], 290);
  EXPECT_EQ(page["backend"], nlohmann::json::parse(R"({"name":"vision","revision":3})"));
  EXPECT_EQ(page["outcome"], "complete");
  EXPECT_EQ(page["warnings"], nlohmann::json::array());
  const std::vector<std::string> expected_lines = {
      "The helper reads one page at a time.",
      "Every line comes back as a block with",
      "its words, and each word has a quad",
      "in raster pixels with a confidence.",
  };
  // Has to be an ASSERT: the loop indexes blocks by i, and reading past the end of a const JSON
  // array is undefined.
  ASSERT_EQ(page["blocks"].size(), expected_lines.size());
  // Below any valid y, so a first line whose top is at 0 still passes the strict comparison.
  double previous_top = -1;
  for (std::size_t i = 0; i < expected_lines.size(); ++i) {
    const auto& line = page["blocks"][i]["lines"][0];
    EXPECT_EQ(line["text"], expected_lines[i]);
    const double top = line["quad"][0]["y"];
    EXPECT_GT(top, previous_top) << "lines in reading order";
    previous_top = top;
    // Quad corners run top-left, top-right, bottom-right, bottom-left, so 0 against 3 compares
    // heights and 0 against 1 compares sides.
    for (const auto& token : line["tokens"]) {
      EXPECT_EQ(token["box_precision"], "word") << token["text"];
      const auto& quad = token["quad"];
      // Upright: top-left above bottom-left, left of top-right; inside the raster.
      EXPECT_LT(quad[0]["y"].get<double>(), quad[3]["y"].get<double>());
      EXPECT_LT(quad[0]["x"].get<double>(), quad[1]["x"].get<double>());
      for (const auto& point : quad) {
        EXPECT_GE(point["x"].get<double>(), 0);
        EXPECT_LE(point["x"].get<double>(), 900);
        EXPECT_GE(point["y"].get<double>(), 0);
        EXPECT_LE(point["y"].get<double>(), 290);
      }
    }
  }
}

TEST(RecognizeJobTest, GivesTheSameBytesForTheSameRequest) {
  const ProcessOutcome first = recognize(kSamplePage);
  const ProcessOutcome second = recognize(kSamplePage);
  // Without this, two runs that both failed with empty output would compare equal.
  ASSERT_EQ(first.exit_status, 0);
  EXPECT_EQ(first.standard_output, second.standard_output);
}

TEST(RecognizeJobTest, WritesABlankPageAsNoTextDetected) {
  const ProcessOutcome outcome =
      recognize(std::string(PELLORA_SOURCE_DIR) + "/tests/data/tesseract_blank.png");
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  const auto page = nlohmann::json::parse(outcome.standard_output);
  EXPECT_EQ(page["blocks"], nlohmann::json::array());
  EXPECT_EQ(page["outcome"], "no_text_detected");
}

TEST(RecognizeJobTest, WritesNothingButTheErrorLineWhenRecognitionFails) {
  const ProcessOutcome outcome = recognize("/nonexistent/page.png");
  EXPECT_EQ(outcome.exit_status, 1);
  // A failed run must leave standard output empty, so a caller never sees part of a page.
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(outcome.standard_error,
            "recognize Vision PNG '/nonexistent/page.png': read page: No such file or directory "
            "(os error 2)\n");
}

TEST(RecognizeJobTest, ReportsABrokenPipeInsteadOfDying) {
  HelperInvocation invocation;
  invocation.standard_input = recognize_request(kSamplePage);
  invocation.broken_standard_output = true;
  const ProcessOutcome outcome = run_helper(invocation);
  // Signal 0 means the process exited by itself; the default action of SIGPIPE would have killed
  // it before it could write the error line.
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_error, "write Vision page: Broken pipe (os error 32)\n");
}

}  // namespace
}  // namespace pellora
