// Writing: all of a run of bytes to a descriptor, and a whole file.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pellora::io {

// Writes all of bytes to descriptor fd, retrying interrupted and short
// writes; the error is the system error text.
[[nodiscard]] std::expected<void, std::string> write_all(int fd, std::string_view bytes);

// Creates path (or truncates the file there) and writes bytes into it. The
// path is taken as bytes, as File::open_read_only takes it: one holding a
// NUL byte is refused (EINVAL). The file is closed before returning, and a
// failure to close counts: a full disk may only show then. Errors are
// system error texts, the first failure's.
[[nodiscard]] std::expected<void, std::string> write_file(std::string_view path,
                                                          std::string_view bytes);

}  // namespace pellora::io
