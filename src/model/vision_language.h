// The fixed mapping from the host's language codes to Vision's language
// tags.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace pellora::model {

struct LanguageMapping {
  std::string_view host_code;   // e.g. "eng", "chi_sim"
  std::string_view vision_tag;  // e.g. "en-US", "zh-Hans"
};

// Every row of the mapping, in its fixed order. The views point at constant
// text that lives as long as the program.
[[nodiscard]] std::span<const LanguageMapping> language_mappings() noexcept;

// The Vision tag of a host code, or nothing when the code has none. The
// comparison is exact, byte for byte: no case folding, trimming or other
// normalization. Allocates nothing.
[[nodiscard]] std::optional<std::string_view> vision_language(std::string_view code) noexcept;

// The reverse lookup: the host code of a Vision tag, compared as exactly,
// or nothing when the tag is not in the mapping.
[[nodiscard]] std::optional<std::string_view> host_language(std::string_view tag) noexcept;

}  // namespace pellora::model
