#include "engine/tesseract/engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/tesseract/line_readers.h"
#include "engine/tesseract/orientation.h"
#include "engine/tesseract/page_pixels.h"
#include "engine/tesseract/page_preparation.h"
#include "engine/tesseract/page_reading.h"
#include "engine/tesseract/reading_beside.h"
#include "engine/tesseract/result_lines.h"
#include "engine/tesseract/single_line.h"
#include "engine/tesseract/spare_cores.h"
#include "engine/tesseract/tesseract_threads.h"
#include "model/vision_language.h"
#include "system/core_placement.h"
#include "system/cores.h"
#include "unicode/lossy_utf8.h"

namespace pellora::apple {
namespace {

// A page read upright with a mean confidence below this, or fewer
// characters than this share of its pieces of ink, may be turned.
constexpr double kConfidentReading = 0.70;
constexpr double kReadShare = 0.25;
// Chinese and Japanese turned over read as nothing the recognizer is sure
// of (a mean confidence of 0.11 at most), where Korean, Cyrillic, Indic and
// Arabic text turned over may read at 0.5 or more. Upright, small or
// screen-rendered Han characters often read at 0.45 to 0.65: no sign of a
// turn, and asking the orientation detector would cost them more than
// their reading.
constexpr double kConfidentHanReading = 0.30;
// The longest lines of a page are taken to read as turned below this share
// of that confidence. On the measuring pages' forms, tables and receipts
// they read at 0.38 or more upright and at 0.47 or less upside down: a
// sample between is left to the whole page's reading, so that no upright
// page asks the orientation detector on its sample's word alone.
constexpr double kDoubtfulSampleShare = 0.5;
// A page whose lines run across it read upright, on the measuring pages,
// with more than this share of that confidence where the orientation
// detector was asked (0.49 or more), and upside down with less (0.20 to
// 0.25) where the detector took it for upright or could not tell (forms
// of sparse labels, a dot-matrix receipt): such a page is read the other
// way up too.
constexpr double kUpsideDownShare = 0.5;
// An image of one line is read the other way up when it reads below this
// share of that confidence (0.80; 0.34 for Han characters): of 209 lines
// drawn in the fourteen languages at 10 to 14 points (scanned, some at
// 150 dpi and saved as JPEG), every one read upright at 0.85 or more, and
// upside down, where the detector did not turn it, at 0.75 or less;
// nothing, often. Lines of 7 to 11 points at 75 and 100 dpi read upright
// at anything from nothing to 0.97, and upside down at 0.60 or less.
constexpr double kDoubtfulLineShare = 8.0 / 7;
// An image of one line of small print (kSmallPrintHeight) not in Han
// characters is read the other way up below this share of that confidence
// (0.65): of 144 such lines drawn in eleven languages, none read upside
// down at 0.60 or more, and 19 read upright between 0.65 and 0.80, each
// then read a third time for nothing. Han characters upside down read up
// to 0.24 and keep kDoubtfulLineShare's margin.
constexpr double kDoubtfulSmallLineShare = 0.65 / 0.70;
// Of 431 images of one line in the fourteen languages, 223 had words under
// this many pixels tall, and 102 of them read below kDoubtfulLineConfidence;
// of the 208 others, one.
constexpr double kSmallPrintHeight = 20;
// An image of one line of small print is read again as it is below this
// confidence instead (page_reading.h's kDoubtfulLineConfidence for the
// rest). Of 180 such lines, 19 more were read again than at 0.85 and
// kept as kCropPreference says: character errors 666 -> 658, lines read
// worse than by the command line 14 -> 8 (0.95: 662 and 6, reading again
// 71 more). Where a core is spare such a line is read as it is beside its
// crop from the start.
constexpr double kDoubtfulSmallLineConfidence = 0.90;
// An image of one line read doubtfully and then as it is keeps the reading
// as it is unless its crop read more confidently by more than this. Of 90
// such lines of small print, the reading as it is (as the command line
// reads them) was the better of two readings close in confidence as often
// as not; character errors 632 -> 624, lines read worse than by the
// command line 10 -> 4 (0.06: 627 and 5; 0.15: 618 and 3, with more lines
// worse than before).
constexpr double kCropPreference = 0.1;

// The most recognizers that read one page's lines, the engine's own
// included: one a thread (fixed at build time; benchmarks build a helper
// that works on one); a page needs this many pieces of ink (about as many
// characters) before helpers read it too. A helper loads while the page's
// lines are found, and three or four lines to share pay for it: a
// screenshot's ten lines (380 pieces) read in 0.50 s instead of 0.63.
// Words of Devanagari and Bengali hang from their headlines, and Arabic
// letters join: there a piece of ink is a word or a few letters, and five
// lines of 250 to 300 characters came to 41 to 120 pieces. Such a page
// has work enough when its words come to this many heights of a word
// (text_size.h); Latin text of 150 pieces comes to some 100.
constexpr int kMaxRecognizers = PELLORA_MAX_PAGE_THREADS;
static_assert(kMaxRecognizers >= 1);
constexpr std::size_t kMinPiecesForHelpers = 150;
constexpr double kMinLengthForHelpers = 80;
// An idle core counts when it stood idle three quarters of the time.
constexpr double kSpareCoreRounding = 0.25;

// Vision's own default when a request names no language.
constexpr std::string_view kDefaultTag = "en-US";

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool has_language_data(const std::string& folder, std::string_view code) {
  std::error_code error;
  const std::filesystem::path file =
      std::filesystem::path(folder) / (std::string(code) + ".traineddata");
  return std::filesystem::is_regular_file(file, error);
}

void discard_message(const char*) {}

// Process-wide settings, made once before Tesseract first runs.
void prepare_process_for_tesseract() {
  static const bool prepared = [] {
    // Success must leave standard error empty; leptonica reports through
    // its own channel, independent of Tesseract's debug_file.
    setMsgSeverity(L_SEVERITY_NONE);
    leptSetStderrHandler(discard_message);
    // Two settings every recognizer of the process shares, made before
    // any loads, so that recognizers may load side by side from the
    // first: Tesseract's messages go to its debug file, so that nothing
    // reaches standard error while one loads; and every row of text is
    // taken for proportional text, since testing each row for fixed-pitch
    // text took a sixth of the layout analysis and some of every line's
    // reading, for character cells that the LSTM recognizer does not read
    // by (on the measuring pages it changed one word's box).
    tesseract::TessBaseAPI settings;
    (void)settings.SetVariable("debug_file", "/dev/null");
    (void)settings.SetVariable("textord_all_prop", "1");
    return true;
  }();
  (void)prepared;
}

class TesseractEngine;
void end_recognizers_at_exit();

// Engines that hold a loaded recognizer.
std::vector<TesseractEngine*>& engines_with_recognizers() {
  static std::vector<TesseractEngine*> engines;
  return engines;
}

// Tesseract keeps its dictionaries in a cache that is a static object of
// the library. At exit the cache may be destroyed before an engine that
// lives in a static of ours; it then keeps every dictionary still in use,
// and the engine later hands them back to a destroyed cache. So every
// recognizer is ended at exit by a handler registered once the cache exists
// (after the first successful load), which runs before the cache goes.
void end_recognizers_at_exit_once() {
  static const bool registered = [] {
    (void)engines_with_recognizers();  // destroyed after the handler has run
    return std::atexit(end_recognizers_at_exit) == 0;
  }();
  (void)registered;
}

EnginePerformResult failure(std::string description) {
  return {false, std::move(description), std::nullopt};
}

class TesseractEngine final : public TextEngine {
 public:
  // recognizers: how many read each page's lines; 0 decides page by page.
  TesseractEngine(std::string data_folder, int recognizers,
                  std::optional<DetectorFiles> detector_files)
      : data_folder_(std::move(data_folder)),
        fixed_recognizers_(recognizers),
        detector_files_(std::move(detector_files)) {}
  ~TesseractEngine() override { forget_recognizer(); }
  TesseractEngine(const TesseractEngine&) = delete;
  TesseractEngine& operator=(const TesseractEngine&) = delete;

