// Reading a prepared page one way up: its text lines found once by the
// layout analysis, then each recognized on its own (line_images.h).
#pragma once

#include <tesseract/baseapi.h>

#include <expected>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/detector/text_detector.h"
#include "engine/tesseract/line_readers.h"
#include "engine/tesseract/page_frame.h"
#include "engine/tesseract/page_preparation.h"
#include "engine/tesseract/result_lines.h"

namespace pellora::apple {

// The lines read from the page, in reading order, in the pixels of the
// image they were read from, and where that image lies on the raster.
struct PageReading {
  // The lines read, in reading order; until read_doubtful_lines_again,
  // also lines without text in the places of cleaned crops that read as
  // nothing.
  std::vector<RecognizedLine> lines;
  PageFrame frame;
  // The page as it was read (turned, straightened), its ink and its ruled
  // lines (null where none were looked for), kept for reading its doubtful
  // lines again (read_doubtful_lines_again), and the resolution its lines
  // were read at; null once they were, or for a reading made otherwise.
  PixHandle image{};
  PixHandle ink{};
  PixHandle rules{};
  int resolution = 0;
  // What doubtful cleaned crops (their places) read uncleaned, where that
  // was read while the page's lines were, to spare read_doubtful_lines_again
  // reading them after.
  std::vector<std::pair<RecognizedLine::Crop, std::vector<RecognizedLine>>> read_uncleaned{};
  // Whether the image was read as the single line it is.
  bool one_line = false;
  // Whether the reading stopped after a sample of the page's lines, as
  // LineFinding::go_on asked.
  bool cut_short = false;

