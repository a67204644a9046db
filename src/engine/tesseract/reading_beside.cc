#include "engine/tesseract/reading_beside.h"

#include <memory>
#include <system_error>
#include <utility>

#include "engine/tesseract/tesseract_threads.h"
#include "system/thread_priority.h"

namespace pellora::apple {

ReadingBeside::ReadingBeside(RecognizerLoader loader, PixHandle image, const PageFrame& frame,
                             int resolution, system::CorePlacement cores)
    : quarter_turns_(frame.quarter_turns()) {
  try {
    reading_ = std::async(std::launch::async,
                          [loader = std::move(loader), image = std::move(image), frame,
                           resolution,
                           cores = std::move(cores)]() mutable -> std::optional<PageReading> {
                            cores.keep_this_thread_beside(1);
                            keep_tesseract_on_this_thread();
                            // The caller's reading goes first where the two share a core.
                            system::lower_this_thread_priority();
                            const std::unique_ptr<tesseract::TessBaseAPI> api = loader();
                            if (!api) return std::nullopt;
                            LineReaders readers(*api, {});
                            return read_as_one_line(readers, std::move(image), frame, resolution);
                          });
  } catch (const std::system_error&) {
    // No thread to be had: the line is read as it is after, if it must be.
  }
}

ReadingBeside::~ReadingBeside() {
  if (reading_.valid()) reading_.wait();
}

std::optional<PageReading> ReadingBeside::take() {
  if (!reading_.valid()) return std::nullopt;
  return reading_.get();
}

}  // namespace pellora::apple
