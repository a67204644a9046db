/*
 * Starts a program in a child process with its standard descriptors piped, closed or broken as the
 * invocation asks, then gathers its output and how it ended. The environment is copied before the
 * fork. The child sets up its descriptors and folder and calls execve, while the parent closes the
 * pipe ends it does not use, reads until end of file and only then waits. Closing those ends
 * matters: a writing end left open in the parent would keep its reads from ever reaching end of
 * file.
 */
#include "support/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace pellora::testing {
namespace {

}  // namespace

ProcessOutcome run_helper(const HelperInvocation& invocation) {
  // In each pair index 0 reads and index 1 writes. O_CLOEXEC drops these descriptors at execve,
  // while the copies that dup2 makes on 0, 1 and 2 lack the flag and stay open.
  int input[2], output[2], error[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
      ::pipe2(error, O_CLOEXEC) != 0) {
    std::abort();
  }
  // The parent writes the request from a thread-free loop below; a request
  // larger than the pipe would block, so the helper's output is drained
  // with poll while writing.
  std::vector<std::string> environment_strings;
  for (char** entry = environ; *entry != nullptr; ++entry) environment_strings.emplace_back(*entry);
  for (const std::string& extra : invocation.environment) environment_strings.push_back(extra);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (invocation.standard_input) {
      ::dup2(input[0], 0);
    } else {
      ::close(0);
    }
    if (invocation.close_standard_output) {
      ::close(1);
    } else {
      ::dup2(output[1], 1);
    }
    if (invocation.close_standard_error) {
      ::close(2);
    } else {
      ::dup2(error[1], 2);
    }
    if (!invocation.working_directory.empty() &&
        ::chdir(invocation.working_directory.c_str()) != 0) {
      ::_exit(126);
    }
    // The strings behind argv and envp must stay alive until execve, and a null pointer has to end
    // each array. The arguments are copied because execve's parameter type wants non-const
    // characters.
    std::vector<char*> argv;
    std::string program = invocation.program.empty() ? PELLORA_HELPER_PATH : invocation.program;
    argv.push_back(program.data());
    std::vector<std::string> arguments = invocation.arguments;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment_strings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  ::close(error[1]);
  if (invocation.broken_standard_output) ::close(output[0]);

  ProcessOutcome outcome;
  if (invocation.standard_input) {
    // Feed stdin while draining stdout/stderr so neither side can block.
    ::signal(SIGPIPE, SIG_IGN);
    const std::string& request = *invocation.standard_input;
    std::size_t written = 0;
    ::fcntl(input[1], F_SETFL, O_NONBLOCK);
    bool input_open = true;
    bool output_open = !invocation.broken_standard_output;
    bool error_open = true;
    while (input_open || output_open || error_open) {
      pollfd fds[3];
      nfds_t count = 0;
      int input_slot = -1, output_slot = -1, error_slot = -1;
      if (input_open) {
        // Closing the pipe is what gives the program its end of input; an empty request gets there
        // on the first turn. The loop condition is then tested again, since this may have been the
        // last open pipe.
        if (written == request.size()) {
          ::close(input[1]);
          input_open = false;
          continue;
        }
        input_slot = static_cast<int>(count);
        fds[count++] = {input[1], POLLOUT, 0};
      }
      if (output_open) {
        output_slot = static_cast<int>(count);
        fds[count++] = {output[0], POLLIN, 0};
      }
      if (error_open) {
        error_slot = static_cast<int>(count);
        fds[count++] = {error[0], POLLIN, 0};
      }
      if (::poll(fds, count, -1) < 0) continue;
      if (input_slot >= 0 && fds[input_slot].revents != 0) {
        // A non-blocking write may take only part of the request: if 65536 of 100000 bytes fit,
        // written becomes 65536 and the next turn offers the other 34464.
        const ssize_t n = ::write(input[1], request.data() + written, request.size() - written);
        if (n > 0) {
          written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          ::close(input[1]);
          input_open = false;
        }
      }
      char buffer[65536];
      if (output_slot >= 0 && fds[output_slot].revents != 0) {
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n > 0) outcome.standard_output.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) output_open = false;
      }
      if (error_slot >= 0 && fds[error_slot].revents != 0) {
        const ssize_t n = ::read(error[0], buffer, sizeof buffer);
        if (n > 0) outcome.standard_error.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) error_open = false;
      }
    }
  } else {
    ::close(input[1]);
    char buffer[65536];
    ssize_t n;
    if (!invocation.broken_standard_output) {
      while ((n = ::read(output[0], buffer, sizeof buffer)) > 0) {
        outcome.standard_output.append(buffer, static_cast<std::size_t>(n));
      }
    }
    while ((n = ::read(error[0], buffer, sizeof buffer)) > 0) {
      outcome.standard_error.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (!invocation.broken_standard_output) ::close(output[0]);
  ::close(error[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Just one of these applies to an ended process, so the other field keeps its default: -1 for
  // exit_status or 0 for signal.
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

}  // namespace pellora::testing
