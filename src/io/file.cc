#include "io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::expected<File, std::string> File::open_read_only(std::string_view path,
                                                     bool wait_for_writer) {
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(system_error_text(EINVAL));
  }
  const std::string terminated(path);
  const int flags = O_RDONLY | O_CLOEXEC | (wait_for_writer ? 0 : O_NONBLOCK);
  int fd;
  do {
    fd = ::open(terminated.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  File file(fd, true);
  // Only the open must not wait; reads block as usual.
  if (!wait_for_writer && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return std::unexpected(system_error_text(errno));
  }
  return file;
}

void File::close() noexcept {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
}

std::expected<std::string, std::string> read_at_most(const File& file, std::size_t cap) {
  std::string bytes;
  // A regular file tells its size: its storage is taken at once, one byte
  // over (to see the end), never above cap. Anything else may run up to
  // cap, so the storage for cap is taken at once instead: until bytes are
  // read into it, it is address space, not memory. Either way the bytes are
  // never copied to grow, which would need their size twice over.
  struct stat status {};
  const bool sized =
      ::fstat(file.fd(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
  bytes.reserve(sized ? std::min<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, cap)
                      : cap);
  // Reads go straight into spare capacity, which is not cleared first (a
  // page's worth of megabytes would be written twice); once it is used up
  // (a regular file read whole) a small probe tells the end of the file
  // without growing the buffer.
  constexpr std::size_t kChunk = 1 << 20;
  constexpr std::size_t kProbe = 64 * 1024;
  char probe[kProbe];
  while (bytes.size() < cap) {
    const std::size_t old_size = bytes.size();
    const std::size_t spare = std::min(bytes.capacity(), cap) - old_size;
    ssize_t got = 0;
    if (spare > 0) {
      const std::size_t want = std::min(kChunk, spare);
      bytes.resize_and_overwrite(old_size + want, [&](char* data, std::size_t) {
        got = ::read(file.fd(), data + old_size, want);
        return old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
      });
    } else {
      got = ::read(file.fd(), probe, std::min(kProbe, cap - old_size));
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    if (got == 0) break;
    if (spare == 0) bytes.append(probe, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace pellora::io
