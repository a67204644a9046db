#include "engine/tesseract/result_lines.h"

#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/tesseract/text_line.h"
#include "unicode/lossy_utf8.h"
#include "unicode/word_ranges.h"

namespace pellora::apple {
namespace {

// One line while its words are gathered.
struct LineInProgress {
  PixelBox box;
  float confidence = 0;
  TesseractTextLine text;
  // Tesseract's own text of the line and how far its words have been found
  // in it: it tells which words stand apart. Depending on the language data
  // it keeps the page's spacing or sets no space between Chinese or
  // Japanese words.
  std::string tesseract_text;
  std::size_t cursor = 0;
  bool pending_space = false;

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

Ref<VNRecognizedTextObservation> make_observation(LineInProgress line, std::size_t width,
                                                  std::size_t height) {
  // Tesseract's line box normally holds its words already; uniting keeps
  // every word box inside its line even when it does not.
  const auto corners = normalized_corners(united(line.box, line.text.words_box()), width, height);
  auto shared_line = std::make_shared<const TesseractTextLine>(std::move(line.text));
  auto candidate = make_object<VNRecognizedText>(
      NSString::from_utf8(shared_line->text()), line.confidence,
      [shared_line, width, height](NSRange range) {
        return shared_line->box_for_range(range, width, height);
      });
  std::vector<Ref<VNRecognizedText>> candidates;
  candidates.push_back(std::move(candidate));
  return make_object<VNRecognizedTextObservation>(corners[0], corners[1], corners[2], corners[3],
                                                  std::move(candidates));
}

PixelBox box_at(const tesseract::ResultIterator& iterator, tesseract::PageIteratorLevel level) {
  PixelBox box;
  if (!iterator.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom)) return {};
  return box;
}

std::string text_at(const tesseract::ResultIterator& iterator,
                    tesseract::PageIteratorLevel level) {
  const std::unique_ptr<const char[]> text(iterator.GetUTF8Text(level));
  return text == nullptr ? std::string() : std::string(text.get());
}

}  // namespace

std::vector<Ref<VNRecognizedTextObservation>> read_lines(tesseract::TessBaseAPI& api,
                                                         std::size_t width, std::size_t height) {
  std::vector<Ref<VNRecognizedTextObservation>> observations;
  std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
  if (!iterator) return observations;

  // Held by pointer: the optional form of a struct of strings trips a false
  // may-be-uninitialized warning in g++ 12.
  std::unique_ptr<LineInProgress> line;
  const auto finish_line = [&] {
    if (line && !line->text.empty()) {
      observations.push_back(make_observation(std::move(*line), width, height));
    }
    line.reset();
  };
  do {
    if (iterator->Empty(tesseract::RIL_WORD)) continue;
    if (!line || iterator->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      finish_line();
      line = std::make_unique<LineInProgress>();
      line->box = box_at(*iterator, tesseract::RIL_TEXTLINE);
      line->confidence = unit_confidence(iterator->Confidence(tesseract::RIL_TEXTLINE));
      line->tesseract_text = text_at(*iterator, tesseract::RIL_TEXTLINE);
    }
    const std::string word = text_at(*iterator, tesseract::RIL_WORD);
    if (word.empty()) continue;
    const bool spaced = line->spaced_before(word) || line->pending_space;
    const std::string shown = without_direction_marks(unicode::lossy_utf8(word));
    // A ruled line can come back as a word of white space; white space
    // inside a word would break the single spacing of the line's text.
    const auto pieces = unicode::word_ranges(shown);
    if (pieces.empty()) {
      line->pending_space = spaced;
      continue;
    }
    line->pending_space = false;
    const PixelBox box = box_at(*iterator, tesseract::RIL_WORD);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      line->text.add_word(pieces[i].text, box, i > 0 || spaced);
    }
  } while (iterator->Next(tesseract::RIL_WORD));
  finish_line();
  return observations;
}

}  // namespace pellora::apple
