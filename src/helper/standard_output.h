// The helper's standard output as a byte sink.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json/byte_sink.h"

namespace pellora::helper {

// Writes all of bytes to descriptor fd, retrying interrupted and short
// writes; the error is the system error text.
[[nodiscard]] std::expected<void, std::string> write_all(int fd, std::string_view bytes);

class StandardOutputSink final : public json::ByteSink {
 public:
  [[nodiscard]] std::expected<void, std::string> append(std::string_view bytes) override {
    return write_all(1, bytes);
  }
};

}  // namespace pellora::helper
