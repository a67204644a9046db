// The Tesseract-backed engine of the platform layer's text recognizer.
//
// It prepares the page before recognition (page_preparation.h): text much
// smaller than the recognizer reads well is scaled up, the recognizer is
// told a resolution that fits the text (the PNG's own when it agrees), a
// slanted page is straightened (skew.h), a page of English text
// is turned upright before it is read when its ink tells which way up it
// is (ink_orientation.h), a page of any other text whose lines run down it
// is turned a quarter (line_direction.h) and then upright as Tesseract's
// orientation detector finds it (orientation.h), and a page that reads
// doubtfully is turned as the detector finds it when it then reads
// better. The page's layout is found
// once with automatic page segmentation, on the page thresholded ahead as
// the analysis would threshold it (layout_binary.h); each line is then
// recognized on its own with the LSTM recognizer (line_images.h), on one
// thread or, when the page has work enough and the machine cores to spare,
// on several (line_readers.h). Where the layout left several rows of text
// out of its lines, a learned text detector (engine/detector) finds them
// (text on underlines, in shaded or boxed cells) while the layout's lines
// are read; where it left a few, they are found on the ink
// (leftover_text.h), as they are on every page by an engine without a
// detector. All lines come in the detector's reading order: columns of
// prose one after the other, anything else row by row (detected_lines.h).
//
// It reports one observation per text line that has a word, in reading
// order. The line's text is its words, separated by single spaces (none
// between Chinese or Japanese words, nor where Tesseract sets none); its
// corners are those of the line's box on the raster (page_frame.h), in
// the text's own order; its one candidate's confidence is the line's
// confidence scaled to [0, 1]. The candidate answers a UTF-16 range of its
// text with the united box of the words the range touches, and an error
// for a range that touches none. A page without text gives an empty
// results array; unsupported or missing languages, an image the
// recognizer cannot take and data that does not load give a failure with
// a description that names the cause. No language at all reads as en-US,
// Vision's default.
//
// Language data comes from one folder fixed when the engine is made; no
// environment variable is consulted. Every thread that runs a recognizer
// turns off OpenMP's parallel regions for itself (tesseract_threads.h: the
// recognizer's threads only slow each other down on small machines; the
// engine's own threads share out whole lines instead); the first
// recognition in the process silences leptonica's messages; Tesseract's
// own diagnostics go to /dev/null.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/detector/text_detector.h"
#include "platform/text_engine.h"

namespace pellora::apple {

// The detector's files in the folder fixed at build time (the one the
// build fetched them into).
[[nodiscard]] DetectorFiles built_detector_files();

// The engine the helper executable installs, reading the language data
// installed with the system (the folder fixed at build time) and finding
// lines with the detector of built_detector_files(). Creating it
// does no work; the language data is loaded on a thread of its own when a
// request's languages are set (expect_languages; the page is decoded
// meanwhile), or else when a page is recognized, and kept for the next
// page in the same languages. An engine that started such a load waits
// for it when destroyed: the helper destroys its engine before it exits,
// while Tesseract's own statics live.
[[nodiscard]] std::unique_ptr<TextEngine> make_tesseract_engine();

// The folder of the installed language data that make_tesseract_engine()
// reads, fixed at build time.
[[nodiscard]] const char* tesseract_data_folder() noexcept;

// The same engine reading language data from data_folder instead, which
// must be an absolute path (tests use folders of their own).
[[nodiscard]] std::unique_ptr<TextEngine> make_tesseract_engine(std::string data_folder);

// The same engine finding lines with the detector made from detector
// (loaded once, when the first page that needs it is read: one where the
// layout analysis leaves rows of text out of its lines, or whose text size
// cannot be measured), or, with none, with the recognizer's layout
// analysis. A detector that does not load fails every page that needs it
// with a description naming the file: a misinstalled helper never reads a
// page worse in silence.
[[nodiscard]] std::unique_ptr<TextEngine> make_tesseract_engine(
    std::string data_folder, std::optional<DetectorFiles> detector);

// How many times engine read the whole of the last page it recognized: 1,
// or 2 when it doubted which way up the page was and read it the other way
// too (a page on its side that the orientation detector cannot decide upon
// is read both ways up). A page whose longest lines read doubtfully and
// that the detector then finds turned is read once, that way, its sample
// aside. 0 before its first page and for an engine not made here.
[[nodiscard]] int readings_of_last_page(const TextEngine& engine) noexcept;

// Whether engine doubted which way up the last page it recognized was: it
// read too little of it, or too unsure, or found its lines running down
// it, and asked the orientation detector (which answers only a page with
// characters enough); false before its first page and for an engine not
// made here.
[[nodiscard]] bool doubted_turn_of_last_page(const TextEngine& engine) noexcept;

// Whether engine asked the orientation detector which way up the last page
// it recognized was, whether or not it answered: it does when its answer
// may change how the page is read. False before its first page and for an
// engine not made here.
[[nodiscard]] bool asked_orientation_of_last_page(const TextEngine& engine) noexcept;

// The same engine reading every page's lines with exactly recognizers
// recognizers (1 to 4), whatever the page and the machine, instead of
// deciding for each page (line_readers.h, spare_cores.h); for tests of
// how the lines are shared out.
[[nodiscard]] std::unique_ptr<TextEngine> make_tesseract_engine(std::string data_folder,
                                                                int recognizers);

}  // namespace pellora::apple
