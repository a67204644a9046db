#include "unicode/lossy_utf8.h"

#include <gtest/gtest.h>

namespace pellora::unicode {
namespace {

TEST(LossyUtf8Test, ReplacesEachMaximalSubpartOnce) {
  struct Case {
    std::string_view bytes;
    std::string_view shown;
  };
  const Case cases[] = {
      {"/plain/ascii", "/plain/ascii"},
      {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      // A truncated three-byte sequence is one maximal subpart.
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},
      // Overlong, surrogate and out-of-range leads: each byte stands alone.
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\x80", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace pellora::unicode
