/*
 * Makes a uniquely named folder with mkdtemp, writes files into it and deletes the whole tree on
 * destruction.
 */
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pellora::testing {

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = ::testing::TempDir();
  if (!pattern.empty() && pattern.back() != '/') pattern.push_back('/');
  pattern.append(prefix).append("-XXXXXX");
  // mkdtemp replaces the six X characters in place, so pattern holds the real folder name only
  // after it succeeds.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = std::move(pattern);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(std::string_view name, std::string_view bytes) const {
  std::string path = path_ + "/" + std::string(name);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

}  // namespace pellora::testing
