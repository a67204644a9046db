#include "engine/tesseract/result_lines.h"

#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/tesseract/text_line.h"
#include "unicode/lossy_utf8.h"
#include "unicode/utf8.h"
#include "unicode/word_ranges.h"

namespace pellora::apple {
namespace {

// One line while its words are gathered.
struct LineInProgress {
  RecognizedLine line;
  // Tesseract's own text of the line and how far its words have been found
  // in it: it tells which words stand apart. Depending on the language data
  // it keeps the page's spacing or sets no space between Chinese or
  // Japanese words.
  std::string tesseract_text;
  std::size_t cursor = 0;
  bool pending_space = false;
  bool dropped_word = false;

  // Whether the word, as Tesseract spells it, has space before it in the
  // line's text; a word that cannot be found there is taken as spaced.
  bool spaced_before(std::string_view word) {
    std::size_t at = cursor;
    while (at < tesseract_text.size() && tesseract_text[at] == ' ') ++at;
    if (tesseract_text.compare(at, word.size(), word) != 0) return true;
    const bool spaced = at > cursor;
    cursor = at + word.size();
    return spaced;
  }
};

float unit_confidence(float percent) noexcept {
  const float scaled = percent / 100.0f;
  if (!(scaled >= 0.0f)) return 0.0f;  // also NaN
  return std::min(scaled, 1.0f);
}

// Whether a word is what the recognizer makes of a ruled line or a check
// box rather than text: bars, brackets and the like, with at most some
// dashes and dots beside them, and no letter or digit.
bool is_rule_artefact(std::string_view word) {
  constexpr std::u32string_view kRuleMarks = U"|\u00A6[]{}()\\\u00A9\u00AE\u00A2";
  constexpr std::u32string_view kBeside = U"_-\u2014\u2013=.,:;'\"`~\u2018\u2019";
  bool marked = false;
  while (!word.empty()) {
    const unicode::Utf8Step step = unicode::next_utf8_step(word);
    word.remove_prefix(step.length);
    if (kRuleMarks.find(step.character) != std::u32string_view::npos) {
      marked = true;
    } else if (kBeside.find(step.character) == std::u32string_view::npos) {
      return false;
    }
  }
  return marked;
}

// Tesseract marks runs against the paragraph's direction with U+200E and
// U+200F; the words are already in reading order, so the marks go.
std::string without_direction_marks(std::string text) {
  for (const std::string_view mark : {std::string_view("\u200E"), std::string_view("\u200F")}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.erase(at, mark.size());
    }
  }
  return text;
}

// Tesseract's Tamil data ends every word whose last letter carries a pulli
// with a zero-width non-joiner (U+200C), also before a full stop. There it
// keeps nothing from joining, and a search for the word as printed does
// not find it: a non-joiner goes where no letter follows it (at the end of
// the word, before ASCII or general punctuation).
std::string without_dangling_non_joiners(std::string text) {
  constexpr std::string_view kNonJoiner = "\u200C";
  for (std::size_t at = text.find(kNonJoiner); at != std::string::npos;
       at = text.find(kNonJoiner, at)) {
    const std::string_view rest = std::string_view(text).substr(at + kNonJoiner.size());
    if (!rest.empty()) {
      const char32_t next = unicode::next_utf8_step(rest).character;
      const bool punctuation = next >= U'\u2000' && next <= U'\u206F';
      if (next >= 0x80 && !punctuation) {
        at += kNonJoiner.size();
        continue;
      }
    }
    text.erase(at, kNonJoiner.size());
  }
  return text;
}

// Han ideographs and kana: letters of text that takes full-width marks.
bool is_han_or_kana(char32_t c) noexcept {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// Marks that close a clause or a bracket, ASCII or full-width.
bool is_closing_mark(char32_t c) noexcept {
  constexpr std::u32string_view kMarks = U",.:;!?)]}";
  return kMarks.find(c) != std::u32string_view::npos || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20);
}

// The last two characters of text, well-formed UTF-8 (U+0000 for those it
// lacks). Only its tail is read: a line's text grows word by word.
struct LastCharacters {
  char32_t second_last = 0;
  char32_t last = 0;
};
LastCharacters last_characters(std::string_view text) {
  // Two characters take at most eight bytes; the tail starts at the first
  // byte that begins a character.
  std::size_t start = text.size() - std::min<std::size_t>(text.size(), 8);
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  LastCharacters last;
  for (std::string_view tail = text.substr(start); !tail.empty();) {
    const unicode::Utf8Step step = unicode::next_utf8_step(tail);
    last = {last.last, step.character};
    tail.remove_prefix(step.length);
  }
  return last;
}

// The full-width form of an ASCII mark that Chinese and Japanese set full
// width; nothing for any other character.
std::string_view full_width_mark(char32_t c) noexcept {
  switch (c) {
    case U',': return "\uFF0C";
    case U':': return "\uFF1A";
    case U';': return "\uFF1B";
    case U'!': return "\uFF01";
    case U'?': return "\uFF1F";
    default: return {};
  }
}

// word with each comma, colon, semicolon, exclamation or question mark
// that follows a Han or kana character (for its first, the character
// before the word) in its full-width form, as it is printed: Tesseract's
// Chinese data reads the full-width comma of most lines as an ASCII one.
std::string with_full_width_marks(char32_t before, std::string_view word) {
  char32_t previous = before;
  std::string marked;
  marked.reserve(word.size());
  while (!word.empty()) {
    const unicode::Utf8Step step = unicode::next_utf8_step(word);
    const std::string_view full_width = full_width_mark(step.character);
    if (!full_width.empty() && is_han_or_kana(previous)) {
      marked += full_width;
    } else {
      marked += word.substr(0, step.length);
    }
    previous = step.character;
    word.remove_prefix(step.length);
  }
  return marked;
}

// Whether a word stands against the text before it (ending in before)
// though the recognizer spaced it: Tesseract's Traditional Chinese data
// sets its commas apart from the characters on either side ("淺 , 船"),
// which in Chinese and Japanese stand against them.
bool stands_against(LastCharacters before, std::string_view word) {
  if (word.empty()) return false;
  const char32_t next = unicode::next_utf8_step(word).character;
  if (written_without_spaces(before.last) && is_closing_mark(next)) return true;
  return is_closing_mark(before.last) && written_without_spaces(before.second_last) &&
         written_without_spaces(next);
}

PixelBox box_at(const tesseract::ResultIterator& iterator, tesseract::PageIteratorLevel level,
                int left, int top) {
  PixelBox box;
  if (!iterator.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom)) return {};
  return {box.left + left, box.top + top, box.right + left, box.bottom + top};
}

