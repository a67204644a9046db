// packaging/language-packages names the Debian package of the recognizer's
// data for each language the helper maps, and only those: the Debian
// package depends on them and scripts/install-deps installs them, so a
// language added to the mapping without its data would fail on a host.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "model/vision_language.h"

namespace pellora {
namespace {

TEST(LanguagePackagesTest, NamesTheDataPackageOfEveryMappedLanguageAndNoOther) {
  std::ifstream file(std::string(PELLORA_SOURCE_DIR) + "/packaging/language-packages");
  ASSERT_TRUE(file) << "packaging/language-packages cannot be read";
  std::set<std::string> listed;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) listed.insert(line);
  }
  std::set<std::string> wanted;
  for (const model::LanguageMapping& mapping : model::language_mappings()) {
    // Debian's package names write the code's underscore as a hyphen.
    std::string name = "tesseract-ocr-" + std::string(mapping.host_code);
    std::replace(name.begin(), name.end(), '_', '-');
    wanted.insert(name);
  }
  EXPECT_EQ(listed, wanted);
}

}  // namespace
}  // namespace pellora
