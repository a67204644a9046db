#include "engine/tesseract/page_reading.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/tesseract/detected_lines.h"
#include "engine/tesseract/ink_fitting.h"
#include "engine/tesseract/leftover_text.h"
#include "engine/tesseract/line_images.h"
#include "engine/tesseract/line_readers.h"
#include "engine/tesseract/reading_order.h"
#include "engine/tesseract/ruled_lines.h"
#include "engine/tesseract/single_line.h"
#include "engine/tesseract/skew.h"
#include "engine/tesseract/thresholding.h"
#include "system/cores.h"
#include "system/thread_priority.h"
#include "unicode/utf8.h"

namespace pellora::apple {
namespace {

// A page read as "lines" of fewer characters than this on average, over
// at least this many lines, reads as columns of letters.
constexpr double kMinCharactersInALine = 3;
constexpr std::size_t kMinLinesForColumnsOfLetters = 4;

// Leftover text is mostly noise, check boxes and scraps of rules; what is
// read there is kept only when read with at least this confidence.
constexpr float kMinLeftoverConfidence = 0.7f;

// The detector looks for lines on a page where the layout analysis left at
// least this many rows of text out of its lines: a form's fields and
// cells, a table's columns, a receipt's prices. Fewer (a line on a
// highlighter band, a caption) are read where they were left, without the
// network's second or more; on the measuring pages no page with fewer
// than four read better for it.
constexpr std::size_t kMinRowsLeftForDetector = 4;

// The detector looks at a page scaled so its words are this tall (pixels):
// about the text size the network was trained on. On the measuring pages
// 32 and 40 found the same lines, in more time.
constexpr double kDetectorTextHeight = 24;

// What the detector found on a page, or why it failed. (Not a
// std::expected: g++ 12 takes one destroyed inside a future for a free of
// memory never allocated.)
struct Detection {
  std::vector<TextBox> boxes;
  std::string error;
};

// The future start(policy) returns: its work on a thread of its own when
// on_own_thread and a thread can be had, else deferred, done when its
// result is first wanted.
template <typename Start>
auto started(bool on_own_thread, const Start& start) {
  try {
    return start(on_own_thread ? std::launch::async : std::launch::deferred);
  } catch (const std::system_error&) {
    return start(std::launch::deferred);  // no thread to be had
  }
}

// The page turned, its ink with it.
struct UprightPage {
  PixHandle image;
  PixHandle binary;
  PageFrame frame;
};

UprightPage turned(const PreparedPage& prepared, int quarter_turns) {
  if (quarter_turns == 0) {
    return {PixHandle(pixClone(prepared.image.get())), PixHandle(pixClone(prepared.binary.get())),
            prepared.frame};
  }
  return {PixHandle(pixRotateOrth(prepared.image.get(), quarter_turns)),
          PixHandle(pixRotateOrth(prepared.binary.get(), quarter_turns)),
          prepared.frame.turned(quarter_turns)};
}

// line with every word's box, and its own, shrunk to the ink it holds
// (ink_fitting.h).
void fit_to_ink(RecognizedLine& line, Pix* ink, Pix* image) {
  if (line.text.empty()) return;
  line.text.fit_word_boxes([ink, image](PixelBox box) { return ink_box(ink, image, box); });
  line.box = united(ink_box(ink, nullptr, line.box), line.text.words_box());
}

// The reading with every line fitted to its ink.
PageReading fitted_to_ink(PageReading reading, Pix* ink, Pix* image) {
  for (RecognizedLine& line : reading.lines) fit_to_ink(line, ink, image);
  return reading;
}

// Appends to lines what was read of the crop line: its lines, or, where
// nothing was read of a cleaned crop, a line without text in its place
// that read_doubtful_lines_again reads again uncleaned, keeping what it
// reads there at least_confidence or more (a faint line found in pieces
// may have pieces that read as nothing cleaned).
void append_read(std::vector<RecognizedLine>& lines, std::vector<RecognizedLine> read,
                 const LineImage& line, float least_confidence = 0) {
  if (read.empty() && line.cleaned && line.image) {
    RecognizedLine unread;
    unread.box = line.box;
    unread.cleaned_crop = RecognizedLine::Crop{crop_on_page(line), line.box, least_confidence};
    lines.push_back(std::move(unread));
    return;
  }
  for (RecognizedLine& recognized : read) lines.push_back(std::move(recognized));
}

// The mean confidence of the lines of reading at indexes
// (mean_confidence).
double mean_confidence_at(const PageReading& reading, std::span<const std::size_t> indexes) {
  std::vector<RecognizedLine> lines;
  lines.reserve(indexes.size());
  for (const std::size_t at : indexes) lines.push_back(reading.lines[at]);
  return mean_confidence(lines);
}

// reading, fitted to the ink of page, keeping page and its ruled lines
// (rules, if found) for reading its doubtful lines again where it has any.
PageReading finished(PageReading reading, UprightPage& page, int resolution, PixHandle rules) {
  reading = fitted_to_ink(std::move(reading), page.binary.get(), page.image.get());
  const bool doubtful = std::ranges::any_of(reading.lines, [](const RecognizedLine& line) {
    return line.cleaned_crop && line.confidence < kDoubtfulLineConfidence;
  });
  if (doubtful) {
    reading.image = std::move(page.image);
    reading.ink = std::move(page.binary);
    reading.rules = std::move(rules);
    reading.resolution = resolution;
  } else {
    reading.read_uncleaned.clear();
  }
  return reading;
}

// The rows of text-like ink, rules aside, that the layout analysis left
// out of lines (leftover_text.h); as many as there may be on a page whose
// text size is not known.
std::size_t analysis_left_rows(std::span<const LineImage> lines, Pix* binary, Pix* rules,
                               std::optional<double> text_height) {
  if (!text_height) return kMaxLeftoverRows;
  std::vector<PixelBox> covered;
  covered.reserve(lines.size());
  for (const LineImage& line : lines) covered.push_back(line.box);
  return find_leftover_text(binary, rules, covered, *text_height).rows.size();
}

// The characters of lines, each weighted by its line's confidence.
double weight_of(std::span<const RecognizedLine> lines) noexcept {
  double weight = 0;
  for (const RecognizedLine& line : lines) {
    weight += line.confidence * static_cast<double>(unicode::utf16_length(line.text.text()));
  }
  return weight;
}

// line's crop turned over, as the line lies on the page turned upside
// down, read without the recognizer's inverted second try (it is read to
// tell which way up the page is). What it reads has no place on the page.
LineImage turned_over(const LineImage& line) {
  LineImage over;
  over.image.reset(pixRotate180(nullptr, line.image.get()));
  over.left = line.left;
  over.top = line.top;
  over.box = line.box;
  over.inverted = line.inverted;
  over.whole_image = line.whole_image;
  over.read_inverted_too = false;
  return over;
}

}  // namespace

double PageReading::weight() const noexcept { return weight_of(lines); }

double PageReading::characters() const noexcept {
  double characters = 0;
  for (const RecognizedLine& line : lines) {
    characters += static_cast<double>(unicode::utf16_length(line.text.text()));
  }
  return characters;
}

double PageReading::mean_confidence() const noexcept {
  return pellora::apple::mean_confidence(lines);
}

bool PageReading::reads_as_columns_of_letters() const noexcept {
  const auto read = static_cast<std::size_t>(
      std::ranges::count_if(lines, [](const RecognizedLine& line) { return !line.text.empty(); }));
  return read >= kMinLinesForColumnsOfLetters &&
         characters() < kMinCharactersInALine * static_cast<double>(read);
}

void PageReading::drop_disowned_lines() {
  std::erase_if(lines, [](const RecognizedLine& line) {
    return line.confidence < kMinReportedConfidence;
  });
}

std::expected<PageReading, std::string> read_page(tesseract::TessBaseAPI& layout,
                                                  LineReaders& readers,
                                                  const PreparedPage& prepared, int quarter_turns,
                                                  const LineFinding& finding) {
  UprightPage page = turned(prepared, quarter_turns);
  PageReading reading{{}, page.frame};
  if (!page.image || !page.binary) return reading;
  if (auto straightened = straighten(page.image.get(), page.binary.get())) {
    page.image = std::move(straightened->image);
    page.binary = std::move(straightened->binary);
    reading.frame = page.frame.straightened(straightened->pad, straightened->radians);
  }
  // The layout analysis finds no lines, or false ones, on an image of a
  // single line of text; such an image is read as the one line it is.
  std::vector<LineImage> lines;
  // Whether the detector looked for the lines the analysis left out.
  bool detected = false;
  const std::optional<PixelBox> band = single_line_band(page.binary.get());
  // The page's ruled lines are wanted only once its lines are found; when
  // other cores read lines too, one finds the rules meanwhile, on a copy
  // of the ink of its own.
  std::future<PixHandle> rules;
  PixHandle rules_found;
  if (!band && prepared.text_height) {
    const auto find_rules = [&page, &readers,
                             height = *prepared.text_height](std::launch policy) {
      const bool own_thread = policy == std::launch::async;
      return std::async(policy, [ink = PixHandle(pixCopy(nullptr, page.binary.get())), height,
                                 own_thread, &cores = readers.cores()] {
        // On a thread of its own, the work the lines wait for goes first.
        if (own_thread) {
          cores.keep_this_thread_beside(1);
          system::lower_this_thread_priority();
        }
        return ink ? ruled_lines(ink.get(), height) : PixHandle();
      });
    };
    rules = started(readers.helpers() > 0, find_rules);
  }
  // The detector's input and its lines, found on another core while the
  // analysis's lines are read (the input outlives the detection).
  std::optional<DetectorInput> detector_image;
  std::future<Detection> detection;
  if (band) {
    reading.one_line = true;
    lines.push_back(crop_line(page.image.get(), *band));
    lines.back().read_inverted_too = finding.read_inverted_too;
    if (!lines.back().image) lines.clear();
  } else {
    lines = find_text_lines(layout, page.image.get(), prepared.resolution);
    for (LineImage& line : lines) line.read_inverted_too = finding.read_inverted_too;
  }
  // Whether the detector looks for what the analysis left out, and if not,
  // the analysis's lines in its reading order (their indexes; none without
  // a detector): decided, and the detection started, before the lines are
  // read, or once a sample of them is.
  std::vector<std::size_t> order;
  const auto look_for_missed_lines = [&]() -> std::expected<void, std::string> {
    if (band || !finding.detector) return {};
    // The page's rules are no text the analysis left out.
    if (rules.valid()) rules_found = rules.get();
    if (analysis_left_rows(lines, page.binary.get(), rules_found.get(), prepared.text_height) >=
        kMinRowsLeftForDetector) {
      auto detector = finding.detector();
      if (!detector) return std::unexpected(std::move(detector.error()));
      if (*detector != nullptr) {
        const double scale =
            prepared.text_height ? kDetectorTextHeight / *prepared.text_height : 1.0;
        auto input = detector_input(page.image.get(), scale);
        if (!input) return std::unexpected(std::move(input.error()));
        detector_image.emplace(std::move(*input));
        const auto detect = [detector = *detector, &image = *detector_image](
                                std::launch policy) {
          return std::async(policy, [detector, &image] {
            auto boxes = detector->detect(image);
            return boxes ? Detection{std::move(*boxes), {}}
                         : Detection{{}, std::move(boxes.error())};
          });
        };
        detection = started(system::page_threads() > 1, detect);
        detected = true;
      }
    }
    if (!detected) order = line_order(lines, finding.right_to_left);
    return {};
  };
  // Where more than one recognizer reads, one that has run out of lines
  // while another reads its last reads a doubtful cleaned crop again
  // uncleaned meanwhile, as read_doubtful_lines_again reads it after the
  // page; the page's rules, cut out of that crop, must be known by then.
  const SecondLook uncleaned = [&page, &rules, &rules_found](
                                   const LineImage& line,
                                   const std::vector<RecognizedLine>& read_of_line)
      -> std::optional<LineImage> {
    if (!line.cleaned || rules.valid() || read_of_line.empty() ||
        mean_confidence(read_of_line) >= kDoubtfulLineConfidence) {
      return std::nullopt;
    }
    LineImage again =
        cut_as_it_lies(page.image.get(), crop_on_page(line), line.box, rules_found.get());
    if (!again.image) return std::nullopt;
    return again;
  };
  const auto keep_read_uncleaned = [&reading](std::span<const LineImage> lines_read,
                                              LinesRead& read_of_lines) {
    for (std::size_t at = 0; at < read_of_lines.again.size(); ++at) {
      if (!read_of_lines.again[at]) continue;
      reading.read_uncleaned.emplace_back(
          RecognizedLine::Crop{crop_on_page(lines_read[at]), lines_read[at].box},
          std::move(*read_of_lines.again[at]));
    }
  };
  std::optional<LinesRead> read;
  std::size_t sample_lines = 0;
  if (finding.go_on) {
    if (lines.size() >= kMinLinesToSample) {
      sample_lines = kSampleLines;
    } else if (!band && lines.size() >= (finding.sample_from_one_line ? 1 : kMinFewLinesToSample)) {
      sample_lines = kSampleOfFewLines;
    }
  }
  if (sample_lines > 0) {
    // The sample is read before the detector is loaded or run: on a page
    // found turned, neither is wanted.
    std::expected<void, std::string> looked;
    const SampleCheck check = [&](const std::vector<std::vector<RecognizedLine>>& read_of_lines,
                                  std::span<const std::size_t> sample) {
      for (const std::size_t at : sample) {
        for (const RecognizedLine& line : read_of_lines[at]) reading.lines.push_back(line);
      }
      const SampleTurnedOver read_turned_over = [&] {
        std::vector<LineImage> over;
        over.reserve(sample.size());
        for (const std::size_t at : sample) over.push_back(turned_over(lines[at]));
        std::vector<RecognizedLine> read_over;
        for (auto& read_of_line : readers.read_alone(over, prepared.resolution)) {
          std::ranges::move(read_of_line, std::back_inserter(read_over));
        }
        return TurnedOverReading{weight_of(read_over), mean_confidence(read_over)};
      };
      if (!finding.go_on(reading, read_turned_over)) return false;
      reading.lines.clear();
      looked = look_for_missed_lines();
      return looked.has_value();
    };
    read = readers.read_unless(lines, prepared.resolution, sample_lines, check,
                               uncleaned);
    if (!looked) return std::unexpected(std::move(looked.error()));
    if (!read) {
      // The sample is all the reading holds; what the page's rules were
      // being found for is not wanted.
      reading.cut_short = true;
      return reading;
    }
  } else {
    if (auto looked = look_for_missed_lines(); !looked) {
      return std::unexpected(std::move(looked.error()));
    }
    read = readers.read(lines, prepared.resolution, uncleaned);
  }
  keep_read_uncleaned(lines, *read);
  if (order.empty()) {
    for (std::size_t at = 0; at < read->lines.size(); ++at) {
      append_read(reading.lines, std::move(read->lines[at]), lines[at]);
    }
  } else {
    for (const std::size_t at : order) {
      append_read(reading.lines, std::move(read->lines[at]), lines[at]);
    }
  }
  if (detected) {
    Detection found = detection.get();
    if (!found.error.empty()) return std::unexpected(std::move(found.error));
    // The detector's own lines are cleaned of the page's rules.
    const PixHandle ink = without_rules(page.binary.get(), rules_found.get());
    const std::vector<LineImage> missed =
        missed_lines(lines, found.boxes, page.image.get(), ink.get());
    LinesRead missed_read = readers.read(missed, prepared.resolution, uncleaned);
    keep_read_uncleaned(missed, missed_read);
    for (std::size_t at = 0; at < missed_read.lines.size(); ++at) {
      append_read(reading.lines, std::move(missed_read.lines[at]), missed[at]);
    }
    reading.lines = in_line_order(std::move(reading.lines), finding.right_to_left);
  }
  if (band || detected || !prepared.text_height) {
    return finished(std::move(reading), page, prepared.resolution, std::move(rules_found));
  }

  // Text the analysis left out is looked for where no line was read: also
  // where the analysis saw a line but nothing of it read as text.
  std::vector<PixelBox> covered;
  covered.reserve(reading.lines.size());
  for (const RecognizedLine& line : reading.lines) {
    if (!line.text.empty()) covered.push_back(line.box);
  }
  if (rules.valid()) rules_found = rules.get();
  const LeftoverText leftover =
      find_leftover_text(page.binary.get(), rules_found.get(), covered, *prepared.text_height);
  std::vector<LineImage> rows;
  for (const PixelBox& row : leftover.rows) {
    LineImage line = crop_line(page.image.get(), row);
    if (!line.image) continue;
    if (!line.inverted) keep_only_ink(line, leftover.ink.get());
    rows.push_back(std::move(line));
  }
  // A row that reads less surely than text does is left out, or, where
  // its crop was cleaned, read again uncleaned, and kept if it reads as
  // surely then.
  std::vector<RecognizedLine> found;
  LinesRead rows_read = readers.read(rows, prepared.resolution, uncleaned);
  keep_read_uncleaned(rows, rows_read);
  for (std::size_t at = 0; at < rows_read.lines.size(); ++at) {
    std::vector<RecognizedLine> sure;
    for (RecognizedLine& line : rows_read.lines[at]) {
      if (line.confidence >= kMinLeftoverConfidence) sure.push_back(std::move(line));
    }
    append_read(found, std::move(sure), rows[at], kMinLeftoverConfidence);
  }
  if (finding.detector) {
    // The lines are in the detector's reading order; the text found is put
    // in it too.
    for (RecognizedLine& line : found) reading.lines.push_back(std::move(line));
    reading.lines = in_line_order(std::move(reading.lines), finding.right_to_left);
  } else {
    insert_in_reading_order(reading.lines, std::move(found));
  }
  return finished(std::move(reading), page, prepared.resolution, std::move(rules_found));
}

void read_doubtful_lines_again(LineReaders& readers, PageReading& reading) {
  if (!reading.image || !reading.ink) {
    reading.drop_unread_lines();
    return;
  }
  // Each crop read again once, for all the lines it gave.
  std::vector<RecognizedLine::Crop> crops;
  std::vector<std::vector<std::size_t>> lines_of_crop;
  for (std::size_t at = 0; at < reading.lines.size(); ++at) {
    const std::optional<RecognizedLine::Crop>& crop = reading.lines[at].cleaned_crop;
    if (!crop) continue;
    const auto known = std::ranges::find(crops, *crop);
    if (known != crops.end()) {
      lines_of_crop[static_cast<std::size_t>(known - crops.begin())].push_back(at);
    } else {
      crops.push_back(*crop);
      lines_of_crop.push_back({at});
    }
  }
  // A crop that read as nothing where another line read is no line missed.
  const auto read_over = [&reading](const RecognizedLine& unread) {
    return std::ranges::any_of(reading.lines, [&unread](const RecognizedLine& line) {
      return !line.text.empty() && mostly_holds(line.box, unread.box);
    });
  };
  // The crops read again, their first readings' confidence, and what they
  // read again: some were read so while the page's lines were.
  std::vector<std::size_t> crop_of;
  std::vector<double> first;
  std::vector<std::vector<RecognizedLine>> read;
  std::vector<LineImage> again;
  std::vector<std::size_t> read_now;
  for (std::size_t k = 0; k < crops.size(); ++k) {
    const double confidence = mean_confidence_at(reading, lines_of_crop[k]);
    if (confidence >= kDoubtfulLineConfidence) continue;
    const RecognizedLine& first_line = reading.lines[lines_of_crop[k].front()];
    if (first_line.text.empty() && read_over(first_line)) continue;
    const auto meanwhile = std::ranges::find_if(reading.read_uncleaned, [&](const auto& entry) {
      return entry.first.crop == crops[k].crop && entry.first.box == crops[k].box;
    });
    if (meanwhile != reading.read_uncleaned.end()) {
      read.push_back(meanwhile->second);
    } else {
      LineImage line =
          cut_as_it_lies(reading.image.get(), crops[k].crop, crops[k].box, reading.rules.get());
      if (!line.image) continue;
      again.push_back(std::move(line));
      read_now.push_back(read.size());
      read.emplace_back();
    }
    crop_of.push_back(k);
    first.push_back(confidence);
  }
  std::vector<std::vector<RecognizedLine>> read_after = readers.read(again, reading.resolution);
  for (std::size_t j = 0; j < read_now.size(); ++j) read[read_now[j]] = std::move(read_after[j]);
  // What takes the place of each line: nothing where it stays, the other
  // reading of its crop at its crop's first line, nothing left of the rest.
  std::vector<std::optional<std::vector<RecognizedLine>>> replaced(reading.lines.size());
  for (std::size_t j = 0; j < read.size(); ++j) {
    const double confidence = mean_confidence(read[j]);
    if (confidence <= first[j] || confidence < crops[crop_of[j]].least_confidence) continue;
    const std::vector<std::size_t>& lines = lines_of_crop[crop_of[j]];
    for (RecognizedLine& line : read[j]) fit_to_ink(line, reading.ink.get(), reading.image.get());
    replaced[lines.front()] = std::move(read[j]);
    for (std::size_t i = 1; i < lines.size(); ++i) replaced[lines[i]].emplace();
  }
  std::vector<RecognizedLine> kept;
  kept.reserve(reading.lines.size());
  for (std::size_t at = 0; at < reading.lines.size(); ++at) {
    if (!replaced[at]) {
      kept.push_back(std::move(reading.lines[at]));
      continue;
    }
    for (RecognizedLine& line : *replaced[at]) kept.push_back(std::move(line));
  }
  reading.lines = std::move(kept);
  reading.let_go_of_page();
  reading.drop_unread_lines();
}

void PageReading::let_go_of_page() noexcept {
  image.reset();
  ink.reset();
  rules.reset();
  read_uncleaned.clear();
}

void PageReading::drop_unread_lines() {
  std::erase_if(lines, [](const RecognizedLine& line) { return line.text.empty(); });
}

PageReading read_as_one_line(LineReaders& readers, PixHandle image, const PageFrame& frame,
                             int resolution) {
  PageReading reading{{}, frame};
  reading.one_line = true;
  if (!image) return reading;
  const int width = pixGetWidth(image.get());
  const int height = pixGetHeight(image.get());
  std::vector<LineImage> whole;
  whole.push_back({std::move(image), 0, 0, false, PixelBox{0, 0, width, height}, true});
  for (auto& read : readers.read(whole, resolution)) {
    for (RecognizedLine& line : read) reading.lines.push_back(std::move(line));
  }
  Pix* page = whole.front().image.get();
  const PixHandle ink = ink_of(page);
  if (!ink) return reading;
  return fitted_to_ink(std::move(reading), ink.get(), page);
}

}  // namespace pellora::apple
