// ByteSink: where the JSON writer hands its document.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pellora::json {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends a run of bytes, or refuses it with a message. What a sink does
  // with part of a refused run is its own affair; the writer sends nothing
  // after a refusal.
  [[nodiscard]] virtual std::expected<void, std::string> append(std::string_view bytes) = 0;
};

}  // namespace pellora::json
