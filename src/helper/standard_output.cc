/*
 * Writes a whole buffer to a descriptor, however many calls that takes; an error may leave part of
 * it written.
 */
#include "helper/standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "io/system_error.h"

namespace pellora::helper {

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io::system_error_text(errno));
    }
    // After 4 of 10 bytes are taken, the next round offers the last 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace pellora::helper
