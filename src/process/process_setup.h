// The conventions every executable of the project keeps: what the process
// settles before it reads anything, its arguments, and how it reports the
// outcome of its run.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pellora::process {

// Opens each closed standard descriptor (0, 1, 2) on /dev/null, so that a
// closed input reads as empty and no file the process opens can become its
// output; ignores SIGPIPE, so that a write to a pipe whose reader left
// fails with EPIPE instead of ending the process.
void prepare_process() noexcept;

// The arguments after the program name, as the bytes they are.
[[nodiscard]] std::vector<std::string_view> arguments_after_program(int argc, char** argv);

// The exit status for a run's outcome: 0 after success; after an error,
// its message and one line feed go to standard error and the status is 1.
[[nodiscard]] int report_outcome(std::expected<void, std::string> outcome);

}  // namespace pellora::process
