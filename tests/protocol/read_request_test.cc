/*
 * Runs read_request on real files and checks the request or the message it returns. Contents are
 * written into a TempFile, opened as an io::File and handed over by move; read_outcome() does this
 * for one text and returns a single string. Messages begin with "read OCR helper request" when
 * reading fails or the size limit is passed, and with "parse OCR helper request" when the contents
 * are refused, so they also tell which step stopped the work.
 */
#include "protocol/read_request.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/system_error.h"

namespace pellora::protocol {
namespace {

// A file holding the given bytes, removed again at the end of the test.
class TempFile {
 public:
  // mkstemp fills in the X characters in place, so it needs a writable buffer and the path can be
  // kept only afterwards. A write may take fewer bytes than asked, so the loop goes on from
  // written; a failed write ends it and shows up in the size check.
  explicit TempFile(std::string_view contents) {
    std::string pattern = ::testing::TempDir() + "read_request_XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    path_ = pattern;
    std::size_t written = 0;
    while (written < contents.size()) {
      const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(written, contents.size());
    ::close(fd);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  // A copy would remove the path when it is destroyed, while the original may still need it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Opens the path anew, so reading starts at the first byte and not where the writing stopped.
  [[nodiscard]] io::File open() const {
    auto file = io::File::open_read_only(path_);
    EXPECT_TRUE(file) << file.error();
    return std::move(*file);
  }

 private:
  std::string path_;
};

// read_request's message for contents, or "accepted".
std::string read_outcome(std::string_view contents) {
  // A named object, so that the file is removed only after read_request is done with it.
  const TempFile file(contents);
  const auto request = read_request(file.open());
  return request ? std::string("accepted") : request.error();
}

// The closing brace is left to the user of this text: adding } gives a request without dpi, and
// adding ,"dpi":300} a complete one with version 3.
const std::string kRecognizeV3WithoutDpi =
    R"({"operation":"recognize","version":3,"png_path":"/p.png","page_index":0,)"
    R"("requested_languages":["eng"],"languages":["en-US"],"recognition_level":"accurate",)"
    R"("language_correction":true)";

TEST(ReadRequestTest, ChecksTheVersionOnlyAfterTheWholeDocumentParsed) {
  struct Case {
    std::string contents;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"operation":"capabilities","version":2})", "accepted"},
      {R"({"operation":"capabilities","version":3})",
       "parse OCR helper request: unsupported protocol version"},
      {R"({"operation":"capabilities","version":0})",
       "parse OCR helper request: unsupported protocol version"},
      {R"({"operation":"capabilities","version":4294967295})",
       "parse OCR helper request: unsupported protocol version"},
      {kRecognizeV3WithoutDpi + R"(,"dpi":300})",
       "parse OCR helper request: unsupported protocol version"},
      // Malformed and of the wrong version: the malformation is reported.
      {kRecognizeV3WithoutDpi + "}", "parse OCR helper request: missing field `dpi`"},
      {R"({"operation":"capabilities","version":3,"dpi":1})",
       "parse OCR helper request: unknown field `dpi`, expected `version`"},
      {R"({"operation":"capabilities","version":3} x)",
       "parse OCR helper request: trailing characters at line 1 column 42"},
      {R"({"operation":"capabilities","version":-1})",
       "parse OCR helper request: invalid value: integer `-1`, expected u32"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_outcome(c.contents), c.message) << c.contents;
}

TEST(ReadRequestTest, ReturnsTheParsedRequest) {
  std::string contents = kRecognizeV3WithoutDpi + R"(,"dpi":0})";
  contents.replace(contents.find("\"version\":3"), 11, "\"version\":2");
  const TempFile file(contents);
  const auto request = read_request(file.open());
  ASSERT_TRUE(request) << request.error();
  ASSERT_TRUE(std::holds_alternative<HelperRequest::Recognize>(request->value));
  const auto& recognize = std::get<HelperRequest::Recognize>(request->value);
  EXPECT_EQ(recognize.version, 2u);
  EXPECT_EQ(recognize.png_path, "/p.png");
  EXPECT_EQ(recognize.requested_languages, std::vector<std::string>{"eng"});
  EXPECT_EQ(recognize.dpi, 0u);  // refusing it is the recognizer's job
}

TEST(ReadRequestTest, AcceptsAtMost65536Bytes) {
  const std::string request = R"({"operation":"capabilities","version":2})";
  // size must be at least the request's 40 bytes, or the unsigned subtraction would wrap around.
  const auto padded = [&](std::size_t size) {
    return request + std::string(size - request.size(), ' ');
  };
  EXPECT_EQ(read_outcome(padded(65'536)), "accepted");
  EXPECT_EQ(read_outcome(padded(65'537)), "read OCR helper request: resource limit");
  // An x would be a syntax error at column 1, so this message shows that the size is judged before
  // the text is parsed.
  EXPECT_EQ(read_outcome(std::string(65'537, 'x')), "read OCR helper request: resource limit");
  EXPECT_EQ(read_outcome(std::string(1 << 20, '{')), "read OCR helper request: resource limit");
  // Leading padding counts the same.
  EXPECT_EQ(read_outcome(std::string(65'536 - request.size(), '\n') + request), "accepted");
}

TEST(ReadRequestTest, RefusesEmptyAndBlankSourcesWithTheParseMessage) {
  EXPECT_EQ(read_outcome(""),
            "parse OCR helper request: EOF while parsing a value at line 1 column 1");
  EXPECT_EQ(read_outcome(" \n\t\r "),
            "parse OCR helper request: EOF while parsing a value at line 2 column 4");
}

TEST(ReadRequestTest, ReportsReadFailuresWithTheSystemText) {
  // A directory can be opened for reading, but read fails on it with EISDIR, which gives a read
  // error without special setup.
  auto directory = io::File::open_read_only(::testing::TempDir());
  ASSERT_TRUE(directory) << directory.error();
  const auto request = read_request(std::move(*directory));
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error(), "read OCR helper request: " + io::system_error_text(EISDIR));
}

TEST(ReadRequestTest, ClosesTheFileOnEveryPath) {
  // The descriptor number is noted before the File is moved away, and F_GETFD fails with EBADF
  // once it is closed. Nothing may open a file between read_request and that check, because the
  // system could hand out the same number again.
  const auto expect_closed = [](io::File file, std::string_view what) {
    const int fd = file.fd();
    ASSERT_GE(fd, 0);
    (void)read_request(std::move(file));
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << what;
    EXPECT_EQ(errno, EBADF) << what;
  };
  // One text for each of four ways out: accepted, wrong version, syntax error and over the size
  // limit.
  const std::string contents[] = {
      R"({"operation":"capabilities","version":2})",
      R"({"operation":"capabilities","version":3})",
      "{",
      std::string(65'537, ' '),
  };
  for (const std::string& c : contents) {
    const TempFile file(c);
    expect_closed(file.open(), c.substr(0, 50));
  }
  auto directory = io::File::open_read_only(::testing::TempDir());
  ASSERT_TRUE(directory);
  expect_closed(std::move(*directory), "a directory, which fails to read");
}

}  // namespace
}  // namespace pellora::protocol
