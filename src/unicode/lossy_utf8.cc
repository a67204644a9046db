/*
 * Copies well-formed steps of next_utf8_step unchanged and writes one U+FFFD for each other step.
 */
#include "unicode/lossy_utf8.h"

#include "unicode/utf8.h"

namespace pellora::unicode {

std::string lossy_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  // Only a first size: a lone bad byte grows to three.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Step step = next_utf8_step(bytes);
    if (step.well_formed) {
      out.append(bytes.substr(0, step.length));
    } else {
      out.append(kReplacement);
    }
    bytes.remove_prefix(step.length);
  }
  return out;
}

}  // namespace pellora::unicode
