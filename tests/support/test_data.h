// Where the tests' fixture files live.
#pragma once

#include <string>
#include <string_view>

namespace pellora::testing {

// The path of the file name in tests/data of the source tree.
[[nodiscard]] inline std::string test_data_path(std::string_view name) {
  return std::string(PELLORA_SOURCE_DIR) + "/tests/data/" + std::string(name);
}

}  // namespace pellora::testing
