// The page made ready for the recognizer: its text brought to the size the
// recognizer reads best, and the resolution to tell the recognizer chosen
// to fit that text.
//
// Text much smaller than the recognizer's comfortable size (labels of a
// form scanned at 100 dpi, a receipt photographed from afar) is read far
// better once the page is scaled up: the recognizer's thresholding and
// layout analysis lose small characters. The resolution matters as much:
// the layout analysis sizes its expectations of lines, gaps and noise by
// it, so it is told the resolution at which the text has an ordinary size,
// or the PNG's own when that agrees.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/page_frame.h"

namespace pellora::apple {

// The height of a word's ink (text_size.h) that the recognizer reads best;
// pages whose words are a fifth or more below it are scaled up to it.
inline constexpr double kComfortableTextHeight = 40;
// An image of a single line of text is read as the line it is, and the
// recognizer brings each line it reads to a height of its own: scaled up
// ahead, the line's strokes only blur. Only words too small for their ink
// to be told (a label at 75 dpi) are scaled up, to this height.
inline constexpr double kComfortableLineTextHeight = 12;
// The most a page is scaled up, and the most pixels the scaled page may
// have: beyond them the page is scaled less (never down).
inline constexpr double kMaxUpscale = 4;
inline constexpr double kMaxPreparedPixels = 40'000'000;
// The height of a word's ink at 300 ppi in text of an ordinary size
// (10 to 12 points), from which a resolution is read off the text.
inline constexpr double kOrdinaryTextHeightAt300Ppi = 40;

struct PreparedPage {
  // The page as the recognizer reads it: grey (8 bits a pixel) or colour
  // (32), as it was handed over, scaled.
  PixHandle image;
  // image thresholded, one bit a pixel, the text's ink set (a page of light
  // text on a dark ground is inverted here, and only here).
  PixHandle binary;
  // Where image lies on the raster.
  PageFrame frame;
  // Pixels per inch to tell the recognizer; 0 leaves it to estimate.
  int resolution = 0;
  // The typical height of the words in image's pixels, when known.
  std::optional<double> text_height;
  // The pieces of ink of a character's size on the page, and how long its
  // words come to in heights of a word (text_size.h).
  std::size_t text_pieces = 0;
  double text_length = 0;
  // Whether the page's ink told which way up its text is
  // (ink_orientation.h, stroke_orientation.h); the page was then turned
  // upright (frame says how).
  bool upright_by_ink = false;
  // Whether the page lay on its side, its lines running down it
  // (line_direction.h), and was turned a quarter turn clockwise so that
  // they run across: it is now upright or upside down, which the ink did
  // not tell.
  bool turned_across = false;
  // Whether the page's lines, as prepared, run across it as its ink told
  // (line_direction.h): it was turned across, or they ran across as it lay.
  // Not looked at when the ascenders told which way up the page is.
  bool lines_across = false;
};

// How a page is turned as its ink tells before it is read: not at all;
// turned a quarter when its lines run down it (any script); for text in
// alphabets whose ascenders tell (ink_orientation.h), turned upright, else
// a quarter when its lines run down it; or, for Devanagari and Bengali
// text (kHeadlines) and Arabic (kBaselines), turned a quarter when its
// lines run down it, then upright where the strokes that join its letters
// tell (stroke_orientation.h).
enum class InkTurning { kNone, kAcross, kUpright, kHeadlines, kBaselines };

// Prepares page (8 or 32 bits a pixel, as page_pix makes it), the raster
// frame stands for (no step taken on it yet), taking it over. A shaded
// ground is evened out first (shaded_ground.h), and the blank around the
// page's text is cut away. declared_ppi is the
// resolution the PNG states, if any; it is used only when it agrees with
// the size of the text within a factor of two. A page turned as turning
// says is turned before it is scaled, and its text measured again (text
// on its side measures wrongly); a page whose turn is known already (the
// orientation detector's: known_turns quarter turns clockwise, 0 to 3) is
// turned so instead, its ink not looked at. Fails only when Leptonica
// cannot allocate an image.
[[nodiscard]] std::expected<PreparedPage, std::string> prepare_page(
    PixHandle page, const PageFrame& frame, std::optional<double> declared_ppi,
    InkTurning turning = InkTurning::kNone, std::optional<int> known_turns = std::nullopt);

}  // namespace pellora::apple