  // How many times the last page was read (see readings_of_last_page).
  [[nodiscard]] int readings() const noexcept { return readings_; }
  // Whether the last page's turn was doubted (see doubted_turn_of_last_page).
  [[nodiscard]] bool doubted_turn() const noexcept { return doubted_turn_; }
  // Whether the orientation detector was asked about the last page (see
  // asked_orientation_of_last_page).
  [[nodiscard]] bool asked_orientation() const noexcept { return asked_orientation_; }

  // A recognizer interrupted half-way is not trusted with another page.
  void forget_recognizer() noexcept {
    orientation_.unload();
    forget_early_load();
    if (!api_) return;
    api_.reset();
    loaded_codes_.clear();
    std::erase(engines_with_recognizers(), this);
  }

  std::expected<std::vector<std::string>, std::optional<std::string>> supported_languages()
      override {
    if (!folder_is_absolute()) return std::unexpected(folder_problem());
    std::vector<std::string> tags;
    for (const model::LanguageMapping& mapping : model::language_mappings()) {
      if (has_language_data(data_folder_, mapping.host_code)) {
        tags.emplace_back(mapping.vision_tag);
      }
    }
    return tags;
  }

  // Starts loading the recognizer for these languages on a thread of its
  // own, unless it is loaded or loading already, or there is no core to
  // load it on beside the caller's (nor for an engine that reads on one
  // thread). Tags that cannot be read are left to perform to report.
  void expect_languages(std::span<const std::string> languages) override {
    if (fixed_recognizers_ == 1 || system::page_threads() < 2) return;
    if (!folder_is_absolute()) return;
    auto codes = language_codes(languages);
    if (!codes || (api_ && loaded_codes_ == *codes)) return;
    if (early_load_.valid() && early_codes_ == *codes) return;
    forget_early_load();
    prepare_process_for_tesseract();
    try {
      early_load_ = std::async(std::launch::async, [this, codes = *codes] {
        keep_tesseract_on_this_thread();
        return load_first_recognizer(codes);
      });
      early_codes_ = *codes;
    } catch (const std::system_error&) {
      // No thread to be had: the page's recognition loads it, as before.
    }
  }

