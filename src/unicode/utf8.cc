/*
 * Decodes one sequence from the front of a view. Validation and UTF-16 counting both loop over
 * that step and drop its length, which is at least 1, so they end.
 */
#include "unicode/utf8.h"

namespace pellora::unicode {

Utf8Step next_utf8_step(std::string_view bytes) noexcept {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {1, true, lead};
  std::size_t length = 0;
  char32_t value = 0;                     // the lead's payload bits
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 could only start overlong forms, so they count as lone bad bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;  // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, false};
  }
  std::size_t valid = 1;
  while (valid < length && valid < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[valid]);
    const bool fits = valid == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
    if (!fits) break;
    // E2 82 AC: 0x2 becomes 0x82, then 0x20AC.
    value = (value << 6) | (next & 0x3F);
    ++valid;
  }
  // The byte that did not fit is left for the next step: E2 82 6E gives length 2, and 6E is then
  // read by itself.
  if (valid != length) return {valid, false};
  return {length, true, value};
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const Utf8Step step = next_utf8_step(bytes);
    if (!step.well_formed) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

std::uint64_t utf16_length(std::string_view bytes) noexcept {
  std::uint64_t units = 0;
  while (!bytes.empty()) {
    const Utf8Step step = next_utf8_step(bytes);
    units += step.utf16_units();
    bytes.remove_prefix(step.length);
  }
  return units;
}

}  // namespace pellora::unicode
