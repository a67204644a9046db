/*
 * Checks the JSON text that JsonWriter hands to a sink, and how it behaves when the sink refuses
 * or the calls are misnested. Most tests drive a writer over a RecordingSink, call finish() and
 * compare what the sink took; numbers are also checked through append_number alone. The calls must
 * follow the nesting of JSON: a key before each member value, containers closed innermost first,
 * and one complete value at the top before finish().
 */
#include "json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "support/recording_sink.h"

namespace pellora::json {
namespace {

using testing::RecordingSink;

std::string written_string(std::string_view text) {
  RecordingSink sink;
  JsonWriter writer(sink);
  writer.string(text);
  // finish() comes before the sink is read, since the writer gathers bytes into runs and a short
  // text may not have been handed over yet.
  EXPECT_TRUE(writer.finish());
  return sink.text();
}

std::string written_number(double value) {
  std::string out;
  append_number(out, value);
  return out;
}

TEST(JsonWriterTest, EscapesOnlyQuoteBackslashAndControlBytes) {
  struct Case {
    std::string_view text;
    std::string_view json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"\"\\\n\t\x01", R"("\"\\\n\t\u0001")"},
      {"\b\f\r", R"("\b\f\r")"},
      {std::string_view("\x00\x1f", 2), R"("\u0000\u001f")"},
      {"\x0b\x1c", R"("\u000b\u001c")"},
      // Solidus, DEL, an accented letter and a CJK character are copied.
      {"/\x7f\xc3\xa9\xe4\xb8\xad", "\"/\x7f\xc3\xa9\xe4\xb8\xad\""},
  };
  for (const Case& c : cases) EXPECT_EQ(written_string(c.text), c.json) << c.json;
}

TEST(JsonWriterTest, WritesDoublesInShortestRoundTripForm) {
  struct Case {
    double value;
    std::string_view json;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Whole numbers keep a ".0". The plain form holds up to 1e15 and down to 1e-5; 1e16 and 1e-6
  // already take an exponent. A float widened to double shows the digits of its double value, so
  // 0.3f is not written as 0.3. JSON has no NaN or infinity, so both become null, whatever their
  // sign.
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-1.0, "-1.0"},
      {0.5, "0.5"},
      {120.0, "120.0"},
      {12.34, "12.34"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {1e-5, "0.00001"},
      {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"},
      {2.5e-7, "2.5e-7"},
      {static_cast<double>(0.3f), "0.30000001192092896"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789012345.6, "123456789012345.6"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {nan, "null"},
      {-nan, "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(written_number(c.value), c.json) << c.json;
}

TEST(JsonWriterTest, WritesCompactContainersAndScalars) {
  RecordingSink sink;
  JsonWriter writer(sink);
  writer.begin_object();
  // Commas and colons come from the writer. The empty array here checks that closing a container
  // without elements still leaves a comma before the next key.
  writer.key("a");
  writer.begin_array();
  writer.end_array();
  writer.key("b");
  writer.begin_array();
  writer.unsigned_integer(0);
  writer.unsigned_integer(4294967295u);
  // The largest 64-bit value: passed through a double it would round up to 18446744073709551616.
  writer.unsigned_integer(18446744073709551615u);
  writer.null();
  writer.boolean(true);
  writer.boolean(false);
  writer.begin_object();
  writer.end_object();
  writer.end_array();
  writer.key("c");
  writer.number(2.0);
  writer.end_object();
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(sink.text(),
            R"({"a":[],"b":[0,4294967295,18446744073709551615,null,true,false,{}],"c":2.0})");
}

// A document long enough to reach the sink in several runs.
void write_long_document(JsonWriter& writer) {
  // The text comes to 65001 bytes: 5000 strings of 12 with their quotes, 4999 commas and two
  // brackets.
  writer.begin_array();
  for (int i = 0; i < 5000; ++i) writer.string("0123456789");
  writer.end_array();
}

TEST(JsonWriterTest, HandsTheDocumentOverInOrderAcrossRuns) {
  RecordingSink sink;
  JsonWriter writer(sink);
  write_long_document(writer);
  ASSERT_TRUE(writer.finish());
  // More than three runs must exist for the next test to mean anything: it refuses the third and
  // checks that no further one is offered.
  ASSERT_GT(sink.runs().size(), 3u);
  std::string expected = "[";
  for (int i = 0; i < 5000; ++i) expected += (i ? ",\"0123456789\"" : "\"0123456789\"");
  expected += "]";
  EXPECT_EQ(sink.text(), expected);
}

TEST(JsonWriterTest, StopsAtTheFirstRefusedRun) {
  RecordingSink sink(/*refused_run=*/3);
  JsonWriter writer(sink);
  write_long_document(writer);
  auto finished = writer.finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), "sink refused");
  // The refused run counts as seen but not as taken, hence two here and three below. Each taken
  // run is exactly kRunBytes long, as the total size shows.
  EXPECT_EQ(sink.runs().size(), 2u);
  EXPECT_EQ(sink.runs_seen(), 3u);  // nothing offered after the refusal
  EXPECT_EQ(sink.text().size(), 2 * JsonWriter::kRunBytes);
}

#ifndef NDEBUG
// Debug builds stop at the first call that breaks the nesting rules.
TEST(JsonWriterDeathTest, DebugBuildsStopAtMisnestedCalls) {
  struct Case {
    const char* name;
    std::function<void(JsonWriter&)> calls;
    const char* assertion;
  };
  const Case cases[] = {
      {"end with nothing open", [](JsonWriter& w) { w.end_object(); }, "innermost open"},
      {"array closed as object",
       [](JsonWriter& w) {
         w.begin_array();
         w.end_object();
       },
       "innermost open"},
      {"object closed as array",
       [](JsonWriter& w) {
         w.begin_object();
         w.end_array();
       },
       "innermost open"},
      {"end right after a key",
       [](JsonWriter& w) {
         w.begin_object();
         w.key("a");
         w.end_object();
       },
       "innermost open"},
      {"key at the top", [](JsonWriter& w) { w.key("a"); }, "directly in an object"},
      {"key in an array",
       [](JsonWriter& w) {
         w.begin_array();
         w.key("a");
       },
       "directly in an object"},
      {"two keys in a row",
       [](JsonWriter& w) {
         w.begin_object();
         w.key("a");
         w.key("b");
       },
       "directly in an object"},
      {"member value without a key",
       [](JsonWriter& w) {
         w.begin_object();
         w.null();
       },
       "follows its key"},
      {"two values at the top",
       [](JsonWriter& w) {
         w.null();
         w.null();
       },
       "one value at the top"},
      {"finish inside an array", [](JsonWriter& w) { w.begin_array(); }, "complete value"},
      {"finish before any value", [](JsonWriter&) {}, "complete value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block runs in a child process, so the abort does not end the test program, and the third
    // argument is matched against what the child prints to stderr. The writer is made inside the
    // block to give each case a fresh one. finish() belongs there too: the last two cases break no
    // rule before it.
    EXPECT_DEATH(
        {
          RecordingSink sink;
          JsonWriter writer(sink);
          c.calls(writer);
          (void)writer.finish();
        },
        c.assertion);
  }
}
#endif

}  // namespace
}  // namespace pellora::json