  EnginePerformResult perform(const CGImage& image, std::span<const std::string> languages,
                              const ImageProperties& properties) override {
    try {
      return perform_page(image, languages, properties);
    } catch (const std::exception& exception) {
      forget_recognizer();
      return failure(std::string("the recognizer failed: ") + exception.what());
    } catch (...) {
      forget_recognizer();
      return failure("the recognizer failed");
    }
  }

 private:
  [[nodiscard]] bool folder_is_absolute() const {
    return !data_folder_.empty() && data_folder_.front() == '/';
  }
  [[nodiscard]] std::string folder_problem() const {
    return "language data folder '" + data_folder_ + "' is not an absolute path";
  }

  // Tesseract's "+"-joined language codes for the tags, each once, in
  // request order; or a description naming the language that cannot be read.
  [[nodiscard]] std::expected<std::string, std::string> language_codes(
      std::span<const std::string> tags) const {
    const std::string default_tag(kDefaultTag);
    const std::span<const std::string> effective =
        tags.empty() ? std::span<const std::string>(&default_tag, 1) : tags;
    std::vector<std::string_view> codes;
    for (const std::string& tag : effective) {
      const auto code = model::host_language(tag);
      if (!code) {
        return std::unexpected("recognition language '" + unicode::lossy_utf8(tag) +
                               "' is not supported");
      }
      if (!has_language_data(data_folder_, *code)) {
        return std::unexpected("language data for " + tag + " (" + std::string(*code) +
                               ") is not installed");
      }
      if (std::ranges::find(codes, *code) == codes.end()) codes.push_back(*code);
    }
    std::string joined;
    for (const std::string_view code : codes) {
      if (!joined.empty()) joined.push_back('+');
      joined.append(code);
    }
    return joined;
  }

  // A new recognizer loaded with these languages, or null when the data
  // does not load. Safe to call on a thread of its own while other
  // recognizers load or work, once prepare_process_for_tesseract has run:
  // it sets no setting shared between recognizers.
  [[nodiscard]] std::unique_ptr<tesseract::TessBaseAPI> load_recognizer(
      const std::string& codes) const {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(data_folder_.c_str(), codes.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                  nullptr, nullptr, false) != 0) {
      return nullptr;
    }
    return api;
  }

  // The engine's own recognizer, as load_recognizer loads it, and how long
  // that took kept (load_seconds_).
  [[nodiscard]] std::unique_ptr<tesseract::TessBaseAPI> load_first_recognizer(
      const std::string& codes) const {
    const auto started = std::chrono::steady_clock::now();
    auto api = load_recognizer(codes);
    if (api) load_seconds_ = seconds_since(started);
    return api;
  }

  // The detector, loaded now unless it was for an earlier page; null when
  // the engine has none. Fails when it does not load, naming the file.
  // Loaded only for a page that needs it: its loading costs a line's
  // reading several times over, and most pages never look for lines with it.
  [[nodiscard]] std::expected<const TextDetector*, std::string> detector() {
    if (!detector_files_) return nullptr;
    if (!detector_) {
      auto loaded = TextDetector::load(*detector_files_, detector_threads());
      if (!loaded) return std::unexpected(std::move(loaded.error()));
      detector_.emplace(std::move(*loaded));
    }
    return &*detector_;
  }

  // The threads the detector's network runs on: the cores a page may use.
  static int detector_threads() { return std::clamp(system::page_threads(), 1, 2); }

  // Waits for a recognizer loading on its own thread (expect_languages),
  // and frees it.
  void forget_early_load() noexcept {
    if (!early_load_.valid()) return;
    try {
      early_load_.get();
    } catch (...) {
    }
    early_codes_.clear();
  }

  // The recognizer loaded with these languages: the one kept from the last
  // page when it matches, else the one loading for them on its own thread,
  // else a new one.
  [[nodiscard]] std::expected<tesseract::TessBaseAPI*, std::string> recognizer_for(
      const std::string& codes) {
    if (api_ && loaded_codes_ == codes) return api_.get();
    std::unique_ptr<tesseract::TessBaseAPI> api;
    if (early_load_.valid() && early_codes_ == codes) {
      api = early_load_.get();
      early_codes_.clear();
    }
    forget_recognizer();
    if (!api) api = load_first_recognizer(codes);
    if (!api) {
      return std::unexpected("could not load the language data " + codes + " from '" +
                             data_folder_ + "'");
    }
    end_recognizers_at_exit_once();
    engines_with_recognizers().push_back(this);
    api_ = std::move(api);
    loaded_codes_ = codes;
    return api_.get();
  }

