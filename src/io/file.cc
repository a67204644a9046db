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
  constexpr std::size_t kChunk = 64 * 1024;
  // Reads go straight into spare capacity; once it is used up (a regular
  // file read whole) a small probe tells the end of the file without
  // growing the buffer.
  char probe[kChunk];
  while (bytes.size() < cap) {
    const std::size_t old_size = bytes.size();
    const std::size_t want = std::min(kChunk, cap - old_size);
    const bool into_buffer = bytes.capacity() - old_size >= want;
    if (into_buffer) bytes.resize(old_size + want);
    const ssize_t got = ::read(file.fd(), into_buffer ? bytes.data() + old_size : probe, want);
    if (into_buffer) bytes.resize(old_size + std::max<ssize_t>(got, 0));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    if (got == 0) break;
    if (!into_buffer) bytes.append(probe, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace pellora::io
