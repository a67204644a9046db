// Feeds arbitrary bytes to the request parser. Besides the sanitizers'
// findings it traps on a description that is empty, spans more than one
// line or is not valid UTF-8, since the helper prints it as its one line of
// standard error.
//
// Run from the source folder, e.g.:
//   read_request_fuzzer -dict=fuzz/read_request.dict -max_len=65536 \
//       /tmp/new_inputs fuzz/corpus/read_request
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/read_request.h"

namespace {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
      code_point = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      code_point = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      code_point = byte & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    const bool overlong =
        (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (overlong || surrogate || code_point > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto request = pellora::protocol::parse_request(document);
  if (!request) {
    const std::string& description = request.error();
    if (description.empty() || description.find_first_of("\n\r") != std::string::npos ||
        !is_valid_utf8(description)) {
      __builtin_trap();
    }
  }
  return 0;
}
