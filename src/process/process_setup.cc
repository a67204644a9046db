/*
 * Readies the process's descriptors and signals, views its arguments in place, and turns a run's
 * result into an exit status.
 */
#include "process/process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "io/write.h"

namespace pellora::process {

void prepare_process() noexcept {
  // Ascending order matters: with the lower descriptors already open, the lowest free one is fd.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open returns the lowest free descriptor, which is fd itself.
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
}

// The views point into argv's strings and are valid only as long as those are.
std::vector<std::string_view> arguments_after_program(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

int report_outcome(std::expected<void, std::string> outcome) {
  if (outcome) return 0;
  std::string line = std::move(outcome.error());
  line.push_back('\n');
  (void)io::write_all(2, line);
  return 1;
}

}  // namespace pellora::process