  EnginePerformResult perform_page(const CGImage& image, std::span<const std::string> languages,
                                   const ImageProperties& properties) {
    keep_tesseract_on_this_thread();
    if (!folder_is_absolute()) return failure(folder_problem());
    auto codes = language_codes(languages);
    if (!codes) return failure(std::move(codes.error()));
    // Leptonica is quiet from the page's preparation on.
    prepare_process_for_tesseract();
    auto page = page_image(image);
    if (!page) return failure(std::move(page.error()));
    // Where the threads beside this one go: the cores after the one it
    // runs on now.
    const system::CorePlacement cores = system::CorePlacement::around_this_thread();
    // Prepared before the recognizer is taken, which may still be loading.
    const InkTurning turning = ink_turning(*codes);
    auto prepared = prepare_page(std::move(*page), PageFrame(image.width(), image.height()),
                                 declared_resolution(properties, 0), turning);
    if (!prepared) return failure(std::move(prepared.error()));
    LineFinding finding;
    if (detector_files_) finding.detector = [this] { return detector(); };
    finding.right_to_left = right_to_left(*codes);
    // An engine of fixed recognizers reads beside with two or more, however
    // long its recognizer took to load.
    const bool core_spare =
        fixed_recognizers_ > 0 ? fixed_recognizers_ > 1 : core_to_spare(spare_cores_);
    // Loads each recognizer beside the engine's own: the line readers'
    // helpers and the one reading an image of one line as it is.
    const RecognizerLoader load_another = [this, codes = *codes] { return load_recognizer(codes); };
    // The image of one line as it is, turned clockwise by quarter_turns,
    // read on a spare core (reading_beside.h).
    std::optional<ReadingBeside> beside;
    const auto read_beside = [&](int quarter_turns) -> std::expected<void, std::string> {
      auto input = as_it_is(image, properties, quarter_turns);
      if (!input) return std::unexpected(std::move(input.error()));
      beside.emplace(load_another, std::move(input->image), input->frame, input->resolution,
                     cores);
      return {};
    };
    // An image of one line that reads doubtfully is read again as it is
    // (below). Of small print it reads so as often as not, and where a
    // core is spare it is read as it is from the start, beside its
    // prepared crop, its recognizer loading meanwhile.
    if (core_spare && is_line_of_small_print(*prepared)) {
      if (auto started = read_beside(prepared->frame.quarter_turns()); !started) {
        return failure(std::move(started.error()));
      }
    }
    auto api = recognizer_for(*codes);
    if (!api) return failure(std::move(api.error()));
    tesseract::TessBaseAPI& recognizer = **api;

    LineReaders readers(recognizer, load_another, cores);
    readers.start_helpers(fixed_recognizers_ > 0 ? fixed_recognizers_ - 1
                                                 : helpers_for(*prepared, spare_cores_));
    spare_cores_ = SpareCoreMeter();
    readings_ = 1;
    doubted_turn_ = false;
    asked_orientation_ = false;
    // The orientation detector's answer for the page, asked at most once.
    // A page whose lines run across it, as its ink told, is upright or
    // upside down: an answer that it lies on its side is the detector's
    // mistake (it took small Gujarati print upside down for print on its
    // side), and tells nothing.
    std::optional<std::optional<int>> detector_answer;
    bool detector_contradicted = false;
    const auto detector_turns = [&]() {
      if (!detector_answer) {
        asked_orientation_ = true;
        std::optional<int> answer = orientation_turns(*prepared);
        if (answer && *answer % 2 == 1 && prepared->lines_across) {
          detector_contradicted = true;
          answer.reset();
        }
        detector_answer = answer;
      }
      return *detector_answer;
    };
    // A page turned across is upright or upside down: its longest line,
    // read both ways, tells which (below; the detector took 0.1 to 0.3 s
    // and told two pages otherwise than upright); where it has too few
    // lines for that, the page is read both ways.
    if (prepared->turned_across) doubted_turn_ = true;
    // A page whose ink did not tell which way up it is may be turned.
    LineFinding first_finding = finding;
    const bool may_turn = !prepared->upright_by_ink;
    // Its first reading goes without the recognizer's inverted second try:
    // upside down, every line reads unsurely and was read twice. Upright,
    // the measuring pages outside English read the same without it, and
    // a line that reads doubtfully is read again, with it (page_reading.h);
    // English dot print and forms read worse.
    if (may_turn && turning == InkTurning::kAcross) first_finding.read_inverted_too = false;
    // Its longest lines (page_reading.h) tell whether it is upside down:
    // where they read doubtfully (on a page turned across, whatever they
    // read), they are read turned over too, and where they read the better
    // so, the page is read turned over. A page whose
    // lines were not found to run across it may lie on its side, and may
    // read a little better turned over still: there, the lines turned over
    // must read at kConfidentReading, Han characters too (the longest line
    // of a Chinese page on its side read at 0.37 turned over, above what
    // Han characters upright are doubted below; of Chinese, Japanese and
    // Korean pages upside down, at 0.72 or more). On the measuring
    // pages the longest two lines of every page upside down read at 0.60
    // or less, and those of 7 upright pages (forms, dot print) below
    // kConfidentReading, for which reading them turned over costs a line
    // or four. Where they read very doubtfully and not the better turned
    // over, the detector is asked, unless the lines run across the page
    // (it could only say up or down, and the reading tells that).
    bool sample_upside_down = false;
    bool sample_told = false;
    if (may_turn && prepared->text_height) {
      first_finding.sample_from_one_line = !prepared->lines_across;
      first_finding.go_on = [&](const PageReading& sample, const SampleTurnedOver& turned_over) {
        if (reads_doubtfully(sample, *codes)) {
          doubted_turn_ = true;
        } else if (!prepared->turned_across) {
          return true;
        }
        const TurnedOverReading over = turned_over();
        sample_told = true;
        sample_upside_down =
            over.weight > sample.weight() &&
            (prepared->lines_across || over.mean_confidence >= kConfidentReading);
        if (sample_upside_down) return false;
        if (prepared->lines_across) return true;
        if (!reads_doubtfully(sample, *codes, kDoubtfulSampleShare)) return true;
        return detector_turns().value_or(0) == 0;
      };
    }
    const auto first_started = std::chrono::steady_clock::now();
    auto read = read_page(recognizer, readers, *prepared, 0, first_finding);
    const double first_reading_seconds = seconds_since(first_started);
    if (!read) return failure(std::move(read.error()));
    PageReading reading = std::move(*read);
    const bool small_print_line = reading.one_line && is_line_of_small_print(*prepared);
    const double line_share = small_print_line && !written_in_han(*codes)
                                  ? kDoubtfulSmallLineShare
                                  : kDoubtfulLineShare;
    // Below this an image of one line is read again as it is (below).
    const double read_as_it_is_below =
        small_print_line ? kDoubtfulSmallLineConfidence : kDoubtfulLineConfidence;
    // Whether the reading is doubtful enough for the page to be read the
    // other way up too, whatever the orientation detector says (below).
    const bool reads_as_upside_down =
        !reading.cut_short &&
        (reading.one_line ? reads_doubtfully(reading, *codes, line_share)
                          : prepared->lines_across &&
                                reads_doubtfully(reading, *codes, kUpsideDownShare));
    std::optional<int> other_turns;
    if (prepared->turned_across && !sample_told) {
      // Text upside down may read with some confidence (Arabic lines up to
      // 0.9): only the other reading tells which way up it is.
      other_turns = 2;
    } else if (reading.cut_short) {
      other_turns = sample_upside_down ? std::optional<int>(2) : detector_turns();
    } else if (may_turn && !prepared->turned_across &&
               may_be_turned(reading, *prepared, *codes)) {
      // A doubtful reading is checked with the orientation detector, unless
      // the ink told which way up the page is: then the doubt is the text's.
      // Where the detector cannot decide, the page's characters being few
      // or each word one piece of ink (Devanagari and Bengali words hang
      // from their headlines), or decides against the page's lines, a page
      // of lines is read upside down too; an image of one line only as
      // kDoubtfulLineShare (kDoubtfulSmallLineShare) says.
      // Where the lines run across and the reading is that doubtful, the
      // page is read upside down whatever it answers (it may tell only up
      // or down), and it is not asked: on a page it took 0.1 to 0.4 s.
      doubted_turn_ = true;
      if (!(prepared->lines_across && reads_as_upside_down)) {
        const std::optional<int> detected = detector_turns();
        if (detected) {
          if (*detected != 0) other_turns = *detected;
        } else if (!reading.one_line &&
                   (detector_contradicted || !has_characters_to_orient(prepared->binary.get()))) {
          other_turns = 2;
        }
      }
    }
    if (!other_turns && reads_as_upside_down) {
      doubted_turn_ = true;
      other_turns = 2;
    }
    // An image of one line read doubtfully is read again as it is below,
    // turned as the reading kept. Where it is to be read the other way up
    // too, which is seldom kept, it is read as it is meanwhile on a spare
    // core, by a recognizer of its own: where that loads in less time than
    // the first reading took (the other way up takes about as long), not
    // where the language data loads slower than a line reads (Chinese,
    // Japanese).
    if (!beside && other_turns && reading.one_line && core_spare &&
        (fixed_recognizers_ > 1 || load_seconds_ < first_reading_seconds) &&
        reading.mean_confidence() < read_as_it_is_below) {
      if (auto started = read_beside(reading.frame.quarter_turns()); !started) {
        return failure(std::move(started.error()));
      }
    }
    if (other_turns) {
      // A reading cut short after its sample is no reading of the page.
      if (!reading.cut_short) ++readings_;
      // Its page is let go before the other is read: kept, both would be
      // held at once, and the first reading is seldom kept.
      reading.let_go_of_page();
      // A page on its side was measured as it lay: its words measure
      // otherwise across its lines (a column of Han characters, a book
      // page's lines on end), and it was scaled and given a resolution
      // for that. It is prepared again upright.
      const auto read_turned =
          [&](const LineFinding& lines) -> std::expected<PageReading, std::string> {
        if (*other_turns % 2 == 0 || prepared->turned_across) {
          return read_page(recognizer, readers, *prepared, *other_turns, lines);
        }
        auto upright = prepare_turned(image, properties, *other_turns);
        if (!upright) return std::unexpected(std::move(upright.error()));
        return read_page(recognizer, readers, *upright, 0, lines);
      };
      // An image of one line is read the other way up to tell which way up
      // it is, without the recognizer's inverted second try (it doubled
      // that reading's time, read the wrong way up); should the line read
      // better that way, it is read so again, with it.
      LineFinding telling = finding;
      if (reading.one_line) telling.read_inverted_too = false;
      auto turned = read_turned(telling);
      if (turned && reading.one_line && turned->weight() > reading.weight()) {
        turned = read_turned(finding);
      }
      if (!turned) return failure(std::move(turned.error()));
      if (turned->weight() > reading.weight()) {
        reading = std::move(*turned);
      } else if (reading.cut_short) {
        // The detector, or the sample turned over, was wrong: the page
        // reads worse its way than its sample read as it lay. It is read
        // as it lay after all.
        ++readings_;
        auto upright = read_page(recognizer, readers, *prepared, 0, finding);
        if (!upright) return failure(std::move(upright.error()));
        reading = upright->weight() >= turned->weight() ? std::move(*upright) : std::move(*turned);
      }
    }
    read_doubtful_lines_again(readers, reading);
    // An image of one line that read doubtfully (page_reading.h; small
    // print below kDoubtfulSmallLineConfidence) is read again as it is
    // (read_as_one_line), turned as the reading kept was, and that reading
    // kept unless the crop's is the more confident by kCropPreference.
    // Prepared, such a line is cut to its band of ink and given a margin of
    // flat ground, which now helps, now hurts: of 166 lines of 7 to 11
    // points at 75 and 100 dpi, 43 read worse than the plain command line
    // did, and 18 once the more confident of the two readings was kept;
    // character error 0.096 -> 0.085. Of 209 lines of 10 to 14 points, none
    // reads so doubtfully.
    if (reading.one_line && reading.mean_confidence() < read_as_it_is_below) {
      const int quarter_turns = reading.frame.quarter_turns();
      ++readings_;
      std::optional<PageReading> again;
      if (beside && beside->quarter_turns() == quarter_turns) again = beside->take();
      if (!again) {
        auto input = as_it_is(image, properties, quarter_turns);
        if (!input) return failure(std::move(input.error()));
        again = read_as_one_line(readers, std::move(input->image), input->frame, input->resolution);
      }
      if (again->mean_confidence() > reading.mean_confidence() - kCropPreference) {
        reading = std::move(*again);
      }
    }
    // Frees the page's results and image; the language data stays loaded.
    recognizer.Clear();
    reading.drop_disowned_lines();

    std::vector<Ref<VNRecognizedTextObservation>> observations;
    observations.reserve(reading.lines.size());
    for (RecognizedLine& line : reading.lines) {
      observations.push_back(make_observation(std::move(line), reading.frame));
    }
    return {true, std::nullopt, std::move(observations)};
  }

