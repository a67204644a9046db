// Reading the recognizer's results: its text lines with their words and
// boxes, from Tesseract's result iterator, and the observation each line
// becomes once its place on the raster is known.
#pragma once

#include <tesseract/baseapi.h>

#include <vector>

#include "engine/tesseract/page_frame.h"
#include "engine/tesseract/text_line.h"
#include "platform/ref.h"
#include "platform/vision.h"

namespace pellora::apple {

// One text line as the recognizer read it, in the pixels of the image it
// read.
struct RecognizedLine {
  // The line's box united with its words' boxes (Tesseract's line box
  // normally holds its words already; uniting keeps every word box inside
  // its line even when it does not).
  PixelBox box;
  // The line's confidence, Tesseract's percent scaled to [0, 1].
  float confidence = 0;
  TesseractTextLine text;
};

// The text lines of api's last recognition, in Tesseract's reading order,
// their boxes moved by (left, top): where the recognized image lies in the
// image the boxes are wanted in. Lines without a word with text are left
// out. Each word is shown as
// well-formed UTF-8 without Tesseract's direction marks and split at any
// white space inside it (a word of only white space is dropped and leaves
// a space behind); words are spaced as Tesseract's own line text spaces
// them (a word not found there is taken as spaced) and joined by
// TesseractTextLine.
[[nodiscard]] std::vector<RecognizedLine> read_lines(tesseract::TessBaseAPI& api, int left = 0,
                                                     int top = 0);

// The observation of a line: its corners and its one candidate, whose
// confidence is the line's and whose ranges answer their words' boxes,
// all placed on the raster by frame.
[[nodiscard]] Ref<VNRecognizedTextObservation> make_observation(RecognizedLine line,
                                                                const PageFrame& frame);

}  // namespace pellora::apple
