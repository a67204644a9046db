// The page cut into the pieces the recognizer reads one at a time: a text
// line each, as a crop of the prepared page.
//
// The page's layout is found once, by Tesseract's layout analysis; each
// line is then recognized on its own. On its own, a line is read at least
// as well as within the page: its crop is cleaned of what the analysis did
// not take for its ink (ruled lines and box edges of a form, specks, the
// ascenders of the line below), and a line of light text on a dark ground
// is inverted, which the recognizer reads far better.
#pragma once

#include <tesseract/baseapi.h>

#include <vector>

#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/page_frame.h"

namespace pellora::apple {

// A crop of the prepared page to recognize as one line of text.
struct LineImage {
  // 8 or 32 bits a pixel, as the page; every 32-bit pixel opaque (its
  // fourth byte 255), whatever the page's were.
  PixHandle image;
  // Where the crop's top-left corner lies on the page.
  int left = 0;
  int top = 0;
  // Whether the crop was inverted, its ground being dark.
  bool inverted = false;
  // The line's box on the page, the crop being this box padded.
  PixelBox box;
  // Whether the crop is a whole image of one line, read as it is: its own
  // margins are kept and no ground is added to them (as_read).
  bool whole_image = false;
  // Whether the crop was cleaned of what lies around the line's ink
  // (keep_only_ink): it may be read again as it lies (cut_as_it_lies).
  bool cleaned = false;
  // Whether a line the recognizer reads unsurely is read inverted too, its
  // own second try, which doubles the time of such a reading. Off for a
  // reading that is to tell which way up an image of one line is.
  bool read_inverted_too = true;
};

// Where line's crop lies on the page it was cut from.
[[nodiscard]] PixelBox crop_on_page(const LineImage& line);

// Pixels of page kept above and below a line's box in its crop; at either
// end the crop reaches half the line's height past it, if that is more.
inline constexpr int kLinePadding = 4;

// Rows of a line's ground added above and below it for its reading, as a
// share of its box's height. Cut close above and below, a line loses marks
// near its top or foot to the recognizer (a Chinese full stop read as a
// comma, a Gujarati vowel sign, the dots of an Arabic letter). On the
// measuring pages shares from 0.2 to 0.4 read about alike, all better than
// none; 0.25 read no page of prose or of a language worse than none did.
inline constexpr double kReadingMargin = 0.25;

// The text lines that Tesseract's layout analysis (automatic page
// segmentation, told resolution pixels per inch, 0: unknown) finds on page,
// in its reading order, each as a crop cleaned of all but the analysis's
// ink, the pieces of a line it cut apart joined (split_lines.h); a page
// whose characters it set one under another is analysed again as a single
// column. Lines in blocks the analysis takes for pictures or rules are left
// out. api is left holding the analysis; its next image replaces it.
[[nodiscard]] std::vector<LineImage> find_text_lines(tesseract::TessBaseAPI& api, Pix* page,
                                                     int resolution);

// box of page, padded (kLinePadding) and clipped to the page, as a line to
// recognize; inverted when its ground is dark. Null image when the box
// lies outside the page or Leptonica cannot allocate the crop.
[[nodiscard]] LineImage crop_line(Pix* page, PixelBox box);

// box of page (a line the text detector found) as a line to recognize,
// as crop_line makes it, with everything outside box painted the shade of
// the crop's ground and,
// unless the crop was inverted, everything inside it farther than a pixel
// from ink (one bit a pixel, the size of page: the page's ink without its
// ruled lines) too. A detector's box holds its whole line; what lies
// around it belongs to other lines, and a rule it holds (the underline a
// field is typed on) is no part of the text. Null image as crop_line.
[[nodiscard]] LineImage crop_detected_line(Pix* page, PixelBox box, Pix* ink);

// line as the recognizer is given it: in grey, a colour crop by its
// luminance (as the page's ink is told), with kReadingMargin of its box's
// height added above and below in the shade of its ground (the shade most
// of the crop is), top moved up by as many rows; none added to a whole
// image. Given colour, the recognizer thresholds the crop's channels
// itself, and on a noisy coloured ground (navy print on peach paper) the
// margin's one shade made it read the ground's grain as marks beside the
// words ('hours"').
// Keeps line's colour or its height where Leptonica cannot allocate the
// grey or the larger image; null image when line has none.
[[nodiscard]] LineImage as_read(const LineImage& line);

// Paints white every pixel of line that lies farther than a pixel from the
// ink of ink (one bit a pixel, the size of the page) in the same place.
// The pixel of margin keeps the soft edges of the strokes. In a line whose
// box is kMinLineHeightForSpecks rows or more, ink of a single pixel is not
// kept: the grain of a grey ground that the thresholding took for ink,
// which, grown by that margin and standing alone on the white, read as
// full stops and underscores between the words. Specks of two pixels are
// kept: the dots of a table's shaded header row, taken away, left what
// read as a line of nonsense. Marks line cleaned. Does nothing when
// Leptonica cannot allocate the mask.
inline constexpr int kMinLineHeightForSpecks = 32;
inline constexpr int kMaxGrainSpeck = 1;
void keep_only_ink(LineImage& line, Pix* ink);

// The pixels of page within crop (a line's crop as crop_line cut it for
// box, within page), as they lie: not padded further, inverted or
// cleaned, but for the ruled lines of rules (one bit a pixel, the size of
// page; may be null), painted over in the crop's ground with the pixel
// around them. Read as they lie, the rules between a table's cells read
// as digits. Null image when Leptonica cannot allocate it.
[[nodiscard]] LineImage cut_as_it_lies(Pix* page, PixelBox crop, PixelBox box,
                                       Pix* rules = nullptr);

}  // namespace pellora::apple
