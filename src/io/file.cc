#include "io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io/system_error.h"

namespace pellora::io {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = other.owned_;
  }
  return *this;
}

std::expected<File, std::string> File::open_read_only(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(system_error_text(EINVAL));
  }
  const std::string terminated(path);
  int fd;
  do {
    fd = ::open(terminated.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  return File(fd, true);
}

void File::close() noexcept {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
}

std::expected<std::string, std::string> read_at_most(const File& file, std::size_t cap) {
  std::string bytes;
  // A regular file tells its size: one allocation then, never above cap.
  struct stat status {};
  if (::fstat(file.fd(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, cap));
  }
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() < cap) {
    const std::size_t old_size = bytes.size();
    const std::size_t want = std::min(kChunk, cap - old_size);
    if (bytes.capacity() < old_size + want) {
      bytes.reserve(std::min(cap, std::max(old_size + want, bytes.capacity() * 2)));
    }
    bytes.resize(old_size + want);
    const ssize_t got = ::read(file.fd(), bytes.data() + old_size, want);
    if (got < 0) {
      bytes.resize(old_size);
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    bytes.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return bytes;
}

}  // namespace pellora::io
