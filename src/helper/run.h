// The helper's entry: command line, request source, dispatch, exit status.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace pellora::helper {

// Reads the request named by the command line (the arguments after the
// program name) and answers it on standard output. Every failure is one
// message; nothing has been written to standard output unless a write
// failed partway.
[[nodiscard]] std::expected<void, std::string> run(std::span<const std::string_view> arguments);

// The process: prepares the standard descriptors and SIGPIPE, installs the
// text recognizer, calls run, prints its message (one line on standard
// error) and returns the exit status, 0 or 1.
[[nodiscard]] int main_with(int argc, char** argv);

}  // namespace pellora::helper
