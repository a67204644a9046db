// Descriptions of JSON syntax errors in the request document, in our own
// words, each ending with the position at which reading stopped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellora::protocol {

// " at line L column C" for the byte at offset in document (an offset equal
// to the document's size is the end of input). Lines are counted from 1 at
// each line feed, columns from 1 in bytes.
[[nodiscard]] std::string position_suffix(std::string_view document, std::size_t offset);

// Turns a syntax error reported by nlohmann::json's SAX parser into our
// description, e.g. "expected value at line 1 column 1",
// "EOF while parsing an object at line 1 column 6",
// "invalid UTF-8 in string at line 2 column 14".
//   document:        the bytes being parsed
//   chars_read:      the parser's count of characters read (the `position`
//                    argument of its parse_error event)
//   last_token:      the parser's text of the last token read
//   library_message: the what() of the parser's exception
// The parser treats a NUL byte outside a string as the end of input; such a
// byte is described as the unexpected character it is. Text that does not
// have the parser's known form still gets a description with a position.
// Trailing content after the document is the caller's to describe.
[[nodiscard]] std::string describe_syntax_error(std::string_view document, std::size_t chars_read,
                                                std::string_view last_token,
                                                std::string_view library_message);

}  // namespace pellora::protocol
