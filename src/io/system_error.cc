#include "io/system_error.h"

#include <cstring>

namespace pellora::io {

std::string system_error_text(int errnum) {
  char buffer[256];
  // The GNU strerror_r returns the text, which need not be in buffer.
  const char* description = strerror_r(errnum, buffer, sizeof buffer);
  return std::string(description) + " (os error " + std::to_string(errnum) + ")";
}

}  // namespace pellora::io
