// `cmake --install` lays out a prefix whose helper answers as the built one
// does, however it is started and from whatever folder, after the prefix is
// moved as a whole too, and with the detector's files of the prefix, never
// the ones of the build it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/detector/text_detector.h"
#include "support/helper_process.h"
#include "support/temp_folder.h"

namespace pellora {
namespace {

namespace fs = std::filesystem;
using testing::HelperInvocation;
using testing::ProcessOutcome;
using testing::run_helper;
using testing::TempFolder;

const std::string kSamplePage = std::string(PELLORA_SOURCE_DIR) + "/samples/page.png";
const std::string kDocFolder = "share/doc/pellora-ocr-helper";

// A page the detector looks at: one whose text size cannot be measured.
const std::string kDetectorPage = std::string(PELLORA_SOURCE_DIR) + "/tests/data/tesseract_blank.png";

const std::string kCapabilitiesRequest = R"({"operation":"capabilities","version":2})";

std::string recognize_request(const std::string& page) {
  return R"({"operation":"recognize","version":2,"png_path":")" + page +
         R"(","page_index":0,"requested_languages":["eng"],"languages":["en-US"],)"
         R"("recognition_level":"accurate","language_correction":true,"dpi":300})";
}
const std::string kRecognizeRequest = recognize_request(kSamplePage);

// Installs the build the tests belong to under prefix.
void install_into(const fs::path& prefix) {
  HelperInvocation install;
  install.program = PELLORA_CMAKE_COMMAND;
  install.arguments = {"--install", PELLORA_BINARY_DIR, "--prefix", prefix.string()};
  const ProcessOutcome outcome = run_helper(install);
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_output << outcome.standard_error;
}

ProcessOutcome run_program(const std::string& program, const std::string& folder,
                           const std::string& request, std::vector<std::string> arguments = {}) {
  HelperInvocation invocation;
  invocation.program = program;
  invocation.working_directory = folder;
  invocation.standard_input = request;
  invocation.arguments = std::move(arguments);
  return run_helper(invocation);
}

std::string contents_of(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every regular file under prefix, relative to it.
std::set<std::string> files_under(const fs::path& prefix) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(prefix).string());
  }
  return files;
}

TEST(InstallTest, PutsTheFilesTheHelperLoadsBesideItAndALicenceForEachThirdPartyFile) {
  const TempFolder folder("pellora-install");
  const fs::path prefix = folder.path();
  install_into(prefix);
  const apple::DetectorFiles detector =
      apple::detector_files_in((prefix / "lib/pellora_ocr").string());
  const std::set<std::string> expected = {
      "bin/pellora_ocr_helper",
      "bin/pellora_ocr_overlay",
      fs::path(detector.runtime_library).lexically_relative(prefix).string(),
      fs::path(detector.model).lexically_relative(prefix).string(),
      kDocFolder + "/copyright",
      kDocFolder + "/ThirdPartyNotices.txt",
      "share/man/man1/pellora_ocr_helper.1",
      "share/man/man1/pellora_ocr_overlay.1",
  };
  EXPECT_EQ(files_under(prefix), expected);
  for (const char* program : {"bin/pellora_ocr_helper", "bin/pellora_ocr_overlay"}) {
    EXPECT_NE(fs::status(prefix / program).permissions() & fs::perms::owner_exec, fs::perms::none)
        << program;
  }
  // Every file not of this project's own (executables, documentation,
  // manual pages) is third-party and must have its own paragraph in the
  // copyright file.
  const std::string copyright = contents_of(prefix / kDocFolder / "copyright");
  for (const std::string& file : files_under(prefix)) {
    if (file.starts_with("bin/") || file.starts_with("share/")) continue;
    EXPECT_NE(copyright.find("\nFiles: usr/" + file + "\n"), std::string::npos)
        << file << " has no paragraph in the copyright file";
  }
}

TEST(InstallTest, TheInstalledHelperAnswersAsTheBuiltOneWhereverItIsStartedFrom) {
  const TempFolder folder("pellora-install");
  const fs::path root = folder.path();
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  install_into(root / "first");

  const ProcessOutcome built_page = run_program(PELLORA_HELPER_PATH, "", kRecognizeRequest);
  const ProcessOutcome built_capabilities =
      run_program(PELLORA_HELPER_PATH, "", kCapabilitiesRequest);
  ASSERT_EQ(built_page.exit_status, 0) << built_page.standard_error;
  ASSERT_EQ(built_capabilities.exit_status, 0) << built_capabilities.standard_error;

  struct Case {
    const char* what;
    std::string program;  // from folder
    std::string folder;
  };
  // The prefix moved as a whole after installing: nothing in it names
  // where it was installed.
  fs::rename(root / "first", root / "moved");
  const fs::path prefix = root / "moved";
  fs::create_symlink(prefix / "bin/pellora_ocr_helper", elsewhere / "helper-link");
  const std::vector<Case> cases = {
      {"by its absolute path, from another folder", (prefix / "bin/pellora_ocr_helper").string(),
       elsewhere.string()},
      {"through a symbolic link in another folder", "./helper-link", elsewhere.string()},
      {"by a relative path from its own folder", "./pellora_ocr_helper", (prefix / "bin").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessOutcome page = run_program(c.program, c.folder, kRecognizeRequest);
    EXPECT_EQ(page.exit_status, 0) << page.standard_error;
    EXPECT_EQ(page.standard_error, "");
    EXPECT_EQ(page.standard_output, built_page.standard_output);
    const ProcessOutcome capabilities = run_program(c.program, c.folder, kCapabilitiesRequest);
    EXPECT_EQ(capabilities.exit_status, 0) << capabilities.standard_error;
    EXPECT_EQ(capabilities.standard_output, built_capabilities.standard_output);
  }

  // The overlay tool installed beside it draws what the built one draws.
  const std::string document = root / "page.json";
  std::ofstream(document, std::ios::binary) << built_page.standard_output;
  const ProcessOutcome built_overlay =
      run_program(PELLORA_OVERLAY_PATH, elsewhere.string(), "",
                  {kSamplePage, document, (root / "built.png").string()});
  const ProcessOutcome installed_overlay =
      run_program((prefix / "bin/pellora_ocr_overlay").string(), elsewhere.string(), "",
                  {kSamplePage, document, (root / "installed.png").string()});
  ASSERT_EQ(built_overlay.exit_status, 0) << built_overlay.standard_error;
  EXPECT_EQ(installed_overlay.exit_status, 0) << installed_overlay.standard_error;
  EXPECT_EQ(contents_of(root / "installed.png"), contents_of(root / "built.png"));

  // The helper takes the prefix's detector, not the build's: the model
  // gone from the prefix fails a page the detector looks at, naming the
  // prefix's file.
  const ProcessOutcome with_model =
      run_program(cases[0].program, elsewhere.string(), recognize_request(kDetectorPage));
  EXPECT_EQ(with_model.exit_status, 0) << with_model.standard_error;
  const fs::path model = prefix / "lib/pellora_ocr/text_detector.onnx";
  fs::remove(model);
  const ProcessOutcome without_model = run_program(cases[0].program, elsewhere.string(),
                                                   recognize_request(kDetectorPage));
  EXPECT_EQ(without_model.exit_status, 1);
  EXPECT_NE(without_model.standard_error.find("'" + model.string() + "'"), std::string::npos)
      << without_model.standard_error;
}

}  // namespace
}  // namespace pellora