  // The page image of image, as the recognizer's preparation takes it.
  static std::expected<PixHandle, std::string> page_image(const CGImage& image) {
    auto pixels = tesseract_page_pixels(image);
    if (!pixels) return std::unexpected(std::move(pixels.error()));
    PixHandle page = page_pix(*pixels);
    if (!page) return std::unexpected(std::string("could not allocate the page image"));
    return page;
  }

  // The page as read_as_one_line reads it: as it was handed over, turned
  // clockwise by quarter_turns; where that lies on the raster; and the
  // resolution to tell the recognizer (0: unknown).
  struct AsItIs {
    PixHandle image;
    PageFrame frame;
    int resolution;
  };
  static std::expected<AsItIs, std::string> as_it_is(const CGImage& image,
                                                     const ImageProperties& properties,
                                                     int quarter_turns) {
    auto page = page_image(image);
    if (!page) return std::unexpected(std::move(page.error()));
    PixHandle turned =
        quarter_turns == 0 ? std::move(*page) : PixHandle(pixRotateOrth(page->get(), quarter_turns));
    if (!turned) return std::unexpected(std::string("could not allocate the page image"));
    const std::optional<double> ppi = declared_resolution(properties, quarter_turns);
    return AsItIs{std::move(turned), PageFrame(image.width(), image.height()).turned(quarter_turns),
                  ppi ? static_cast<int>(std::lround(*ppi)) : 0};
  }

