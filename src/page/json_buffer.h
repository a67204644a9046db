// JsonBuffer: an in-memory byte sink that never holds more than the page
// output limit.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "json/byte_sink.h"
#include "model/page_encoding.h"

namespace pellora::vision {

class JsonBuffer final : public json::ByteSink {
 public:
  // A document of exactly this many bytes fits.
  static constexpr std::size_t kOutputLimit = model::kPageDocumentLimitBytes;

  // Starts empty, with no storage reserved.
  JsonBuffer() = default;

  // Appends the run whole, or refuses it whole with "Vision JSON exceeds
  // output limit" when it would take the text past kOutputLimit; a refusal
  // sets the exceeded flag. An empty run is always accepted.
  [[nodiscard]] std::expected<void, std::string> append(std::string_view bytes) override;

  [[nodiscard]] std::string_view bytes() const noexcept { return bytes_; }
  // Whether a run was refused since construction or the last reset().
  [[nodiscard]] bool exceeded() const noexcept { return exceeded_; }

  // Empties the text and clears the flag; the storage is kept for reuse.
  void reset() noexcept;

  // Hands the text over; the buffer is left empty, without storage.
  [[nodiscard]] std::string take() noexcept;

 private:
  std::string bytes_;
  bool exceeded_ = false;
};

}  // namespace pellora::vision
