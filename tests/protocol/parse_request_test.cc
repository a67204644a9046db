/*
 * Feeds JSON texts to parse_request and compares the decoded request or the exact error text with
 * what is expected. outcome() reduces a result to one string, so accepted and refused documents
 * fit in the same tables, and recognize_with() builds a full recognize request in which one
 * member's JSON text can be swapped. The tests go from decoded values through member errors, and
 * which error wins, to syntax positions, UTF-8, nesting, numbers and echoed text. Columns in the
 * expected messages are counted in bytes, starting at 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/read_request.h"

namespace pellora::protocol {
namespace {

// The description of a refused document, or "accepted".
std::string outcome(std::string_view document) {
  const auto request = parse_request(document);
  return request ? std::string("accepted") : request.error();
}

// This text is 40 bytes long, so the first byte after it is at column 41; the trailing-character
// cases below depend on that length.
constexpr std::string_view kCapabilities = R"({"operation":"capabilities","version":2})";

struct Member {
  std::string_view name;
  std::string_view valid_json;
};

// The members of a recognize request in declared order, each with a value
// of the right type.
constexpr Member kRecognizeMembers[] = {
    {"version", "2"},
    {"png_path", R"("/pages/1.png")"},
    {"page_index", "7"},
    {"requested_languages", R"(["eng","chi_sim"])"},
    {"languages", R"(["en-US","zh-Hans"])"},
    {"recognition_level", R"("accurate")"},
    {"language_correction", "true"},
    {"dpi", "300"},
};

// A recognize request with every member, in declared order, except that
// the member named replaced gets replacement as its JSON text.
std::string recognize_with(std::string_view replaced = "", std::string_view replacement = "") {
  // The object is left open after "operation", so each member below can start with its own comma
  // and the brace is added at the end.
  std::string document = R"({"operation":"recognize")";
  for (const Member& member : kRecognizeMembers) {
    document += ",\"" + std::string(member.name) + "\":";
    // The replacement is raw text and may carry more than a value: for dpi, 300,"foo":1 adds a
    // member foo right after dpi. A name that matches no member replaces nothing and raises no
    // failure, so a misspelt one would silently test the plain valid request.
    document += member.name == replaced ? replacement : member.valid_json;
  }
  return document + "}";
}

// The capabilities document puts version ahead of operation, so the parser meets a member before
// it knows which variant it belongs to and must hold on to it until then.
TEST(ParseRequestTest, ReadsBothVariantsWhateverTheMemberOrder) {
  auto capabilities = parse_request(R"({"version":2,"operation":"capabilities"})");
  ASSERT_TRUE(capabilities) << capabilities.error();
  ASSERT_TRUE(std::holds_alternative<HelperRequest::Capabilities>(capabilities->value));
  EXPECT_EQ(std::get<HelperRequest::Capabilities>(capabilities->value).version, 2u);

  // Reverse order, "operation" last, whitespace of all four kinds around
  // and between the tokens.
  const std::string document =
      " \t\r\n{ \"dpi\" : 300 ,\n\"language_correction\":true,\"recognition_level\":\"accurate\","
      "\"languages\":[\"en-US\",\"zh-Hans\"],\"requested_languages\":[ \"eng\" , \"chi_sim\" ],"
      "\"page_index\":4294967295,\"png_path\":\"/p\\u00e9ge \\\"1\\\".png\",\"version\":2,"
      "\"operation\":\"recognize\"}\r\n\t ";
  auto recognize = parse_request(document);
  ASSERT_TRUE(recognize) << recognize.error();
  ASSERT_TRUE(std::holds_alternative<HelperRequest::Recognize>(recognize->value));
  const auto& r = std::get<HelperRequest::Recognize>(recognize->value);
  EXPECT_EQ(r.version, 2u);
  EXPECT_EQ(r.png_path, "/p\xc3\xa9ge \"1\".png");
  EXPECT_EQ(r.page_index, 4294967295u);
  EXPECT_EQ(r.requested_languages, (std::vector<std::string>{"eng", "chi_sim"}));
  EXPECT_EQ(r.languages, (std::vector<std::string>{"en-US", "zh-Hans"}));
  EXPECT_EQ(r.recognition_level, "accurate");
  EXPECT_TRUE(r.language_correction);
  EXPECT_EQ(r.dpi, 300u);
}

// Empty lists, an empty path and a zero pass as long as the type fits. Version 3 passes here too
// and is turned down only by read_request, after parsing.
TEST(ParseRequestTest, LeavesValueRulesToTheRecognizer) {
  // Only JSON types and the u32 range are the parser's business.
  const std::string documents[] = {
      recognize_with("recognition_level", R"("fast")"),
      recognize_with("dpi", "0"),
      recognize_with("version", "3"),
      recognize_with("png_path", R"("")"),
      recognize_with("language_correction", "false"),
      recognize_with("requested_languages", "[]"),
      recognize_with("languages", "[]"),
  };
  for (const std::string& document : documents)
    EXPECT_EQ(outcome(document), "accepted") << document;
  EXPECT_EQ(outcome(R"({"operation":"capabilities","version":-0})"), "accepted");
}

// The wording separates two faults: "invalid type" when the JSON kind does not fit, and "invalid
// value" when an integer lies outside 0 to 4294967295. 2.0 and 2e0 count as floating point
// although they equal 2, so they get the first message.
TEST(ParseRequestTest, DescribesProtocolErrorsByTheirTemplates) {
  struct Case {
    std::string document;
    std::string_view description;
  };
  // Numbers are echoed as they were written. 18446744073709551616 is 2^64 and -9223372036854775809
  // is -2^63 - 1, each one step past a 64-bit integer, and both must still be called integers with
  // no digit lost. In a list the first bad element is named: ["eng",1,null] reports the 1, not the
  // null.
  const Case cases[] = {
      {R"({"version":2})", "missing field `operation`"},
      {"{}", "missing field `operation`"},
      {R"({"operation":"capabilities","version":2,"operation":"capabilities"})",
       "duplicate field `operation`"},
      {R"({"operation":"Recognize","version":2})",
       "unknown variant `Recognize`, expected `capabilities` or `recognize`"},
      {R"({"operation":"","version":2})",
       "unknown variant ``, expected `capabilities` or `recognize`"},
      {R"({"operation":2})", "invalid type: integer `2`, expected variant identifier"},
      {R"({"operation":1.5})", "invalid type: floating point `1.5`, expected variant identifier"},
      {R"({"operation":null})", "invalid type: null, expected variant identifier"},
      {R"({"operation":false})", "invalid type: boolean `false`, expected variant identifier"},
      {R"({"operation":["recognize"]})", "invalid type: sequence, expected variant identifier"},
      {R"({"operation":{"recognize":1}})", "invalid type: map, expected variant identifier"},
      {R"("recognize")",
       "invalid type: string \"recognize\", expected internally tagged enum HelperRequest"},
      {"2", "invalid type: integer `2`, expected internally tagged enum HelperRequest"},
      {"-2.5e3",
       "invalid type: floating point `-2.5e3`, expected internally tagged enum HelperRequest"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum HelperRequest"},
      {"null", "invalid type: null, expected internally tagged enum HelperRequest"},
      // The array form of a request is not accepted.
      {R"(["capabilities",2])",
       "invalid type: sequence, expected internally tagged enum HelperRequest"},
      {R"({"operation":"capabilities"})", "missing field `version`"},
      {R"({"operation":"recognize","version":2})", "missing field `png_path`"},
      {recognize_with("dpi", "300,\"dpi\":300"), "duplicate field `dpi`"},
      {R"({"operation":"capabilities","version":2,"version":2})", "duplicate field `version`"},
      {R"({"operation":"capabilities","version":2,"png_path":"/a.png"})",
       "unknown field `png_path`, expected `version`"},
      {recognize_with("dpi", "300,\"foo\":1"),
       "unknown field `foo`, expected one of `version`, `png_path`, `page_index`, "
       "`requested_languages`, `languages`, `recognition_level`, `language_correction`, `dpi`"},
      {R"({"operation":"capabilities","version":2,"Version":2})",
       "unknown field `Version`, expected `version`"},
      {R"({"operation":"capabilities","version":2.0})",
       "invalid type: floating point `2.0`, expected u32"},
      {R"({"operation":"capabilities","version":2e0})",
       "invalid type: floating point `2e0`, expected u32"},
      {R"({"operation":"capabilities","version":"2"})", "invalid type: string \"2\", expected u32"},
      {R"({"operation":"capabilities","version":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"operation":"capabilities","version":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {recognize_with("png_path", "1"), "invalid type: integer `1`, expected path string"},
      {recognize_with("recognition_level", "1"), "invalid type: integer `1`, expected a string"},
      {recognize_with("languages", R"("en-US")"),
       "invalid type: string \"en-US\", expected a sequence"},
      {recognize_with("requested_languages", R"(["eng",1,null])"),
       "invalid type: integer `1`, expected a string"},
      {recognize_with("languages", R"([["en-US"]])"), "invalid type: sequence, expected a string"},
      {recognize_with("language_correction", "1"), "invalid type: integer `1`, expected a boolean"},
      {recognize_with("page_index", "-4294967296"),
       "invalid value: integer `-4294967296`, expected u32"},
      {recognize_with("dpi", "18446744073709551616"),
       "invalid value: integer `18446744073709551616`, expected u32"},
      {recognize_with("dpi", "-9223372036854775809"),
       "invalid value: integer `-9223372036854775809`, expected u32"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.document), c.description) << c.document;
}

// Eight members are crossed with seven values, one of each kind, which makes 56 documents. Each
// member accepts exactly one kind, so 8 are accepted and 48 must be refused.
TEST(ParseRequestTest, RefusesEveryWrongJsonTypeForEveryMember) {
  struct Value {
    std::string_view json;
    std::string_view found;
    std::string_view kind;
  };
  // The string carries a tab escape to show that the echoed text is escaped again. The sequence is
  // empty, so the two list members accept it without any element being judged.
  const Value values[] = {
      {"null", "null", "null"},
      {"true", "boolean `true`", "boolean"},
      {"12", "integer `12`", "integer"},
      {"1.5", "floating point `1.5`", "float"},
      {R"("x\ty")", R"(string "x\ty")", "string"},
      {"[]", "sequence", "sequence"},
      {R"({"a":1})", "map", "map"},
  };
  // The kind and the expected text are kept apart because png_path and recognition_level both take
  // strings, yet one message says "path string" and the other "a string".
  struct Expectation {
    std::string_view member;
    std::string_view accepted_kind;
    std::string_view expected;
  };
  const Expectation members[] = {
      {"version", "integer", "u32"},
      {"png_path", "string", "path string"},
      {"page_index", "integer", "u32"},
      {"requested_languages", "sequence", "a sequence"},
      {"languages", "sequence", "a sequence"},
      {"recognition_level", "string", "a string"},
      {"language_correction", "boolean", "a boolean"},
      {"dpi", "integer", "u32"},
  };
  for (const Expectation& member : members) {
    for (const Value& value : values) {
      const std::string document = recognize_with(member.member, value.json);
      const std::string expected = value.kind == member.accepted_kind
                                       ? "accepted"
                                       : "invalid type: " + std::string(value.found) +
                                             ", expected " + std::string(member.expected);
      EXPECT_EQ(outcome(document), expected) << document;
    }
  }
  // The capabilities request's one member, and a list element.
  for (const Value& value : values) {
    const std::string capabilities =
        R"({"operation":"capabilities","version":)" + std::string(value.json) + "}";
    // The value under test comes second, behind a valid string, so checking only the first element
    // would not be enough.
    const std::string list =
        recognize_with("languages", "[\"en-US\"," + std::string(value.json) + "]");
    if (value.kind != "integer") {
      EXPECT_EQ(outcome(capabilities),
                "invalid type: " + std::string(value.found) + ", expected u32");
    }
    if (value.kind != "string") {
      EXPECT_EQ(outcome(list), "invalid type: " + std::string(value.found) + ", expected a string");
    }
  }
}

// Stage 1 reads the text, checks its syntax and settles operation; stage 2 matches the collected
// members against the chosen variant. With several errors in one document, that split decides
// which is reported, so moving a check from one stage to the other changes messages even if it
// still finds the same errors.
TEST(ParseRequestTest, FindsErrorsInTheOrderOfTheTwoStages) {
  struct Case {
    std::string document;
    std::string_view description;
  };
  // In the row ending in "} x", version is missing as well, but the x is a stage 1 error and wins:
  // the object takes 28 bytes and a space follows, so x is at column 30. Where the second version
  // is -1, the repeated name is reported and not the value, because a name is checked before its
  // value.
  const Case cases[] = {
      // Stage 2 goes through the members in document order...
      {R"({"dpi":"x","operation":"recognize","foo":1})",
       "invalid type: string \"x\", expected u32"},
      {R"({"foo":1,"operation":"recognize","dpi":"x"})",
       "unknown field `foo`, expected one of `version`, `png_path`, `page_index`, "
       "`requested_languages`, `languages`, `recognition_level`, `language_correction`, `dpi`"},
      {R"({"version":-1,"operation":"capabilities","version":2})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"version":2,"operation":"capabilities","version":-1})", "duplicate field `version`"},
      // ...and only then looks for missing members, in declared order.
      {R"({"operation":"recognize","dpi":1,"page_index":1})", "missing field `version`"},
      {R"({"operation":"recognize","version":2,"dpi":1,"page_index":1})",
       "missing field `png_path`"},
      // A member of the other variant is unknown too.
      {R"({"operation":"capabilities","version":2,"dpi":300})",
       "unknown field `dpi`, expected `version`"},
      // Stage 1 reads the whole document first: a syntax error anywhere
      // comes before any member's error.
      {R"({"operation":"capabilities","version":"2",)",
       "EOF while parsing an object at line 1 column 43"},
      {R"({"operation":"capabilities"} x)", "trailing characters at line 1 column 30"},
      {R"({"png_path":[],"operation":"capabilities","version":2 "x")",
       "expected `,` or `}` at line 1 column 55"},
      // ...but "operation" is judged where it is met.
      {R"({"operation":"nope","version":2)",
       "unknown variant `nope`, expected `capabilities` or `recognize`"},
      {R"({"operation":"capabilities","operation":)", "duplicate field `operation`"},
      {R"({"version":x,"operation":"nope"})", "expected value at line 1 column 12"},
      // A missing "operation" is known only at the end of the object.
      {R"({"version":2,"png_path":1})", "missing field `operation`"},
      {R"({"version":2)", "EOF while parsing an object at line 1 column 13"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.document), c.description) << c.document;
}

// A newline byte starts the next line at column 1. The end of input is placed one past the last
// byte: {"a":[1 is 7 bytes long and gives column 8. No object in the table has an operation, which
// does not matter because the syntax error is met first.
TEST(ParseRequestTest, DescribesSyntaxErrorsWithTheirPosition) {
  struct Case {
    std::string document;
    std::string_view description;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {" \t\r\n ", "EOF while parsing a value at line 2 column 2"},
      {"x", "expected value at line 1 column 1"},
      {"\f{}", "expected value at line 1 column 1"},  // form feed is not JSON whitespace
      {"\xc2\xa0{}", "expected value at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 2"},
      {R"({"a")", "EOF while parsing an object at line 1 column 5"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 6"},
      {R"({"a":[1)", "EOF while parsing a list at line 1 column 8"},
      {R"({"a":"bc)", "EOF while parsing a string at line 1 column 9"},
      {R"({"a":"bc\u00)", "EOF while parsing a string at line 1 column 13"},
      {R"({"a":tr)", "EOF while parsing a value at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a" "long string"})", "expected `:` at line 1 column 6"},
      {R"({"a" false})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"a":[1,]})", "trailing comma at line 1 column 8"},
      {"{\"a\":1,\n  }", "trailing comma at line 1 column 7"},
      {R"({"a":})", "expected value at line 1 column 6"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {R"({"a":tru})", "invalid literal at line 1 column 6"},
      {R"({"a":nulL})", "invalid literal at line 1 column 6"},
      {R"({"a":True})", "expected value at line 1 column 6"},
      {R"({"a":01})", "expected `,` or `}` at line 1 column 7"},
      {R"({"a":1.})", "invalid number at line 1 column 8"},
      {R"({"a":-x})", "invalid number at line 1 column 7"},
      {R"({"a":+1})", "expected value at line 1 column 6"},
      {R"({"a":1e})", "invalid number at line 1 column 8"},
      {R"({"a":"\x"})", "invalid escape at line 1 column 8"},
      {R"({"a":"\u12g4"})", "invalid escape at line 1 column 11"},
      {R"({"a":"\ud800x"})", "unpaired surrogate in \\u escape at line 1 column 13"},
      {R"({"a":"\udc00"})", "unpaired surrogate in \\u escape at line 1 column 12"},
      {"{\"a\":\"tab\there\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"},
      {"{\n\"a\":\n\"b\"\n,}", "trailing comma at line 4 column 1"},
      {"{\n  \"a\": 1\n  \"b\": 2\n}", "expected `,` or `}` at line 3 column 3"},
      // Comments are not JSON.
      {"{/* c */}", "key must be a string at line 1 column 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.document), c.description) << c.document;
  // A default string_view has a null data pointer, unlike the empty string in the table, and must
  // give the same message.
  EXPECT_EQ(outcome(std::string_view()), "EOF while parsing a value at line 1 column 1");
}

