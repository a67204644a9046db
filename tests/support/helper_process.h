// Runs the built helper executable as a host would, and collects what it
// wrote and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellora::testing {

struct ProcessOutcome {
  int exit_status = -1;  // -1 when the process did not exit normally
  int signal = 0;        // the signal that ended it, if any
  std::string standard_output;
  std::string standard_error;
};

struct HelperInvocation {
  std::vector<std::string> arguments;  // after the program name; any bytes
  // Bytes on standard input (then end of input); nullopt starts the helper
  // with descriptor 0 closed.
  std::optional<std::string> standard_input = std::string();
  bool close_standard_output = false;  // start with descriptor 1 closed
  bool close_standard_error = false;   // start with descriptor 2 closed
  // Standard output is a pipe whose reading end is closed before the
  // helper starts.
  bool broken_standard_output = false;
  std::vector<std::string> environment;  // extra NAME=value entries
  // The executable to run; empty runs the helper (its path is fixed at
  // build time).
  std::string program;
  // The folder the program starts in; empty keeps the test's own.
  std::string working_directory;
};

// Runs the invocation's program and waits for it.
ProcessOutcome run_helper(const HelperInvocation& invocation);

}  // namespace pellora::testing
