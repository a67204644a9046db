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
#include "valid_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto request = pellora::protocol::parse_request(document);
  if (!request) {
    const std::string& description = request.error();
    if (description.empty() || description.find_first_of("\n\r") != std::string::npos ||
        !pellora::fuzzing::is_valid_utf8(description)) {
      __builtin_trap();
    }
  }
  return 0;
}
