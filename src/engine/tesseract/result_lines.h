// Reading the recognizer's results: its text lines with their words and
// boxes, from Tesseract's result iterator, and the observation each line
// becomes once its place on the raster is known.
#pragma once

#include <tesseract/baseapi.h>

#include <optional>
#include <span>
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
  // Where the line's crop was cleaned of what lies around its ink
  // (keep_only_ink), the crop's place on the page it was cut from and the
  // box it was cut for: the line may be read again uncleaned
  // (read_doubtful_lines_again).
  struct Crop {
    PixelBox crop;
    PixelBox box;
    // The least confidence its other reading is kept at.
    float least_confidence = 0;
    friend bool operator==(const Crop&, const Crop&) = default;
  };
  std::optional<Crop> cleaned_crop;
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

// The lines' confidences, each weighted by its characters (UTF-16 units,
// spaces included); 0 when nothing was read.
[[nodiscard]] double mean_confidence(std::span<const RecognizedLine> lines) noexcept;

// The observation of a line: its corners and its one candidate, whose
// confidence is the line's and whose ranges answer their words' boxes,
// all placed on the raster by frame.
[[nodiscard]] Ref<VNRecognizedTextObservation> make_observation(RecognizedLine line,
                                                                const PageFrame& frame);

}  // namespace pellora::apple
