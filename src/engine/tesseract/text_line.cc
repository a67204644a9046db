#include "engine/tesseract/text_line.h"

#include <algorithm>
#include <limits>

namespace pellora::apple {
namespace {

// UTF-16 code units of well-formed UTF-8: one per sequence, two for the
// four-byte sequences that lie outside the Basic Multilingual Plane.
std::uint64_t utf16_units(std::string_view utf8) noexcept {
  std::uint64_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// The character a well-formed UTF-8 sequence starting at lead encodes.
char32_t decode_at(std::string_view utf8, std::size_t lead) noexcept {
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf8[i]));
  };
  const char32_t first = byte(lead);
  if (first < 0x80) return first;
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
  char32_t value = first & (0x7F >> length);
  for (std::size_t i = 1; i < length && lead + i < utf8.size(); ++i) {
    value = (value << 6) | (byte(lead + i) & 0x3F);
  }
  return value;
}

char32_t first_character(std::string_view utf8) noexcept { return decode_at(utf8, 0); }

char32_t last_character(std::string_view utf8) noexcept {
  std::size_t lead = utf8.size() - 1;
  while (lead > 0 && (static_cast<unsigned char>(utf8[lead]) & 0xC0) == 0x80) --lead;
  return decode_at(utf8, lead);
}

double fraction(int coordinate, std::size_t extent) noexcept {
  const double value = static_cast<double>(coordinate) / static_cast<double>(extent);
  return std::clamp(value, 0.0, 1.0);
}

}  // namespace

bool written_without_spaces(char32_t c) noexcept {
  return (c >= 0x3000 && c <= 0x303F) ||    // CJK symbols and punctuation
         (c >= 0x3040 && c <= 0x30FF) ||    // hiragana, katakana
         (c >= 0x31F0 && c <= 0x31FF) ||    // katakana phonetic extensions
         (c >= 0x3400 && c <= 0x4DBF) ||    // CJK extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||    // CJK unified ideographs
         (c >= 0xF900 && c <= 0xFAFF) ||    // CJK compatibility ideographs
         (c >= 0xFF01 && c <= 0xFF9F) ||    // full-width forms, half-width katakana
         (c >= 0x20000 && c <= 0x3FFFF);    // supplementary ideographic planes
}

PixelBox united(PixelBox a, PixelBox b) noexcept {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

std::array<CGPoint, 4> normalized_corners(PixelBox box, std::size_t width,
                                          std::size_t height) noexcept {
  const double left = fraction(box.left, width);
  const double right = fraction(box.right, width);
  const double top = 1.0 - fraction(box.top, height);
  const double bottom = 1.0 - fraction(box.bottom, height);
  return {CGPoint{left, top}, CGPoint{right, top}, CGPoint{right, bottom},
          CGPoint{left, bottom}};
}

void TesseractTextLine::add_word(std::string_view text, PixelBox box, bool spaced) {
  if (text.empty()) return;
  const bool joined =
      written_without_spaces(last_character_) && written_without_spaces(first_character(text));
  last_character_ = last_character(text);
  if (spaced && !joined && !words_.empty()) {
    text_.push_back(' ');
    ++utf16_length_;
  }
  const std::uint64_t begin = utf16_length_;
  text_.append(text);
  utf16_length_ += utf16_units(text);
  words_box_ = words_.empty() ? box : united(words_box_, box);
  words_.push_back({begin, utf16_length_, box});
}

RangeBox TesseractTextLine::box_for_range(NSRange range, std::size_t width,
                                          std::size_t height) const {
  if (range.length > std::numeric_limits<std::uint64_t>::max() - range.location ||
      range.location + range.length > utf16_length_) {
    return {std::nullopt, "range lies outside the recognized text"};
  }
  const std::uint64_t end = range.location + range.length;
  bool touched = false;
  PixelBox box;
  for (const PlacedWord& word : words_) {
    // An empty range holds no code unit, so it shares none with a word.
    if (range.length > 0 && word.begin < end && range.location < word.end) {
      box = touched ? united(box, word.box) : word.box;
      touched = true;
    }
  }
  if (!touched) return {std::nullopt, "range does not touch a recognized word"};
  return {normalized_corners(box, width, height), std::nullopt};
}

}  // namespace pellora::apple
