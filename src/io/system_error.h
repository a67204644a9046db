// The form in which every message embeds an operating-system error.
#pragma once

#include <string>

namespace pellora::io {

// The system's description of errnum, then " (os error N)", e.g.
// "No such file or directory (os error 2)".
[[nodiscard]] std::string system_error_text(int errnum);

}  // namespace pellora::io
