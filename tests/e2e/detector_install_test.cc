// The helper finds its text detector beside its own executable, and a
// detector file that is missing or not what it should be fails every page
// that looks for lines with the detector with one line naming the file: a
// misinstalled helper never reads a page worse in silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/helper_process.h"
#include "support/temp_folder.h"

namespace pellora {
namespace {

namespace fs = std::filesystem;
using testing::HelperInvocation;
using testing::ProcessOutcome;
using testing::run_helper;
using testing::TempFolder;

const fs::path kBuiltDetector = PELLORA_DETECTOR_BUILD_DIR;
const std::string kSamplePage = std::string(PELLORA_SOURCE_DIR) + "/samples/page.png";
// A page the detector looks at: one whose text size cannot be measured.
const std::string kDetectorPage = std::string(PELLORA_SOURCE_DIR) + "/tests/data/tesseract_blank.png";

std::string recognize_request(const std::string& page = kSamplePage) {
  return R"({"operation":"recognize","version":2,"png_path":")" + page +
         R"(","page_index":0,"requested_languages":["eng"],"languages":["en-US"],)"
         R"("recognition_level":"accurate","language_correction":true,"dpi":300})";
}

// An install of the helper under prefix: PREFIX/bin/pellora_ocr_helper and
// PREFIX/lib/pellora_ocr with the built detector's files.
fs::path install_into(const fs::path& prefix) {
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "lib/pellora_ocr");
  fs::copy_file(PELLORA_HELPER_PATH, prefix / "bin/pellora_ocr_helper");
  for (const char* name : {"libonnxruntime.so.1", "text_detector.onnx"}) {
    fs::copy_file(kBuiltDetector / name, prefix / "lib/pellora_ocr" / name);
  }
  return prefix / "bin/pellora_ocr_helper";
}

ProcessOutcome recognize_with(const fs::path& helper, const std::string& page = kSamplePage) {
  HelperInvocation invocation;
  invocation.program = helper.string();
  invocation.standard_input = recognize_request(page);
  return run_helper(invocation);
}

TEST(DetectorInstallTest, AnInstalledHelperReadsAsTheBuiltOneFromAMovedPrefix) {
  const TempFolder folder("pellora-install");
  install_into(fs::path(folder.path()) / "first");
  // The whole prefix moved: the helper still finds its files.
  fs::rename(fs::path(folder.path()) / "first", fs::path(folder.path()) / "moved");
  const ProcessOutcome installed = recognize_with(fs::path(folder.path()) / "moved/bin/pellora_ocr_helper");
  const ProcessOutcome built = recognize_with(PELLORA_HELPER_PATH);
  ASSERT_EQ(installed.exit_status, 0) << installed.standard_error;
  EXPECT_EQ(installed.standard_error, "");
  EXPECT_EQ(installed.standard_output, built.standard_output);
}

TEST(DetectorInstallTest, ABrokenDetectorFileFailsThePageNamingTheFile) {
  struct Case {
    const char* what;
    const char* file;  // in lib/pellora_ocr
    // Replaces the file; empty: removes it.
    std::string (*contents)();
    const char* says;
  };
  const auto half_model = [] {
    std::string bytes(fs::file_size(kBuiltDetector / "text_detector.onnx") / 2, '\0');
    std::FILE* file = std::fopen((kBuiltDetector / "text_detector.onnx").c_str(), "rb");
    const std::size_t read = file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    if (file) std::fclose(file);
    bytes.resize(read);
    return bytes;
  };
  const std::vector<Case> cases = {
      {"no model", "text_detector.onnx", nullptr, "No such file or directory"},
      {"a truncated model", "text_detector.onnx", +half_model, "load text detector model"},
      {"a text file for a model", "text_detector.onnx", [] { return std::string("not a model\n"); },
       "load text detector model"},
      {"no runtime library", "libonnxruntime.so.1", nullptr, "No such file or directory"},
      {"a text file for the runtime library", "libonnxruntime.so.1",
       [] { return std::string("not a library\n"); }, "load text detector runtime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder("pellora-install");
    const fs::path helper = install_into(folder.path());
    const fs::path file = fs::path(folder.path()) / "lib/pellora_ocr" / c.file;
    fs::remove(file);
    if (c.contents != nullptr) std::ofstream(file, std::ios::binary) << c.contents();
    const ProcessOutcome outcome = recognize_with(helper, kDetectorPage);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_NE(outcome.standard_error.find(c.says), std::string::npos) << outcome.standard_error;
    EXPECT_NE(outcome.standard_error.find("'" + file.string() + "'"), std::string::npos)
        << outcome.standard_error;
    EXPECT_EQ(std::count(outcome.standard_error.begin(), outcome.standard_error.end(), '\n'), 1);
  }
}

TEST(DetectorInstallTest, TheWrongModelFailsThePageSayingItIsNoTextDetector) {
  const TempFolder folder("pellora-install");
  const fs::path helper = install_into(folder.path());
  const fs::path model = fs::path(folder.path()) / "lib/pellora_ocr/text_detector.onnx";
  fs::remove(model);
  fs::copy_file(kBuiltDetector / "text_angle.onnx", model);
  const ProcessOutcome outcome = recognize_with(helper, kDetectorPage);
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_NE(outcome.standard_error.find("is not a text detector"), std::string::npos)
      << outcome.standard_error;
}

}  // namespace
}  // namespace pellora
