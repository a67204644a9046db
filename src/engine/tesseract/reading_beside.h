// An image of one line read as it is (read_as_one_line) on a core of its
// own, while the caller reads the line's prepared crop, either way up.
//
// An image of one line whose prepared crop reads doubtfully is read the
// other way up, and again as it is: one after the other, the three
// readings took a small line more than twice the time of the command
// line's one. Side by side they take the time of the longest, where the
// second recognizer loads in less. What is read does not depend on
// where: a recognizer of its own, loaded with the same languages, reads
// the line as the caller's would.
#pragma once

#include <future>
#include <optional>

#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/line_readers.h"
#include "engine/tesseract/page_frame.h"
#include "engine/tesseract/page_reading.h"
#include "system/core_placement.h"

namespace pellora::apple {

class ReadingBeside {
 public:
  // Starts reading image (taken over) as read_as_one_line(readers, image,
  // frame, resolution) does, on a thread of its own at a lower priority
  // than the caller's, kept on cores' first core beside the caller's
  // (core_placement.h), with a recognizer that loader makes there (it must
  // be safe to call while the caller's recognizer works); returns at once.
  // Nothing is started when no thread is to be had.
  ReadingBeside(RecognizerLoader loader, PixHandle image, const PageFrame& frame, int resolution,
                system::CorePlacement cores = {});
  // Waits for the reading, if it is still under way.
  ~ReadingBeside();
  ReadingBeside(const ReadingBeside&) = delete;
  ReadingBeside& operator=(const ReadingBeside&) = delete;

  // The quarter turns clockwise of the image being read.
  [[nodiscard]] int quarter_turns() const noexcept { return quarter_turns_; }
  // What was read, once it is; nullopt when nothing was started, the
  // recognizer did not load, or it was taken before. Throws what the
  // recognizer threw.
  [[nodiscard]] std::optional<PageReading> take();

 private:
  int quarter_turns_;
  std::future<std::optional<PageReading>> reading_;
};

}  // namespace pellora::apple
