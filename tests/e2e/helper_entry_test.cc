// The helper executable as a host sees it: command line shapes, request
// sources, standard streams and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/helper_process.h"
#include "support/temp_folder.h"

namespace pellora {
namespace {

using testing::HelperInvocation;
using testing::ProcessOutcome;
using testing::run_helper;

constexpr std::string_view kCapabilitiesRequest = R"({"operation":"capabilities","version":2})";
constexpr std::string_view kShapeError =
    "read OCR helper request: expected stdin JSON or --request-file <absolute path>\n";

// A request file in a fresh temporary folder, removed with the fixture.
class HelperEntryTest : public ::testing::Test {
 protected:
  std::string write_file(const std::string& name, std::string_view contents) {
    return temp_.write(name, contents);
  }

  // Compares the whole of standard error, so a second line or a missing final newline fails too.
  static void expect_failure(const ProcessOutcome& outcome, std::string_view line) {
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(outcome.standard_error, line);
  }

  testing::TempFolder temp_{"pellora-entry"};
  // Initialized from temp_, so it must stay declared after it.
  const std::string folder_ = temp_.path();
};

// A capabilities answer: exactly one compact document, no newline.
void expect_capabilities(const ProcessOutcome& outcome) {
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_error, "");
  // The list of languages itself is not compared, only what surrounds it. Together with the check
  // of the end, this rules out text before the document and a newline after it.
  EXPECT_TRUE(outcome.standard_output.starts_with(R"({"version":2,"revision":3,"languages":[)"))
      << outcome.standard_output;
  EXPECT_TRUE(outcome.standard_output.ends_with("]}")) << outcome.standard_output;
}

TEST_F(HelperEntryTest, AnswersCapabilitiesFromStandardInput) {
  HelperInvocation invocation;
  invocation.standard_input = std::string(kCapabilitiesRequest);
  expect_capabilities(run_helper(invocation));
}

TEST_F(HelperEntryTest, ReadsTheRequestFileAndIgnoresStandardInput) {
  HelperInvocation invocation;
  invocation.arguments = {"--request-file", write_file("request.json", kCapabilitiesRequest)};
  // Would end in a parse error if the helper read it in place of the file.
  invocation.standard_input = "this is not JSON";
  expect_capabilities(run_helper(invocation));
}

TEST_F(HelperEntryTest, RefusesEveryOtherCommandLineShape) {
  // The option and its path must be exactly two arguments, in that order and in that case. The
  // paths need not exist: the shape is refused before a file is opened, or the error would name
  // the file.
  const std::vector<std::vector<std::string>> shapes = {
      {"--request-file=/tmp/request.json"},
      {"--request-file"},
      {"/tmp/request.json", "--request-file"},
      {"--request-file", "/tmp/request.json", "extra"},
      {"--Request-File", "/tmp/request.json"},
      {"-", "/tmp/request.json"},
  };
  for (const auto& arguments : shapes) {
    HelperInvocation invocation;
    invocation.arguments = arguments;
    expect_failure(run_helper(invocation), kShapeError);
  }
}

TEST_F(HelperEntryTest, RequiresAnAbsoluteRequestPath) {
  // The empty path has the right shape, so it gets the path error and not the shape error. A
  // leading ~ is not expanded by the helper and counts as relative.
  for (const std::string path : {"", "request.json", "./request.json", "~/request.json"}) {
    HelperInvocation invocation;
    invocation.arguments = {"--request-file", path};
    expect_failure(run_helper(invocation), "read OCR helper request: path must be absolute\n");
  }
}

TEST_F(HelperEntryTest, ReportsAMissingRequestFileWithItsPath) {
  HelperInvocation invocation;
  invocation.arguments = {"--request-file", folder_ + "/missing.json"};
  expect_failure(run_helper(invocation), "read OCR helper request '" + folder_ +
                                             "/missing.json': No such file or directory (os "
                                             "error 2)\n");
}

TEST_F(HelperEntryTest, ShowsAPathThatIsNotUtf8WithReplacementCharacters) {
  HelperInvocation invocation;
  // 0xFF can start no sequence, and E2 82 is a three-byte sequence cut short by the n, so the two
  // steps give two replacements for three bytes. The n also ends the hex escape; a letter from a
  // to f there would be taken into it.
  invocation.arguments = {"--request-file", folder_ + "/bad\xff\xe2\x82name"};
  expect_failure(run_helper(invocation), "read OCR helper request '" + folder_ +
                                             "/bad\xEF\xBF\xBD\xEF\xBF\xBDname': No such file "
                                             "or directory (os error 2)\n");
}

TEST_F(HelperEntryTest, ReportsARequestFileThatIsADirectoryWhileReading) {
  HelperInvocation invocation;
  // Linux lets a directory be opened for reading and fails only the read, with EISDIR. That is why
  // this message carries no path, unlike the one for a missing file.
  invocation.arguments = {"--request-file", folder_};
  expect_failure(run_helper(invocation), "read OCR helper request: Is a directory (os error 21)\n");
}

TEST_F(HelperEntryTest, ReportsAMalformedRequestOnOneLine) {
  HelperInvocation invocation;
  // Well-formed JSON with a known operation: only the version differs from kCapabilitiesRequest.
  invocation.standard_input = R"({"operation":"capabilities","version":3})";
  expect_failure(run_helper(invocation),
                 "parse OCR helper request: unsupported protocol version\n");
}

TEST_F(HelperEntryTest, RefusesAnOversizedRequestWithoutReadingItAll) {
  HelperInvocation invocation;
  // 20 MiB of spaces, which JSON allows before a value: without a size limit the request would
  // fail later, as a parse error, so this message shows that the limit was met while reading.
  invocation.standard_input = std::string(20 * 1024 * 1024, ' ');
  expect_failure(run_helper(invocation), "read OCR helper request: resource limit\n");
}

TEST_F(HelperEntryTest, TreatsAClosedStandardInputAsAnEmptyRequest) {
  HelperInvocation invocation;
  // A closed descriptor must not surface as a read error: the failure comes from parsing. Only the
  // start of the line is compared, which leaves the parser's own wording open.
  invocation.standard_input = std::nullopt;
  const ProcessOutcome outcome = run_helper(invocation);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_TRUE(outcome.standard_error.starts_with("parse OCR helper request: "))
      << outcome.standard_error;
}

TEST_F(HelperEntryTest, SurvivesClosedStandardOutputAndError) {
  HelperInvocation invocation;
  invocation.standard_input = std::string(kCapabilitiesRequest);
  // With both streams closed, the exit status and the signal are all that is left to check.
  invocation.close_standard_output = true;
  invocation.close_standard_error = true;
  const ProcessOutcome outcome = run_helper(invocation);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.signal, 0);
}

TEST_F(HelperEntryTest, ReportsABrokenPipeInsteadOfDying) {
  HelperInvocation invocation;
  invocation.standard_input = std::string(kCapabilitiesRequest);
  invocation.broken_standard_output = true;
  const ProcessOutcome outcome = run_helper(invocation);
  // SIGPIPE kills a process by default. No signal here means that the write returned EPIPE, error
  // 32, and the helper lived to report it.
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_error, "write Vision capabilities: Broken pipe (os error 32)\n");
}

}  // namespace
}  // namespace pellora
