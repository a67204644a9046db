/*
 * Checks the two-way mapping between language codes such as eng and Vision tags such as en-US. The
 * table below states the mapping a second time, and the lookups in both directions and the listing
 * are compared with it. Other input must give nullopt, however close it is to a code or tag.
 */
#include "model/vision_language.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pellora::model {
namespace {

struct Row {
  std::string_view code;
  std::string_view tag;
};

// The whole mapping, in its fixed order.
constexpr Row kTable[] = {
    {"eng", "en-US"}, {"rus", "ru-RU"}, {"jpn", "ja-JP"},       {"kor", "ko-KR"},
    {"ara", "ar-SA"}, {"heb", "he-IL"}, {"hin", "hi-IN"},       {"mar", "mr-IN"},
    {"guj", "gu-IN"}, {"ben", "bn-IN"}, {"tam", "ta-IN"},       {"tel", "te-IN"},
    {"chi_sim", "zh-Hans"},             {"chi_tra", "zh-Hant"},
};

TEST(VisionLanguageTest, MapsEveryCodeOfTheTableBothWays) {
  for (const Row& row : kTable) {
    // From a copy, so that nothing depends on the argument's address.
    const std::string code(row.code);
    EXPECT_EQ(vision_language(code), row.tag) << row.code;
    const std::string tag(row.tag);
    EXPECT_EQ(host_language(tag), row.code) << row.tag;
  }
}

// The lookups alone would not notice a reordered or added row; the size and the comparison by
// index do.
TEST(VisionLanguageTest, ListsTheRowsInTableOrder) {
  const auto rows = language_mappings();
  ASSERT_EQ(rows.size(), std::size(kTable));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].host_code, kTable[i].code) << i;
    EXPECT_EQ(rows[i].vision_tag, kTable[i].tag) << i;
  }
}

TEST(VisionLanguageTest, ForgivesNothing) {
  // The last entry is four characters long, NUL included, so a comparison that stops at the NUL
  // would wrongly match eng.
  const std::string_view unmapped[] = {
      "ENG", "Eng", "en", "en-US", "chi", "chi-sim", "chi_sim ", " eng", "",
      "deu", "fra", "zh-Hans", "chi_simp", std::string_view("eng\0", 4),
  };
  for (std::string_view code : unmapped) {
    EXPECT_EQ(vision_language(code), std::nullopt) << '"' << code << '"';
  }

  const std::string_view unknown_tags[] = {"en-us", "en", "eng", "zh-hans", "de-DE", ""};
  for (std::string_view tag : unknown_tags) {
    EXPECT_EQ(host_language(tag), std::nullopt) << '"' << tag << '"';
  }
}

}  // namespace
}  // namespace pellora::model