std::string text_at(const tesseract::ResultIterator& iterator,
                    tesseract::PageIteratorLevel level) {
  const std::unique_ptr<const char[]> text(iterator.GetUTF8Text(level));
  return text == nullptr ? std::string() : std::string(text.get());
}

}  // namespace

double mean_confidence(std::span<const RecognizedLine> lines) noexcept {
  double weight = 0;
  double characters = 0;
  for (const RecognizedLine& line : lines) {
    const auto length = static_cast<double>(unicode::utf16_length(line.text.text()));
    weight += line.confidence * length;
    characters += length;
  }
  return characters > 0 ? weight / characters : 0;
}

std::vector<RecognizedLine> read_lines(tesseract::TessBaseAPI& api, int left, int top) {
  std::vector<RecognizedLine> lines;
  std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
  if (!iterator) return lines;

  // Held by pointer: the optional form of a struct of strings trips a false
  // may-be-uninitialized warning in g++ 12.
  std::unique_ptr<LineInProgress> line;
  const auto finish_line = [&] {
    if (line && !line->line.text.empty()) {
      // A line whose artefacts were dropped is as wide as its words.
      line->line.box = line->dropped_word ? line->line.text.words_box()
                                          : united(line->line.box, line->line.text.words_box());
      lines.push_back(std::move(line->line));
    }
    line.reset();
  };
  do {
    if (iterator->Empty(tesseract::RIL_WORD)) continue;
    if (!line || iterator->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      finish_line();
      line = std::make_unique<LineInProgress>();
      line->line.box = box_at(*iterator, tesseract::RIL_TEXTLINE, left, top);
      line->line.confidence = unit_confidence(iterator->Confidence(tesseract::RIL_TEXTLINE));
      line->tesseract_text = text_at(*iterator, tesseract::RIL_TEXTLINE);
    }
    const std::string word = text_at(*iterator, tesseract::RIL_WORD);
    if (word.empty()) continue;
    const bool spaced = line->spaced_before(word) || line->pending_space;
    const LastCharacters before = last_characters(line->line.text.text());
    const std::string shown = with_full_width_marks(
        before.last,
        without_dangling_non_joiners(without_direction_marks(unicode::lossy_utf8(word))));
    // A ruled line can come back as a word of white space; white space
    // inside a word would break the single spacing of the line's text.
    const auto pieces = unicode::word_ranges(shown);
    if (pieces.empty()) {
      line->pending_space = spaced;
      continue;
    }
    if (is_rule_artefact(shown)) {
      line->pending_space = spaced;
      line->dropped_word = true;
      continue;
    }
    line->pending_space = false;
    const PixelBox box = box_at(*iterator, tesseract::RIL_WORD, left, top);
    const bool set_apart = spaced && !stands_against(before, pieces[0].text);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      line->line.text.add_word(pieces[i].text, box, i > 0 || set_apart);
    }
  } while (iterator->Next(tesseract::RIL_WORD));
  finish_line();
  return lines;
}

Ref<VNRecognizedTextObservation> make_observation(RecognizedLine line, const PageFrame& frame) {
  const auto corners = frame.normalized_corners(line.box);
  auto shared_line = std::make_shared<const TesseractTextLine>(std::move(line.text));
  auto candidate = make_object<VNRecognizedText>(
      NSString::from_utf8(shared_line->text()), line.confidence,
      [shared_line, frame](NSRange range) { return shared_line->box_for_range(range, frame); });
  std::vector<Ref<VNRecognizedText>> candidates;
  candidates.push_back(std::move(candidate));
  return make_object<VNRecognizedTextObservation>(corners[0], corners[1], corners[2], corners[3],
                                                  std::move(candidates));
}

}  // namespace pellora::apple
