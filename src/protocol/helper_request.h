// HelperRequest: the one request a host sends the helper.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace pellora::protocol {

// The only protocol version there is.
inline constexpr std::uint32_t kProtocolVersion = 2;

struct HelperRequest {
  struct Capabilities {
    std::uint32_t version = 0;
  };
  // Members in declared order; the value rules are the recognizer's to check.
  struct Recognize {
    std::uint32_t version = 0;
    std::string png_path;
    std::uint32_t page_index = 0;
    std::vector<std::string> requested_languages;
    std::vector<std::string> languages;
    std::string recognition_level;
    bool language_correction = false;
    std::uint32_t dpi = 0;
  };

  std::variant<Capabilities, Recognize> value;
};

}  // namespace pellora::protocol
