// Opening the inference runtime's library: the real one, files that are not
// it, and the process's runtime loaded once.
#include "engine/onnx/onnx_runtime.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

namespace pellora::onnx {
namespace {

const std::string kLibrary = std::string(PELLORA_DETECTOR_BUILD_DIR) + "/libonnxruntime.so.1";

// The file of a shared library this program is linked with that is not the
// runtime's.
std::string other_library_path() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&zlibVersion), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  return info.dli_fname;
}

TEST(OnnxRuntime, OpensTheRuntimeLibrary) {
  auto library = open_runtime_library(kLibrary);
  ASSERT_TRUE(library.has_value()) << library.error();
  EXPECT_NE(library->api, nullptr);
  EXPECT_EQ(library->version, "1.29.0");
}

TEST(OnnxRuntime, NamesTheFileThatIsNotARuntimeLibrary) {
  const testing::TempFolder temp("pellora-onnx");
  const std::string text = temp.write("libonnxruntime.so.1", "not a shared library\n");
  const std::string empty = temp.write("empty.so", "");
  const std::string zlib = other_library_path();
  ASSERT_FALSE(zlib.empty());
  struct Case {
    std::string path;
    std::string error;  // the whole error, or its start when partial
    bool partial;
  };
  const Case cases[] = {
      {temp.path() + "/missing.so",
       "load text detector runtime '" + temp.path() +
           "/missing.so': No such file or directory (os error 2)",
       false},
      {"", "load text detector runtime '': No such file or directory (os error 2)", false},
      {text, "load text detector runtime '" + text + "': ", true},
      {empty, "load text detector runtime '" + empty + "': ", true},
      {temp.path(), "load text detector runtime '" + temp.path() + "': ", true},
      {zlib, "load text detector runtime '" + zlib + "': no OrtGetApiBase in the library", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto library = open_runtime_library(c.path);
    ASSERT_FALSE(library.has_value());
    if (c.partial) {
      EXPECT_TRUE(library.error().starts_with(c.error)) << library.error();
      // One line, with the loader's reason after the path, which is not
      // repeated.
      EXPECT_GT(library.error().size(), c.error.size()) << library.error();
      EXPECT_EQ(library.error().find('\n'), std::string::npos) << library.error();
      EXPECT_EQ(library.error().find(c.path, c.error.size()), std::string::npos) << library.error();
    } else {
      EXPECT_EQ(library.error(), c.error);
    }
  }
}

TEST(OnnxRuntime, DoesNotSearchForALibraryNamedWithoutAFolder) {
  // The loader would find a system library of this name on its search path;
  // the runtime is only ever taken from the file named.
  auto library = open_runtime_library("libz.so.1");
  ASSERT_FALSE(library.has_value());
  EXPECT_EQ(library.error(),
            "load text detector runtime 'libz.so.1': No such file or directory (os error 2)");
}

TEST(OnnxRuntime, LoadsTheProcessRuntimeOnceFromOneFile) {
  auto runtime = load_runtime(kLibrary);
  ASSERT_TRUE(runtime.has_value()) << runtime.error();
  EXPECT_EQ((*runtime)->library_path(), kLibrary);
  EXPECT_EQ((*runtime)->version(), "1.29.0");

  auto again = load_runtime(kLibrary);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(*again, *runtime);

  // Even a file that would load is refused once the runtime is there.
  const std::string copy =
      std::string(PELLORA_DETECTOR_BUILD_DIR) + "/../pellora_ocr/libonnxruntime.so.1";
  auto other = load_runtime(copy);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), "load text detector runtime '" + copy +
                               "': the runtime is already loaded from '" + kLibrary + "'");
}

// A failed load leaves no runtime behind. Run in a fresh process, where no
// runtime is loaded yet.
TEST(OnnxRuntimeDeathTest, LoadsTheRuntimeAfterAFailedLoad) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const testing::TempFolder temp("pellora-onnx");
  const std::string missing = temp.path() + "/libonnxruntime.so.1";
  EXPECT_EXIT(
      {
        auto failed = load_runtime(missing);
        if (failed.has_value()) std::_Exit(2);
        std::fprintf(stderr, "%s\n", failed.error().c_str());
        auto loaded = load_runtime(kLibrary);
        std::fflush(stderr);
        std::_Exit(loaded.has_value() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0),
      "load text detector runtime '.*/libonnxruntime.so.1': No such file or directory \\(os error "
      "2\\)");
}

}  // namespace
}  // namespace pellora::onnx
