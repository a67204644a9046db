/*
 * Translates between host language codes and Vision tags through one constant table. Both lookups
 * scan it from the top, which is cheap for so few rows, and return views into its literals.
 */
#include "model/vision_language.h"

#include <array>

namespace pellora::model {
namespace {

// No code and no tag occurs twice, so each row translates back to itself; a repeated entry would
// hide the later row from that lookup.
constexpr std::array<LanguageMapping, 14> kMappings{{
    {"eng", "en-US"},
    {"rus", "ru-RU"},
    {"jpn", "ja-JP"},
    {"kor", "ko-KR"},
    {"ara", "ar-SA"},
    {"heb", "he-IL"},
    {"hin", "hi-IN"},
    {"mar", "mr-IN"},
    {"guj", "gu-IN"},
    {"ben", "bn-IN"},
    {"tam", "ta-IN"},
    {"tel", "te-IN"},
    {"chi_sim", "zh-Hans"},
    {"chi_tra", "zh-Hant"},
}};

}  // namespace

std::span<const LanguageMapping> language_mappings() noexcept { return kMappings; }

std::optional<std::string_view> vision_language(std::string_view code) noexcept {
  for (const LanguageMapping& mapping : kMappings) {
    if (mapping.host_code == code) return mapping.vision_tag;
  }
  return std::nullopt;
}

std::optional<std::string_view> host_language(std::string_view tag) noexcept {
  for (const LanguageMapping& mapping : kMappings) {
    if (mapping.vision_tag == tag) return mapping.host_code;
  }
  return std::nullopt;
}

}  // namespace pellora::model
