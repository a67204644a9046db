// Reading a prepared page one way up: its text lines found once by the
// layout analysis, then each recognized on its own (line_images.h).
#pragma once

#include <tesseract/baseapi.h>

#include <vector>

#include "engine/tesseract/line_readers.h"
#include "engine/tesseract/page_frame.h"
#include "engine/tesseract/page_preparation.h"
#include "engine/tesseract/result_lines.h"

namespace pellora::apple {

// The lines read from the page, in reading order, in the pixels of the
// image they were read from, and where that image lies on the raster.
struct PageReading {
  std::vector<RecognizedLine> lines;
  PageFrame frame;

  // The characters read, each weighted by its line's confidence: a page
  // read the wrong way up yields fewer, and less confident, characters.
  [[nodiscard]] double weight() const noexcept;
  // The characters read (UTF-16 units, spaces included).
  [[nodiscard]] double characters() const noexcept;
  // weight() over characters(); 0 when nothing was read.
  [[nodiscard]] double mean_confidence() const noexcept;
};

// Reads prepared turned clockwise by quarter_turns (0 to 3) quarter turns,
// straightened when its text runs at a slant (skew.h): its lines are found
// with layout's analysis (an image of a single line is that line), read by
// readers, and text the analysis left out is looked for
// (leftover_text.h). Throws what a recognizer throws.
[[nodiscard]] PageReading read_page(tesseract::TessBaseAPI& layout, LineReaders& readers,
                                    const PreparedPage& prepared, int quarter_turns);

}  // namespace pellora::apple
