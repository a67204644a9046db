// The recognizers that read a page's lines, each line on its own: the
// engine's own on the calling thread and, when a page has work enough and
// the machine cores to spare, helpers loaded with the same language data
// on threads of their own.
//
// A line is recognized the same way whichever recognizer reads it, and
// its result is kept in the line's place, so the page comes out the same
// byte for byte however many recognizers read it. Tesseract's own
// threads stay off (engine.cc).
#pragma once

#include <tesseract/baseapi.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/tesseract/line_images.h"
#include "engine/tesseract/result_lines.h"
#include "system/core_placement.h"

namespace pellora::apple {

// A recognizer loaded with the page's languages, or null when loading
// fails.
using RecognizerLoader = std::function<std::unique_ptr<tesseract::TessBaseAPI>()>;

// Offered each line once it is read, with what it read (on the thread
// that read it, possibly on several threads at once): another image to
// read of it (its crop uncleaned, say), or nothing.
using SecondLook = std::function<std::optional<LineImage>(const LineImage& line,
                                                          const std::vector<RecognizedLine>& read)>;

// Asked by read_unless whether to read the rest of a page's lines, given
// what its first lines read (result i for line i, empty for the others)
// and which lines they were (their indexes, in the order they were taken).
using SampleCheck = std::function<bool(const std::vector<std::vector<RecognizedLine>>& read,
                                       std::span<const std::size_t> sample)>;

// What read returns where it was given a SecondLook.
struct LinesRead {
  // What line i reads as, in the page's pixels.
  std::vector<std::vector<RecognizedLine>> lines;
  // What the second look's image of line i reads as, where a recognizer
  // that had run out of lines to read read it while another still read
  // its last; nothing where it was not read so (nor asked for). Read after
  // every line is, it would hold up the page.
  std::vector<std::optional<std::vector<RecognizedLine>>> again;
};

class LineQueue;

class LineReaders {
 public:
  // primary, borrowed, reads on the calling thread; helpers are made with
  // loader, which must be safe to call on another thread while primary
  // works, and helper i (from 1) loads and reads kept on cores' ith core
  // beside the calling thread's (core_placement.h).
  LineReaders(tesseract::TessBaseAPI& primary, RecognizerLoader loader,
              system::CorePlacement cores = {});
  // Waits for helpers still loading and frees every helper.
  ~LineReaders();
  LineReaders(const LineReaders&) = delete;
  LineReaders& operator=(const LineReaders&) = delete;

  // Starts loading count more helpers, each on a thread of its own, and
  // returns at once: they load while the caller finds the lines.
  void start_helpers(int count);
  // Helpers started so far, loaded or loading.
  [[nodiscard]] int helpers() const noexcept;
  // Where the helpers are kept; other work beside the page goes with the
  // first.
  [[nodiscard]] const system::CorePlacement& cores() const noexcept { return cores_; }

  // Each line recognized on its own as a single line of text, told
  // resolution pixels per inch (0: unknown); result i holds what line i
  // reads as, in the page's pixels. The primary and every helper (one
  // still loading joins when ready) take the next line not yet taken,
  // the longest (for its height) first.
  // What a recognizer throws is thrown here once every thread has
  // stopped.
  [[nodiscard]] std::vector<std::vector<RecognizedLine>> read(std::span<const LineImage> lines,
                                                              int resolution);
  // As read, and each line offered to second_look once it is read; what
  // it asks for is read where a recognizer would otherwise wait for
  // another to finish (so only where more than one reads).
  [[nodiscard]] LinesRead read(std::span<const LineImage> lines, int resolution,
                               SecondLook second_look);
  // As read, but go_on is asked, once the first lines taken (the longest)
  // are read, whether to read the rest: nothing comes back where it
  // returns false. It is called on the calling thread, between the lines
  // its recognizer reads, and not at all when a recognizer has failed; it
  // may read with read_alone. The helpers read on meanwhile rather than
  // wait for it idle: where it returns false, what they read is thrown
  // away once each has read the line it was reading. Lines are offered to
  // second_look (where given) as they are read.
  [[nodiscard]] std::optional<LinesRead> read_unless(std::span<const LineImage> lines,
                                                     int resolution, std::size_t first,
                                                     const SampleCheck& go_on,
                                                     SecondLook second_look = {});
  // Each line recognized as read does, by the caller's own recognizer
  // alone, on the calling thread; for read_unless's go_on.
  [[nodiscard]] std::vector<std::vector<RecognizedLine>> read_alone(
      std::span<const LineImage> lines, int resolution);

 private:
  // Reads the queue's lines with the primary and every helper until its
  // end, helpers still loading joining when ready.
  void work_through(LineQueue& queue);

  tesseract::TessBaseAPI& primary_;
  RecognizerLoader loader_;
  system::CorePlacement cores_;
  std::vector<std::unique_ptr<tesseract::TessBaseAPI>> ready_;
  std::vector<std::future<std::unique_ptr<tesseract::TessBaseAPI>>> loading_;
};

}  // namespace pellora::apple
