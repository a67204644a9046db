#include "engine/tesseract/line_readers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>

#include "engine/tesseract/tesseract_threads.h"
#include "system/thread_priority.h"

namespace pellora::apple {
namespace {

// A line that single-line mode finds no words in is mostly a rule, a
// picture's edge or specks, which other readings turn into a few letters:
// what they read is kept only at these confidences. Read again without
// the rejection of noisy rows (read_line), the lines of script on the
// measuring pages read at 0.82 to 0.96, the rules and cells of forms at
// 0.77 or less.
constexpr float kMinUnrejectedLineConfidence = 0.8f;
constexpr float kMinRawLineConfidence = 0.7f;

// The recognizer's setting that drops rows it takes for noise.
constexpr const char* kRejectNoiseRows = "textord_noise_rejrows";
// The recognizer's setting that reads a line it is unsure of inverted too.
constexpr const char* kReadInvertedToo = "tessedit_do_invert";

std::vector<RecognizedLine> recognize_line_as(tesseract::TessBaseAPI& api, const LineImage& line,
                                              int resolution, tesseract::PageSegMode mode) {
  api.SetPageSegMode(mode);
  api.SetImage(line.image.get());
  if (resolution > 0) api.SetSourceResolution(resolution);
  if (!line.read_inverted_too) (void)api.SetVariable(kReadInvertedToo, "0");
  const bool recognized = api.Recognize(nullptr) == 0;
  if (!line.read_inverted_too) (void)api.SetVariable(kReadInvertedToo, "1");
  if (!recognized) return {};
  return read_lines(api, line.left, line.top);
}

std::vector<RecognizedLine> read_line(tesseract::TessBaseAPI& api, const LineImage& line,
                                      int resolution) {
  std::vector<RecognizedLine> read =
      recognize_line_as(api, line, resolution, tesseract::PSM_SINGLE_LINE);
  if (!read.empty()) return read;
  // Single-line mode drops a row as noise when its small pieces (dots,
  // marks, specks) far outnumber its pieces of a letter's size; in some
  // lines of Arabic, whose dots and tall letters count as such pieces,
  // or of Tamil and Bengali, whose signs stand apart or hang from a
  // headline, it drops the whole line. It is read again without that
  // rejection, and, where still no words are found, as a raw line: without
  // the search for words among the pieces of ink, which reads the padding
  // and specks around the line as marks.
  (void)api.SetVariable(kRejectNoiseRows, "0");
  read = recognize_line_as(api, line, resolution, tesseract::PSM_SINGLE_LINE);
  (void)api.SetVariable(kRejectNoiseRows, "1");
  float min_confidence = kMinUnrejectedLineConfidence;
  if (read.empty()) {
    read = recognize_line_as(api, line, resolution, tesseract::PSM_RAW_LINE);
    min_confidence = kMinRawLineConfidence;
  }
  std::erase_if(read, [min_confidence](const RecognizedLine& other_reading) {
    return other_reading.confidence < min_confidence;
  });
  return read;
}

// box cut to the rows of bounds.
PixelBox within_rows(PixelBox box, const PixelBox& bounds) {
  box.top = std::clamp(box.top, bounds.top, bounds.bottom);
  box.bottom = std::clamp(box.bottom, box.top, bounds.bottom);
  return box;
}

std::vector<RecognizedLine> recognize_line(tesseract::TessBaseAPI& api, const LineImage& cropped,
                                           int resolution) {
  const LineImage line = as_read(cropped);
  std::vector<RecognizedLine> read = read_line(api, line, resolution);
  // The recognizer's boxes reach into the margin, where the crop held
  // none of the page: on the page they would take in what lies there (a
  // field's underline, the next line's ascenders).
  const PixelBox crop = crop_on_page(cropped);
  for (RecognizedLine& recognized : read) {
    recognized.box = within_rows(recognized.box, crop);
    recognized.text.fit_word_boxes([&crop](PixelBox box) { return within_rows(box, crop); });
    if (cropped.cleaned) recognized.cleaned_crop = RecognizedLine::Crop{crop, cropped.box};
  }
  return read;
}

}  // namespace

// The lines still to read, shared by the threads reading them.
class LineQueue {
 public:
  LineQueue(std::span<const LineImage> lines, int resolution)
      : lines_(lines), resolution_(resolution), results_(lines.size()), order_(lines.size()) {
    // Longest first: the recognizer's time grows with a line's length over
    // its height, and the threads then run out of lines at about the same
    // time, rather than one reading the page's last long line alone.
    // Lines of one shape stay in page order.
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    const auto aspect = [lines](std::size_t i) {
      const Pix* image = lines[i].image.get();
      const int height = std::max(1, pixGetHeight(image));
      return static_cast<double>(pixGetWidth(image)) / height;
    };
    std::ranges::sort(order_, [&aspect](std::size_t a, std::size_t b) {
      const double aspect_a = aspect(a);
      const double aspect_b = aspect(b);
      return aspect_a != aspect_b ? aspect_a > aspect_b : a < b;
    });
  }

