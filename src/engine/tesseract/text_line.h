// One line of text as the Tesseract engine reports it: its words, each
// separated from the one before by a single space or (where the script
// sets none, as Chinese and Japanese do) by nothing; where each word sits in
// the line's UTF-16 text; and the boxes answered for ranges of that text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tesseract/page_frame.h"
#include "platform/foundation.h"
#include "platform/vision.h"

namespace pellora::apple {

// Whether the character belongs to the scripts written without spaces
// between words: Han ideographs, kana, CJK punctuation and full-width forms.
[[nodiscard]] bool written_without_spaces(char32_t character) noexcept;

class TesseractTextLine {
 public:
  // Appends a word. A single space goes before it when spaced, unless it
  // is the first word or it and the word before meet at two characters
  // written without spaces (recognizers split such text into words of a
  // few characters, which the page does not space). text must be
  // well-formed UTF-8 without white space, and not empty.
  void add_word(std::string_view text, PixelBox box, bool spaced = true);

  // Replaces the box of every word with fit(box).
  template <typename Fit>
  void fit_word_boxes(Fit fit) {
    for (std::size_t i = 0; i < words_.size(); ++i) {
      words_[i].box = fit(words_[i].box);
      words_box_ = i == 0 ? words_[i].box : united(words_box_, words_[i].box);
    }
  }

  [[nodiscard]] bool empty() const noexcept { return words_.empty(); }
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  // The union of the words' boxes; meaningless while the line is empty.
  [[nodiscard]] PixelBox words_box() const noexcept { return words_box_; }

  // The box of every word that the UTF-16 range [location, location +
  // length) shares at least one code unit with, united and placed on the
  // raster by frame. No box and an error description when the range
  // reaches past the text (or its end does not fit in 64 bits) or touches
  // no word (an empty range, or one that covers only spaces).
  [[nodiscard]] RangeBox box_for_range(NSRange range, const PageFrame& frame) const;

 private:
  struct PlacedWord {
    std::uint64_t begin = 0;  // UTF-16 code units into text_
    std::uint64_t end = 0;
    PixelBox box;
  };
  std::string text_;
  std::uint64_t utf16_length_ = 0;
  std::vector<PlacedWord> words_;
  PixelBox words_box_;
  char32_t last_character_ = 0;
};

}  // namespace pellora::apple
