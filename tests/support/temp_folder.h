// TempFolder: a fresh folder for the files of one test, removed with
// everything in it when the TempFolder goes.
#pragma once

#include <string>
#include <string_view>

namespace pellora::testing {

class TempFolder {
 public:
  // Creates the folder under the tests' temporary directory, its name
  // starting with prefix. Throws std::system_error when it cannot, which
  // fails the test that wanted it.
  explicit TempFolder(std::string_view prefix = "pellora");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's absolute path, without a trailing slash.
  [[nodiscard]] const std::string& path() const noexcept { return path_; }

  // Writes bytes to the file name in the folder, replacing any file there,
  // and returns the file's path.
  std::string write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

}  // namespace pellora::testing