  // The characters read, each weighted by its line's confidence: a page
  // read the wrong way up yields fewer, and less confident, characters.
  [[nodiscard]] double weight() const noexcept;
  // The characters read (UTF-16 units, spaces included).
  [[nodiscard]] double characters() const noexcept;
  // weight() over characters(); 0 when nothing was read.
  [[nodiscard]] double mean_confidence() const noexcept;
  // Whether most of what was read came in "lines" of a letter or two (on
  // average fewer than three characters a line, over four lines or more):
  // what the layout analysis makes of a page turned a quarter, taking its
  // lines for columns of letters. Upright lines hold words.
  [[nodiscard]] bool reads_as_columns_of_letters() const noexcept;
  // Leaves out the lines the recognizer itself disowns: read with a
  // confidence below kMinReportedConfidence.
  void drop_disowned_lines();
  // Leaves out the lines without text: the places of crops that read as
  // nothing, kept for read_doubtful_lines_again.
  void drop_unread_lines();
  // Frees the page, its ink and its rules: its lines will not be read
  // again.
  void let_go_of_page() noexcept;
};

// What the recognizer reads with less confidence than this is not text:
// a barcode's bars, a dashed rule, handwriting or a photograph's texture
// made into a few letters. On the measuring pages no line below it held a
// word read right.
inline constexpr float kMinReportedConfidence = 0.1f;

// What the lines of a page's sample read as turned over.
struct TurnedOverReading {
  // As PageReading::weight and PageReading::mean_confidence.
  double weight = 0;
  double mean_confidence = 0;
};
using SampleTurnedOver = std::function<TurnedOverReading()>;

// How the lines of a page are found.
struct LineFinding {
  // The text detector (borrowed), loaded when a page first needs it;
  // fails naming the file that does not load. Empty: the lines are found
  // with the recognizer's layout analysis alone.
  std::function<std::expected<const TextDetector*, std::string>()> detector;
  // Whether the page's first language is written right to left: rows of
  // detected lines are then read from the right.
  bool right_to_left = false;
  // Asked, on a page of at least kMinLinesToSample lines once the
  // kSampleLines longest of the layout's lines are read, on a page of
  // kMinFewLinesToSample or more once its kSampleOfFewLines longest are
  // (and before the detector is loaded or run), whether to read the rest:
  // when it returns false the page is read no further, and the reading
  // comes back cut short, holding those lines only. It may call
  // turned_over, which reads those lines turned over (as they would lie
  // on the page turned upside down). The other recognizers read on
  // meanwhile (line_readers.h). Empty: every line is read.
  std::function<bool(const PageReading& sample, const SampleTurnedOver& turned_over)> go_on;
  // Whether go_on is asked on a page of fewer than kMinFewLinesToSample
  // lines too (not on an image of one line): one that may lie on its side,
  // where the layout finds few lines (a Chinese page's columns), and
  // where the rest of the page is not worth reading once its longest line
  // reads as nothing.
  bool sample_from_one_line = false;
  // Whether the layout's lines, or an image of one line, read unsurely, are
  // read inverted too (LineImage::read_inverted_too). The lines the
  // detector or the ink adds, and those read again uncleaned, are,
  // whatever this says.
  bool read_inverted_too = true;
};

// The longest lines of a page that go_on is shown, and the fewest lines a
// page has for it to be shown that many; a page of fewer lines, from
// kMinFewLinesToSample, is shown its longest. Its longest line read, and
// read turned over, told which way up 231 of 233 measuring pages were
// that no ink told (words, tables, forms, receipts and the languages,
// upright and upside down); two pages of 24 and 34 lines were told
// wrong, and their four longest lines told them right. Read and turned
// over, the sample costs a page upside down far less than a reading of
// the whole; of a page of two lines it would be half the page.
inline constexpr std::size_t kSampleLines = 4;
inline constexpr std::size_t kMinLinesToSample = 12;
inline constexpr std::size_t kSampleOfFewLines = 1;
inline constexpr std::size_t kMinFewLinesToSample = 3;

// Reads prepared turned clockwise by quarter_turns (0 to 3) quarter turns,
// straightened when its text runs at a slant (skew.h). An image of a
// single line is read as that line. Otherwise its lines are found with
// layout's analysis and, with a detector, by the detector too, both put
// in the detector's reading order (detected_lines.h); without one, text
// the analysis left out is looked for on the ink (leftover_text.h). The
// lines are read by readers. Throws what a recognizer throws; fails when
// the detector does, saying so.
[[nodiscard]] std::expected<PageReading, std::string> read_page(
    tesseract::TessBaseAPI& layout, LineReaders& readers, const PreparedPage& prepared,
    int quarter_turns, const LineFinding& finding);

// A line read with less confidence than this whose crop was cleaned is
// read again as it lies (read_doubtful_lines_again).
inline constexpr double kDoubtfulLineConfidence = 0.85;

// Reads again, as they lie on reading's page (its ruled lines aside), the
// lines whose crops were cleaned of what lies around their ink and that
// read with less confidence than kDoubtfulLineConfidence or as nothing
// (unless another line read over it), and keeps the more confident
// reading of each in its place; then lets go of the page and drops the
// lines still without text. Cleaned, a line loses rules and its
// neighbours' ascenders, and now and then what a stroke's faint edge held
// (a Bengali page's letters; the pieces of a Hebrew scan's first line,
// found as rows of ink the layout analysis left out). Done once the
// page's turn is settled: read the wrong way up, every line of a page
// reads doubtfully, and the more confident of two readings of nonsense
// reads more like text. Without its page, only the lines without text go.
// Throws what a recognizer throws.
void read_doubtful_lines_again(LineReaders& readers, PageReading& reading);

// image (the page as it was handed over, 8 or 32 bits a pixel, taken
// over) read by readers as the single line of text it is, as it is: not
// prepared, cut or given a margin, as the recognizer reads an image of a
// line it is handed (told resolution pixels per inch; 0: unknown). frame
// says where image lies on the raster (turned, at most). The words' boxes
// are fitted to their ink. Throws what a recognizer throws.
[[nodiscard]] PageReading read_as_one_line(LineReaders& readers, PixHandle image,
                                           const PageFrame& frame, int resolution);

}  // namespace pellora::apple