  // The resolution the image states down the page once it is turned
  // clockwise by quarter_turns (text height is what it is used for), or
  // across it when it states none down it.
  static std::optional<double> declared_resolution(const ImageProperties& properties,
                                                   int quarter_turns) {
    const std::optional<double>& down =
        quarter_turns % 2 == 0 ? properties.dpi_height : properties.dpi_width;
    const std::optional<double>& across =
        quarter_turns % 2 == 0 ? properties.dpi_width : properties.dpi_height;
    return down ? down : across;
  }

  // image prepared as the page it is turned clockwise by quarter_turns,
  // its ink not looked at for a turn; fails as preparing a page does.
  static std::expected<PreparedPage, std::string> prepare_turned(
      const CGImage& image, const ImageProperties& properties, int quarter_turns) {
    auto page = page_image(image);
    if (!page) return std::unexpected(std::move(page.error()));
    return prepare_page(std::move(*page), PageFrame(image.width(), image.height()),
                        declared_resolution(properties, quarter_turns), InkTurning::kNone,
                        quarter_turns);
  }

  // The quarter turns that bring the prepared page upright as the
  // orientation detector finds them, when it is sure.
  std::optional<int> orientation_turns(const PreparedPage& prepared) {
    return orientation_.quarter_turns_to_upright(prepared.image.get(), prepared.binary.get(),
                                                 prepared.resolution, prepared.frame.scale());
  }