TEST(ParseRequestTest, AcceptsExactlyOneDocumentWithoutByteOrderMark) {
  const std::string request(kCapabilities);
  EXPECT_EQ(outcome("\xef\xbb\xbf" + request), "unexpected byte order mark at line 1 column 1");
  // After a space the same three bytes are just an unexpected character, and so is the first byte
  // of the mark alone in the next check.
  EXPECT_EQ(outcome(" \xef\xbb\xbf" + request), "expected value at line 1 column 2");
  EXPECT_EQ(outcome("\xef" + request), "expected value at line 1 column 1");
  EXPECT_EQ(outcome(request + request), "trailing characters at line 1 column 41");
  EXPECT_EQ(outcome(request + "\n" + request), "trailing characters at line 2 column 1");
  // What follows the request is not read as a token: an overflowing number and an unterminated
  // string both give the plain trailing message, at the byte where they begin.
  EXPECT_EQ(outcome(request + " 1e999"), "trailing characters at line 1 column 42");
  EXPECT_EQ(outcome(request + " \"unterminated"), "trailing characters at line 1 column 42");
  EXPECT_EQ(outcome(request + ","), "trailing characters at line 1 column 41");
  // The reader takes a NUL byte for the end of input; it is not.
  EXPECT_EQ(outcome(request + std::string("\0", 1)), "trailing characters at line 1 column 41");
  // The explicit length is needed because a string built from a plain literal stops at the first
  // NUL. The NUL is the first byte that is not whitespace, at column 42, so it is reported and not
  // the x after it.
  EXPECT_EQ(outcome(request + std::string(" \0 x", 4)), "trailing characters at line 1 column 42");
  EXPECT_EQ(outcome(std::string("\0", 1) + request), "expected value at line 1 column 1");
  EXPECT_EQ(outcome(std::string(R"({"operation":"capabilities")") + std::string("\0", 1) +
                    R"(,"version":2})"),
            "expected `,` or `}` at line 1 column 28");
  // Even as the last byte a NUL is a wrong character and not the end: the 39 bytes before it
  // would, on their own, give the EOF message for an object.
  EXPECT_EQ(
      outcome(std::string(R"({"operation":"capabilities","version":2)") + std::string("\0", 1)),
      "expected `,` or `}` at line 1 column 40");
  // A real end of input after nu would give the EOF message for a value, as tr does above. The NUL
  // makes it a bad literal, placed at the n.
  EXPECT_EQ(outcome(std::string(R"({"a":nu)") + std::string("\0", 1) + "l}"),
            "invalid literal at line 1 column 6");
  EXPECT_EQ(outcome(std::string(R"({"a":"x)") + std::string("\0", 1) + "\"}"),
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8");
}

// Bad UTF-8 is found in stage 1. That matters here because png_path is not a member of a
// capabilities request, so with valid bytes these documents would be refused for an unknown field.
TEST(ParseRequestTest, RefusesInvalidUtf8InsideAndOutsideStrings) {
  struct Case {
    std::string_view bytes;
    std::string_view description;
  };
  // Each sequence is put inside png_path's string, at column 28 of
  // {"operation":"capabilities","png_path":"...
  const Case in_string[] = {
      {"\x80", "invalid UTF-8 in string at line 1 column 41"},          // lone continuation byte
      {"\xc0\xaf", "invalid UTF-8 in string at line 1 column 41"},      // overlong '/'
      {"\xe0\x80\xaf", "invalid UTF-8 in string at line 1 column 42"},  // overlong '/'
      {"\xed\xa0\x80", "invalid UTF-8 in string at line 1 column 42"},  // UTF-16 surrogate
      {"\xf4\x90\x80\x80", "invalid UTF-8 in string at line 1 column 42"},  // above U+10FFFF
      {"\xf5\x80\x80\x80", "invalid UTF-8 in string at line 1 column 41"},
      {"\xff", "invalid UTF-8 in string at line 1 column 41"},
      {"\xe2\x82", "invalid UTF-8 in string at line 1 column 43"},  // cut short by the quote
  };
  // The text up to the opening quote of the value is 40 bytes, so a sequence starts at column 41.
  // The column reported is that of the first byte that cannot stand where it is: FF cannot start a
  // character and gives 41, E0 80 fails at its second byte and gives 42, and after E2 82 the
  // closing quote stands where a third byte is due, which gives 43.
  for (const Case& c : in_string) {
    const std::string document =
        R"({"operation":"capabilities","png_path":")" + std::string(c.bytes) + R"(","version":2})";
    EXPECT_EQ(outcome(document), c.description) << document;
  }
  // In a member name too, and outside strings.
  EXPECT_EQ(outcome("{\"a\xff\":1}"), "invalid UTF-8 in string at line 1 column 4");
  // The two bytes are a valid character, but no JSON value starts with it, so the message is about
  // the value and not the encoding.
  EXPECT_EQ(outcome("{\"a\":\xc3\xa9}"), "expected value at line 1 column 6");
  // Valid multi-byte characters pass.
  const std::string valid = "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf";
  // The text has characters of two, three and four bytes and ends with U+10FFFF, the highest code
  // point.
  const auto request = parse_request(recognize_with("png_path", "\"/" + valid + "\""));
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(std::get<HelperRequest::Recognize>(request->value).png_path, "/" + valid);
}

// No member takes nested arrays, so an allowed depth cannot be shown by an accepted request.
// Instead, a document that gets as far as the unknown field message has passed the depth check.
TEST(ParseRequestTest, LimitsNestingTo128Levels) {
  // The request object is level 1, so 127 arrays inside it are level 128.
  const auto nested = [](std::size_t arrays) {
    // The text before the first bracket is 47 bytes, so opening bracket n is at column 47 + n.
    return R"({"operation":"capabilities","version":2,"deep":)" + std::string(arrays, '[') +
           std::string(arrays, ']') + "}";
  };
  EXPECT_EQ(outcome(nested(127)), "unknown field `deep`, expected `version`");
  // The 128th array would be level 129; its bracket is at 47 + 128 = 175.
  EXPECT_EQ(outcome(nested(128)), "nesting deeper than 128 levels at line 1 column 175");

  // Far deeper documents fail at the same place without exhausting anything.
  EXPECT_EQ(outcome("{\"a\":" + std::string(100'000, '[')),
            "nesting deeper than 128 levels at line 1 column 133");
  // Each {"a": is 5 bytes and opens one level, so the 129th brace is at 128 * 5 + 1 = 641. The
  // arrays above start at column 6 as level 2, which puts level 129 at 6 + 127 = 133.
  std::string objects;
  for (int i = 0; i < 20'000; ++i) objects += "{\"a\":";
  EXPECT_EQ(outcome(objects), "nesting deeper than 128 levels at line 1 column 641");
  // A top-level array is refused at its first bracket.
  EXPECT_EQ(outcome(std::string(100'000, '[')),
            "invalid type: sequence, expected internally tagged enum HelperRequest");
}

// Whether a number is an integer or floating point follows from how it is written, not from its
// size: 1e-999 is too small for a double and 1e999 too large, yet both are simply floating point.
// The message repeats every character of the number, even with a thousand digits.
TEST(ParseRequestTest, HandlesNumbersOfAnyLength) {
  const std::string thousand_digits = "1" + std::string(999, '0');
  struct Case {
    std::string number;
    std::string_view found_kind;
    std::string_view error;
  };
  const Case cases[] = {
      {thousand_digits, "integer", "invalid value"},
      {"-" + thousand_digits, "integer", "invalid value"},
      {thousand_digits + ".5", "floating point", "invalid type"},
      {"0." + thousand_digits, "floating point", "invalid type"},
      {thousand_digits + "e2", "floating point", "invalid type"},
      {"1e999", "floating point", "invalid type"},
      {"-1E+999", "floating point", "invalid type"},
      {"1e-999", "floating point", "invalid type"},
      {"1e" + thousand_digits, "floating point", "invalid type"},
  };
  for (const Case& c : cases) {
    const std::string expected = std::string(c.error) + ": " + std::string(c.found_kind) + " `" +
                                 c.number + "`, expected u32";
    EXPECT_EQ(outcome(R"({"operation":"capabilities","version":)" + c.number + "}"), expected);
    EXPECT_EQ(outcome(recognize_with("page_index", c.number)), expected);
  }
  EXPECT_EQ(outcome(recognize_with("png_path", "1e999")),
            "invalid type: floating point `1e999`, expected path string");
  // The same digits that are an "invalid value" for page_index are an "invalid type" here, since
  // an integer of any size is the wrong kind for a string.
  EXPECT_EQ(outcome(recognize_with("languages", "[\"en\"," + thousand_digits + "]")),
            "invalid type: integer `" + thousand_digits + "`, expected a string");
  EXPECT_EQ(outcome(R"({"operation":1e999})"),
            "invalid type: floating point `1e999`, expected variant identifier");
  EXPECT_EQ(outcome("1e999"),
            "invalid type: floating point `1e999`, expected internally tagged enum HelperRequest");

  // Numbers too large for a double do not end reading early: errors after
  // them keep their places, also after many of them.
  EXPECT_EQ(outcome(R"({"a":[1e999, 1.0, 12345678901, 1e999 2]})"),
            "expected `,` or `]` at line 1 column 38");
  // A start of 45 bytes and 13 bytes per round end just above 65,000 bytes, with almost ten
  // thousand overflowing numbers. x is no member of the request, so its unknown field message
  // shows that the whole text was read first.
  std::string many = R"({"operation":"capabilities","version":2,"x":[)";
  while (many.size() < 65'000) many += "1e999,-1E999,";
  many += "1e999]}";
  EXPECT_EQ(outcome(many), "unknown field `x`, expected `version`");
  // Without the final brace size() - 1 bytes remain, and the end of input is one past them, at
  // column size().
  EXPECT_EQ(outcome(many.substr(0, many.size() - 1)),
            "EOF while parsing an object at line 1 column " + std::to_string(many.size()));
}

// In these raw strings \n is a JSON escape, not a newline in the document. The parser decodes it
// to a real control character, and the message has to escape it again or it would break across
// lines.
TEST(ParseRequestTest, KeepsDescriptionsOnOneLine) {
  // Names and strings from the document are echoed with their control
  // characters escaped.
  EXPECT_EQ(outcome(R"({"operation":"capabilities","version":2,"a\nb\u0000":1})"),
            "unknown field `a\\nb\\u0000`, expected `version`");
  EXPECT_EQ(outcome(R"({"operation":"re\r\ncognize"})"),
            "unknown variant `re\\r\\ncognize`, expected `capabilities` or `recognize`");
  EXPECT_EQ(outcome(R"({"operation":"capabilities","version":"q\"\\\u001f\u007f"})"),
            "invalid type: string \"q\\\"\\\\\\u001f\\u007f\", expected u32");
}

TEST(ParseRequestTest, ReadsLongStringsOfEscapes) {
  std::string escaped;
  std::string decoded;
  while (escaped.size() < 60'000) {
    // One round is 22 bytes of JSON and 8 bytes decoded: a two-byte character, a backslash, a
    // slash, and a surrogate pair that joins into the four-byte character U+1F600. The loop ends
    // after 2728 rounds, at 60,016 bytes that decode to 21,824.
    escaped += "\\u00e9\\\\\\/\\ud83d\\ude00";
    decoded += "\xc3\xa9\\/\xf0\x9f\x98\x80";
  }
  const auto request = parse_request(recognize_with("png_path", "\"" + escaped + "\""));
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(std::get<HelperRequest::Recognize>(request->value).png_path, decoded);
}

}  // namespace
}  // namespace pellora::protocol
