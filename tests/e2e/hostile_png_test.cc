// Page files built to hurt, through the built helper: each must end in a
// page document or one error line, never in a crash or a hang. The loading
// itself is tested in tests/png/hostile_png_test.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "support/helper_process.h"
#include "support/png_builder.h"
#include "support/temp_folder.h"

namespace pellora {
namespace {

using testing::PngBuilder;
using testing::PngColor;
using namespace std::string_literals;

class HostilePngHelperTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    return temp_.write(name, bytes);
  }

  // The path goes into the JSON unescaped, so it must hold no quotes or backslashes.
  static testing::ProcessOutcome recognize(const std::string& png_path) {
    testing::HelperInvocation invocation;
    invocation.standard_input =
        R"({"operation":"recognize","version":2,"png_path":")" + png_path +
        R"(","page_index":0,"requested_languages":["eng"],"languages":["en-US"],)"
        R"("recognition_level":"accurate","language_correction":true,"dpi":300})";
    return testing::run_helper(invocation);
  }

  testing::TempFolder temp_{"pellora-hostile"};
  const std::string folder_ = temp_.path();
};

TEST_F(HostilePngHelperTest, AnswersWithAPageOrOneErrorLine) {
  // One grey value over the whole page leaves nothing to read. Each call makes a new builder, so a
  // chunk added for one case does not reach the next.
  const auto blank = [] { return PngBuilder(64, 32, 8, PngColor::grey).solid({255}); };
  // 4 GiB of zeros once inflated. The shift is done in 64 bits because 4 << 30 does not fit a
  // 32-bit int.
  const std::string bomb = testing::zlib_zero_bomb(std::uint64_t{4} << 30);
  const std::string whole = blank().build();
  struct Case {
    std::string path;
    const char* outcome;  // nullptr: an error line starting with error_start
    std::string error_start;
  };
  // The s suffix keeps the NUL bytes that end the chunk's keyword and name its compression method;
  // a plain literal would stop at the first. The 64 by 32 grey page needs only 32 * (1 + 64) =
  // 2080 bytes of the inflated image data. Cutting 20 bytes takes the 12 of IEND and 8 of the
  // chunk before it. The header alone claims 5000 * 5000 * 8 bytes, 200 MB of pixels.
  const Case cases[] = {
      {"/dev/zero", "resource_limit", ""},
      {write("profile-bomb.png", blank().chunk("iCCP", "n\0\0"s + bomb).build()),
       "no_text_detected", ""},
      {write("text-bomb.png", blank().chunk("zTXt", "k\0\0"s + bomb).build()), "no_text_detected",
       ""},
      {write("image-data-bomb.png", PngBuilder(64, 32, 8, PngColor::grey).image_data(bomb).build()),
       "no_text_detected", ""},
      {write("cut.png", whole.substr(0, whole.size() - 20)), nullptr, "decode PNG: "},
      {write("bad-image-data-crc.png", testing::png_with_bad_crc(whole, "IDAT")), nullptr,
       "decode PNG: invalid chunk checksum\n"},
      {write("header.png", testing::png_header_only(5000, 5000, 16, PngColor::rgba)), nullptr,
       "read PNG header: "},
      {folder_, nullptr, "read page: Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const testing::ProcessOutcome outcome = recognize(c.path);
    EXPECT_EQ(outcome.signal, 0);
    if (c.outcome == nullptr) {
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_EQ(outcome.standard_output, "");
      // error_start may be the whole rest of the line, newline included, or just its beginning.
      const std::string prefix = "recognize Vision PNG '" + c.path + "': " + c.error_start;
      EXPECT_TRUE(outcome.standard_error.starts_with(prefix)) << outcome.standard_error;
      // One newline in all, and the text ends with it: exactly one line.
      EXPECT_EQ(std::count(outcome.standard_error.begin(), outcome.standard_error.end(), '\n'), 1);
      EXPECT_TRUE(outcome.standard_error.ends_with("\n"));
      continue;
    }
    EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    EXPECT_EQ(outcome.standard_error, "");
    // With exceptions turned off, a parse failure gives a discarded value, which must be ruled out
    // before the fields are looked up.
    const auto page = nlohmann::json::parse(outcome.standard_output, nullptr, false);
    ASSERT_FALSE(page.is_discarded()) << outcome.standard_output;
    EXPECT_EQ(page["outcome"], c.outcome);
    // A page stopped by the resource limit still carries its blocks, as an empty array.
    EXPECT_EQ(page["blocks"], nlohmann::json::array());
  }
}

}  // namespace
}  // namespace pellora
