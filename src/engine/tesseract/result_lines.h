// Reading the recognizer's results: one observation per text line, from
// Tesseract's result iterator.
#pragma once

#include <tesseract/baseapi.h>

#include <cstddef>
#include <vector>

#include "platform/ref.h"
#include "platform/vision.h"

namespace pellora::apple {

// The text lines of api's last recognition, one observation each, in
// Tesseract's reading order; lines without a word with text are left out.
// width and height (both nonzero) are the recognized image's size in
// pixels. Each word is shown as well-formed UTF-8 without Tesseract's
// direction marks and split at any white space inside it (a word of only
// white space is dropped and leaves a space behind); words are spaced as
// Tesseract's own line text spaces them (a word not found there is taken
// as spaced) and joined by TesseractTextLine. A line's corners unite its
// line box with its word boxes; its one candidate's confidence is the
// line's percent scaled to [0, 1].
[[nodiscard]] std::vector<Ref<VNRecognizedTextObservation>> read_lines(
    tesseract::TessBaseAPI& api, std::size_t width, std::size_t height);

}  // namespace pellora::apple
