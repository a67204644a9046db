// The helper's standard output as a byte sink.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "io/write.h"
#include "json/byte_sink.h"

namespace pellora::helper {

class StandardOutputSink final : public json::ByteSink {
 public:
  [[nodiscard]] std::expected<void, std::string> append(std::string_view bytes) override {
    return io::write_all(1, bytes);
  }
};

}  // namespace pellora::helper
