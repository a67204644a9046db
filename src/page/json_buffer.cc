/*
 * Gathers the encoder's runs in one string and measures each run against the room left before
 * copying, so a refused run leaves the earlier text as it was.
 */
#include "page/json_buffer.h"

#include <utility>

namespace pellora::vision {

std::expected<void, std::string> JsonBuffer::append(std::string_view bytes) {
  if (bytes.empty()) return {};
  const std::size_t room = bytes_.size() < kOutputLimit ? kOutputLimit - bytes_.size() : 0;
  if (bytes.size() > room) {
    exceeded_ = true;
    return std::unexpected(std::string("Vision JSON exceeds output limit"));
  }
  bytes_.append(bytes);
  return {};
}

void JsonBuffer::reset() noexcept {
  bytes_.clear();
  exceeded_ = false;
}

std::string JsonBuffer::take() noexcept {
  exceeded_ = false;
  // The exchange guarantees an empty string here, which a plain move would not promise.
  return std::exchange(bytes_, std::string());
}

}  // namespace pellora::vision