  // How the ink of a page in the languages (Tesseract's "+"-joined codes)
  // tells its turn (page_preparation.h), where every one of them tells it
  // alike: by the ascenders of the Latin alphabet (ink_orientation.h); by
  // the strokes that join the letters of Devanagari, Bengali and Arabic
  // (stroke_orientation.h); else only by the way its lines run. Not by
  // ascenders in Cyrillic: its lower case rises above the x-height only in
  // б (and ф), and hangs below it in д, р, у, ф, ц, щ, so the count may
  // take an upright Russian page for one upside down (it did on pages in
  // DejaVu Sans at 9 and 10 points, which were then read upside down).
  static InkTurning ink_turning(std::string_view codes) {
    if (every_language(codes, [](std::string_view code) { return code == "eng"; })) {
      return InkTurning::kUpright;
    }
    if (every_language(codes, [](std::string_view code) {
          return code == "hin" || code == "mar" || code == "ben";
        })) {
      return InkTurning::kHeadlines;
    }
    if (every_language(codes, [](std::string_view code) { return code == "ara"; })) {
      return InkTurning::kBaselines;
    }
    return InkTurning::kAcross;
  }

  // Whether every one of the languages (Tesseract's "+"-joined codes) is
  // written in Han characters, with or without kana.
  static bool written_in_han(std::string_view codes) {
    return every_language(codes, [](std::string_view code) {
      return code == "chi_sim" || code == "chi_tra" || code == "jpn";
    });
  }

  template <typename Predicate>
  static bool every_language(std::string_view codes, Predicate predicate) {
    while (!codes.empty()) {
      const std::string_view code = codes.substr(0, codes.find('+'));
      if (!predicate(code)) return false;
      codes.remove_prefix(std::min(codes.size(), code.size() + 1));
    }
    return true;
  }

  // Whether the first of the languages (Tesseract's "+"-joined codes) is
  // written right to left.
  static bool right_to_left(const std::string& codes) {
    const std::string_view first = std::string_view(codes).substr(0, codes.find('+'));
    return first == "ara" || first == "heb";
  }

  // How many helpers read the page's lines beside the engine's own
  // recognizer: none for a page with little text (a line, a label), where
  // loading one costs more than it saves; else one for each core that
  // stood idle since the engine was made (for the helper process: since it
  // started, while it read its request and page) or read its last page, up
  // to the cores the process may use.
  static int helpers_for(const PreparedPage& prepared, const SpareCoreMeter& spare_cores) {
    if (prepared.text_pieces < kMinPiecesForHelpers &&
        prepared.text_length < kMinLengthForHelpers) {
      return 0;
    }
    const int usable = system::page_threads() - 1;
    if (usable <= 0) return 0;
    // Where the meter has not measured long enough to tell (a small page,
    // prepared within tens of milliseconds of the engine's start: on two
    // cores, /proc/stat counts 10 ticks in 50 ms), the machine's load over
    // the last minute tells.
    std::optional<double> spare = spare_cores.spare_cores();
    if (!spare) spare = spare_cores_by_load();
    if (!spare) return 0;
    return std::min(usable, static_cast<int>(*spare + kSpareCoreRounding));
  }