  // Reads lines with api until none is left or a recognizer has failed;
  // then, while other recognizers still read their last lines, the images
  // second_look asked for; then lets go of api's last image. The one
  // recognizer that asks (ask_after) asks between its lines, as soon as
  // the lines it asks after are read, and once it has none left to read
  // waits for them.
  void work(tesseract::TessBaseAPI& api, bool asks = false) noexcept {
    keep_tesseract_on_this_thread();
    try {
      for (;;) {
        if (asks && !ask_if_due(false)) break;
        const std::size_t next = next_.fetch_add(1);
        if (next >= lines_.size()) break;
        const std::size_t i = order_[next];
        results_[i] = recognize_line(api, lines_[i], resolution_);
        std::optional<LineImage> again;
        if (second_look_) again = second_look_(lines_[i], results_[i]);
        const std::lock_guard lock(waiting_mutex_);
        if (again) waiting_.emplace_back(i, std::move(*again));
        ++finished_;
        if (next < asked_after_) ++finished_before_asking_;
        waiting_changed_.notify_all();
      }
      if (asks) ask_if_due(true);
      if (second_look_) read_while_others_read(api);
    } catch (...) {
      {
        const std::lock_guard lock(failure_mutex_);
        if (!failure_) failure_ = std::current_exception();
        next_ = lines_.size();
      }
      const std::lock_guard lock(waiting_mutex_);
      failed_ = true;
      waiting_changed_.notify_all();
    }
    api.Clear();
  }

  // From now on, each line once read is offered to second_look (called on
  // the thread that read it, possibly on several at once), and the image
  // it returns is read by a recognizer that runs out of lines while others
  // still read theirs.
  void look_again_with(SecondLook second_look) { second_look_ = std::move(second_look); }

  // Has the recognizer that works with asks set ask go_on, once the first
  // count lines handed out are read (whoever read them), whether to read
  // on: given result i for line i of those, empty for the others, and
  // those lines' indexes. The other recognizers read on meanwhile; once it
  // returns false, no line is handed out any more, and the queue is
  // stopped.
  void ask_after(std::size_t count, SampleCheck go_on) {
    asked_after_ = std::min(count, lines_.size());
    go_on_ = std::move(go_on);
  }
  // Whether go_on returned false; asked only while no thread works.
  [[nodiscard]] bool stopped() const noexcept { return stopped_; }

  std::vector<std::vector<RecognizedLine>> results() && {
    if (failure_) std::rethrow_exception(failure_);
    return std::move(results_);
  }
  // The results, and for line i what the image second_look returned for
  // it read (nothing where it was not read before every line was).
  LinesRead lines_read() && {
    LinesRead read;
    read.lines = std::move(*this).results();
    read.again = std::move(read_again_);
    return read;
  }

 private:
  // The images second_look asked for, read while others still read their
  // last lines; each is taken at most once, and only before the last line
  // is read: reading one after would hold up the page.
  void read_while_others_read(tesseract::TessBaseAPI& api) {
    std::unique_lock lock(waiting_mutex_);
    const auto done = [this] { return finished_ >= lines_.size() || failed_ || stopped_; };
    for (;;) {
      waiting_changed_.wait(lock, [&] { return !waiting_.empty() || done(); });
      if (waiting_.empty() || done()) return;
      auto [i, image] = std::move(waiting_.back());
      waiting_.pop_back();
      lock.unlock();
      std::vector<RecognizedLine> read = recognize_line(api, image, resolution_);
      lock.lock();
      read_again_[i] = std::move(read);
    }
  }

  // Asks go_on where it is still to be asked and the lines it is asked
  // after are read (waiting for them where wait is set); false once it has
  // returned false. Not asked once a recognizer has failed.
  bool ask_if_due(bool wait) {
    {
      std::unique_lock lock(waiting_mutex_);
      if (!go_on_ || asked_) return !stopped_;
      const auto sample_read = [this] {
        return finished_before_asking_ >= asked_after_ || failed_;
      };
      if (wait) waiting_changed_.wait(lock, sample_read);
      if (!sample_read()) return true;
      if (failed_) return false;
      asked_ = true;
    }
    // The lines asked after are no longer written to.
    std::vector<std::vector<RecognizedLine>> sample(lines_.size());
    for (std::size_t next = 0; next < asked_after_; ++next) {
      sample[order_[next]] = results_[order_[next]];
    }
    if (go_on_(sample, std::span(order_).first(asked_after_))) return true;
    next_ = lines_.size();
    const std::lock_guard lock(waiting_mutex_);
    stopped_ = true;
    waiting_changed_.notify_all();
    return false;
  }

