// File: an open file descriptor with one owner, and the bounded read that
// every input of the helper goes through.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace pellora::io {

class File {
 public:
  File() noexcept = default;
  File(File&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), owned_(other.owned_) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  // Opens path read-only. The path is taken as bytes; one holding a NUL
  // byte is refused (EINVAL) before the system is asked, so the shorter
  // path before the NUL is never opened. Errors are system error texts.
  // Without wait_for_writer, a named pipe that has no writer yet is opened
  // at once and reads as empty, instead of blocking until one comes.
  [[nodiscard]] static std::expected<File, std::string> open_read_only(
      std::string_view path, bool wait_for_writer = true);
  // Standard input, borrowed: closing it leaves descriptor 0 open.
  [[nodiscard]] static File standard_input() noexcept { return File(0, false); }

  // Releases the descriptor now (closes it when owned).
  void close() noexcept;
  [[nodiscard]] int fd() const noexcept { return fd_; }

 private:
  File(int fd, bool owned) noexcept : fd_(fd), owned_(owned) {}
  int fd_ = -1;
  bool owned_ = false;
};

// Reads file to its end, but never more than cap bytes: the result holds
// cap bytes when the file has at least that many. Interrupted reads are
// retried; other failures give the system error text.
[[nodiscard]] std::expected<std::string, std::string> read_at_most(const File& file,
                                                                   std::size_t cap);

}  // namespace pellora::io
