// What the process settles before it reads anything.
#pragma once

namespace pellora::helper {

// Opens each closed standard descriptor (0, 1, 2) on /dev/null, so that a
// closed input reads as empty and no file the helper opens can become its
// output; ignores SIGPIPE, so that a write to a pipe whose reader left
// fails with EPIPE instead of ending the process.
void prepare_process() noexcept;

}  // namespace pellora::helper