  // Whether prepared is an image of one line (single_line.h) whose words
  // are under kSmallPrintHeight pixels tall as it came.
  static bool is_line_of_small_print(const PreparedPage& prepared) {
    if (!prepared.text_height || !single_line_band(prepared.binary.get())) return false;
    return *prepared.text_height < kSmallPrintHeight * prepared.frame.scale();
  }

  // Whether a core beside the caller's stands spare; where the meter has
  // not measured long enough to tell (a small image, prepared within a
  // few milliseconds of the engine's start), whether the machine's load
  // over the last minute left one.
  static bool core_to_spare(const SpareCoreMeter& spare_cores) {
    if (system::page_threads() < 2) return false;
    if (const std::optional<double> spare = spare_cores.spare_cores()) {
      return *spare + kSpareCoreRounding >= 1;
    }
    const std::optional<double> by_load = spare_cores_by_load();
    return by_load && *by_load >= kSpareCoreRounding;
  }

  // Whether what was read of a page, or (share below 1) of its longest
  // lines, reads as a page turned does: with less confidence than share of
  // what the languages read upright with, or as columns of letters.
  static bool reads_doubtfully(const PageReading& reading, std::string_view codes,
                               double share = 1) {
    const double confident = written_in_han(codes) ? kConfidentHanReading : kConfidentReading;
    return reading.mean_confidence() < share * confident ||
           reading.reads_as_columns_of_letters();
  }

  // Whether the page, read upright, may be turned: it has text, and what
  // was read of it is little or doubtful. Upright text reads with high
  // confidence, about a character for each piece of ink; turned text reads
  // as nonsense (180 and 270 degrees) or in a few scraps (90 degrees: the
  // layout analysis takes its lines for columns of letters).
  static bool may_be_turned(const PageReading& reading, const PreparedPage& prepared,
                            std::string_view codes) {
    if (!prepared.text_height) return false;
    return reads_doubtfully(reading, codes) ||
           reading.characters() < kReadShare * static_cast<double>(prepared.text_pieces);
  }

  std::string data_folder_;
  int fixed_recognizers_ = 0;
  std::optional<DetectorFiles> detector_files_;
  std::optional<TextDetector> detector_;
  SpareCoreMeter spare_cores_;
  OrientationDetector orientation_{data_folder_};
  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::string loaded_codes_;
  // A recognizer loading on a thread of its own, and its languages.
  std::future<std::unique_ptr<tesseract::TessBaseAPI>> early_load_;
  std::string early_codes_;
  // How many times the last page was read.
  int readings_ = 0;
  // How long the engine's own recognizer took to load, in seconds
  // (another loaded with the same languages takes about as long); set on
  // the thread that loads it.
  mutable std::atomic<double> load_seconds_{0};
  bool doubted_turn_ = false;
  bool asked_orientation_ = false;
};

void end_recognizers_at_exit() {
  // forget_recognizer takes each engine off the list.
  auto& engines = engines_with_recognizers();
  while (!engines.empty()) engines.back()->forget_recognizer();
}

}  // namespace

const char* tesseract_data_folder() noexcept { return PELLORA_TESSDATA_DIR; }

DetectorFiles built_detector_files() {
  return detector_files_in(PELLORA_DETECTOR_BUILD_DIR);
}

std::unique_ptr<TextEngine> make_tesseract_engine() {
  return make_tesseract_engine(tesseract_data_folder());
}

std::unique_ptr<TextEngine> make_tesseract_engine(std::string data_folder) {
  return make_tesseract_engine(std::move(data_folder), built_detector_files());
}

std::unique_ptr<TextEngine> make_tesseract_engine(std::string data_folder,
                                                  std::optional<DetectorFiles> detector) {
  return std::make_unique<TesseractEngine>(std::move(data_folder), 0, std::move(detector));
}

int readings_of_last_page(const TextEngine& engine) noexcept {
  const auto* tesseract = dynamic_cast<const TesseractEngine*>(&engine);
  return tesseract != nullptr ? tesseract->readings() : 0;
}

bool doubted_turn_of_last_page(const TextEngine& engine) noexcept {
  const auto* tesseract = dynamic_cast<const TesseractEngine*>(&engine);
  return tesseract != nullptr && tesseract->doubted_turn();
}

bool asked_orientation_of_last_page(const TextEngine& engine) noexcept {
  const auto* tesseract = dynamic_cast<const TesseractEngine*>(&engine);
  return tesseract != nullptr && tesseract->asked_orientation();
}

std::unique_ptr<TextEngine> make_tesseract_engine(std::string data_folder, int recognizers) {
  return std::make_unique<TesseractEngine>(
      std::move(data_folder), std::clamp(recognizers, 1, kMaxRecognizers), built_detector_files());
}

}  // namespace pellora::apple
