/*
 * Writes bytes to a descriptor, or to a file that it opens and closes itself. write_file() passes
 * its descriptor to write_all(), which loops until nothing is left or a write fails.
 */
#include "io/write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/system_error.h"

namespace pellora::io {

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    // A short write took only the front; the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, std::string> write_file(std::string_view path, std::string_view bytes) {
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(system_error_text(EINVAL));
  }
  // A string_view need not end in NUL, which open() requires.
  const std::string terminated(path);
  int fd;
  do {
    fd = ::open(terminated.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  auto written = write_all(fd, bytes);
  // Closed whatever happened; EINTR leaves the descriptor closed on Linux.
  const int close_errno = ::close(fd) != 0 ? errno : 0;
  // The write error came first, so it outranks one from closing.
  if (!written) return written;
  if (close_errno != 0 && close_errno != EINTR) {
    return std::unexpected(system_error_text(close_errno));
  }
  return {};
}

}  // namespace pellora::io
