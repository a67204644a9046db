// Showing arbitrary bytes (a path from the command line) as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace pellora::unicode {

// bytes with each ill-formed sequence replaced by U+FFFD, one replacement
// per maximal subpart of a well-formed sequence (as Unicode recommends).
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

}  // namespace pellora::unicode
