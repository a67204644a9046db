#include "engine/tesseract/text_line.h"

#include <algorithm>
#include <limits>

#include "unicode/utf8.h"

namespace pellora::apple {
namespace {

// The first and the last character of well-formed UTF-8, which must not
// be empty.
char32_t first_character(std::string_view utf8) noexcept {
  return unicode::next_utf8_step(utf8).character;
}

char32_t last_character(std::string_view utf8) noexcept {
  // The last sequence starts at the last byte that does not continue one.
  std::size_t lead = utf8.size() - 1;
  while (lead > 0 && (static_cast<unsigned char>(utf8[lead]) & 0xC0) == 0x80) --lead;
  return unicode::next_utf8_step(utf8.substr(lead)).character;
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
  utf16_length_ += unicode::utf16_length(text);
  words_box_ = words_.empty() ? box : united(words_box_, box);
  words_.push_back({begin, utf16_length_, box});
}

RangeBox TesseractTextLine::box_for_range(NSRange range, const PageFrame& frame) const {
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
  return {frame.normalized_corners(box), std::nullopt};
}

}  // namespace pellora::apple