  std::span<const LineImage> lines_;
  int resolution_;
  std::vector<std::vector<RecognizedLine>> results_;
  // The lines' indexes in the order they are taken.
  std::vector<std::size_t> order_;
  std::atomic<std::size_t> next_{0};
  // How many lines handed out first go_on is asked after.
  std::size_t asked_after_ = 0;
  SampleCheck go_on_;
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
  SecondLook second_look_;
  // Guards what follows.
  std::mutex waiting_mutex_;
  std::condition_variable waiting_changed_;
  // Lines read so far, the images second_look asked for and not yet taken
  // (with their lines' indexes), what those taken read, and whether a
  // recognizer has failed.
  std::size_t finished_ = 0;
  std::size_t finished_before_asking_ = 0;
  bool asked_ = false;
  bool stopped_ = false;
  std::vector<std::pair<std::size_t, LineImage>> waiting_;
  std::vector<std::optional<std::vector<RecognizedLine>>> read_again_ =
      std::vector<std::optional<std::vector<RecognizedLine>>>(lines_.size());
  bool failed_ = false;
};

LineReaders::LineReaders(tesseract::TessBaseAPI& primary, RecognizerLoader loader,
                         system::CorePlacement cores)
    : primary_(primary), loader_(std::move(loader)), cores_(std::move(cores)) {}

LineReaders::~LineReaders() {
  for (auto& loading : loading_) {
    if (loading.valid()) loading.wait();
  }
}

void LineReaders::start_helpers(int count) {
  for (int i = 0; i < count; ++i) {
    const int helper = helpers() + 1;
    loading_.push_back(std::async(std::launch::async, [loader = loader_, &cores = cores_, helper] {
      cores.keep_this_thread_beside(helper);
      keep_tesseract_on_this_thread();
      // Wanted only once the page's lines are found.
      system::lower_this_thread_priority();
      return loader();
    }));
  }
}

int LineReaders::helpers() const noexcept {
  return static_cast<int>(ready_.size() + loading_.size());
}

std::vector<std::vector<RecognizedLine>> LineReaders::read(std::span<const LineImage> lines,
                                                           int resolution) {
  LineQueue queue(lines, resolution);
  work_through(queue);
  return std::move(queue).results();
}

LinesRead LineReaders::read(std::span<const LineImage> lines, int resolution,
                            SecondLook second_look) {
  LineQueue queue(lines, resolution);
  queue.look_again_with(std::move(second_look));
  work_through(queue);
  return std::move(queue).lines_read();
}

std::optional<LinesRead> LineReaders::read_unless(
    std::span<const LineImage> lines, int resolution, std::size_t first,
    const SampleCheck& go_on,
    SecondLook second_look) {
  LineQueue queue(lines, resolution);
  queue.ask_after(first, go_on);
  if (second_look) queue.look_again_with(std::move(second_look));
  work_through(queue);
  if (queue.stopped()) return std::nullopt;
  return std::move(queue).lines_read();
}

std::vector<std::vector<RecognizedLine>> LineReaders::read_alone(std::span<const LineImage> lines,
                                                                 int resolution) {
  std::vector<std::vector<RecognizedLine>> read;
  read.reserve(lines.size());
  for (const LineImage& line : lines) read.push_back(recognize_line(primary_, line, resolution));
  return read;
}

void LineReaders::work_through(LineQueue& queue) {
  {
    std::vector<std::jthread> threads;
    // Helper n, loaded or loading, reads on the core it loaded on.
    int helper = 0;
    for (auto& ready : ready_) {
      threads.emplace_back([&queue, &cores = cores_, api = ready.get(), n = ++helper] {
        cores.keep_this_thread_beside(n);
        queue.work(*api);
      });
    }
    // A helper still loading joins as soon as it is ready; one that failed
    // to load leaves the lines to the others.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> arrived(loading_.size());
    for (std::size_t i = 0; i < loading_.size(); ++i) {
      threads.emplace_back([&queue, &cores = cores_, &loading = loading_[i], &slot = arrived[i],
                            n = ++helper] {
        cores.keep_this_thread_beside(n);
        try {
          slot = loading.get();
        } catch (...) {
          return;
        }
        if (slot) queue.work(*slot);
      });
    }
    queue.work(primary_, /*asks=*/true);
    threads.clear();  // joins
    loading_.clear();
    for (auto& helper : arrived) {
      if (helper) ready_.push_back(std::move(helper));
    }
  }
}

}  // namespace pellora::apple
