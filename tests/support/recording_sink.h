// Byte sinks for tests: one that keeps everything, one that refuses a
// chosen run.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "json/byte_sink.h"

namespace pellora::testing {

class RecordingSink final : public json::ByteSink {
 public:
  // Refuses the run with this 1-based number (0: refuses none).
  explicit RecordingSink(std::size_t refused_run = 0) : refused_run_(refused_run) {}

  std::expected<void, std::string> append(std::string_view bytes) override {
    if (++runs_seen_ == refused_run_) return std::unexpected(std::string("sink refused"));
    runs_.emplace_back(bytes);
    text_.append(bytes);
    return {};
  }

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const std::vector<std::string>& runs() const { return runs_; }
  [[nodiscard]] std::size_t runs_seen() const { return runs_seen_; }

 private:
  std::size_t refused_run_;
  std::size_t runs_seen_ = 0;
  std::vector<std::string> runs_;
  std::string text_;
};

}  // namespace pellora::testing
