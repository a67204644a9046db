#include "engine/tesseract/page_preparation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/tesseract/dot_print.h"
#include "engine/tesseract/ink_components.h"
#include "engine/tesseract/ink_orientation.h"
#include "engine/tesseract/line_bands.h"
#include "engine/tesseract/line_direction.h"
#include "engine/tesseract/page_pixels.h"
#include "engine/tesseract/shaded_ground.h"
#include "engine/tesseract/single_line.h"
#include "engine/tesseract/stroke_orientation.h"
#include "engine/tesseract/text_size.h"
#include "engine/tesseract/thresholding.h"

namespace pellora::apple {
namespace {

// Upscaling by less than this gains nothing worth its time.
constexpr double kMinUpscale = 1.25;
// The resolutions the recognizer finds credible.
constexpr int kMinResolution = 70;
constexpr int kMaxResolution = 2400;

// How much to scale a page whose words are text_height pixels tall, to
// bring them to the comfortable height.
double scale_for(Pix* page, std::optional<double> text_height,
                 double comfortable = kComfortableTextHeight) {
  if (!text_height) return 1;
  double scale = std::min(comfortable / *text_height, kMaxUpscale);
  if (scale < kMinUpscale) return 1;
  const double width = pixGetWidth(page);
  const double height = pixGetHeight(page);
  scale = std::min(scale, std::sqrt(kMaxPreparedPixels / (width * height)));
  scale = std::min(scale, static_cast<double>(kTesseractMaxSide - 1) / std::max(width, height));
  return scale < kMinUpscale ? 1 : scale;
}

// Words measured this many times shorter than the band of a line were
// not measured whole: the line's letters fell apart into the marks above
// and below them (Gujarati, Tamil), or into scraps, and those were
// measured.
constexpr int kMarksForWordsRatio = 3;
// The words of a line are this share of its band's height (the band also
// holds the marks above and below them).
constexpr double kWordsInBand = 0.8;

// The shortest band of ink taken for a line of words when its words
// cannot be measured: shorter ones are rules and specks.
constexpr int kMinWordsBand = 5;

// Lines are looked at in strips this many times the measured words'
// height wide (at least kMinBandStrip pixels, at most the page's width):
// several characters of a line, over which a page's slant of a degree
// moves it by a pixel or two.
constexpr int kBandStripInWords = 16;
constexpr int kMinBandStrip = 64;
// A strip is at least this many times as wide as the band of a line in
// it. Taller bands are no lines': the lines of a page on its side run down
// the strip, and its words make the bands.
constexpr int kMinStripForBand = 3;

// The height of the words of a page of several lines measured words_high,
// taken from its lines' bands (line_bands.h) where the words measured so
// short that they are scaled up by the most and far shorter than the
// bands: its print broke into scraps (faint, thin or blurred strokes), and
// the scraps were measured. Scaled up four times, such a page's scraps
// are set far apart, the layout analysis finds lines of them, and the
// text detector looks at many times the pixels.
double words_of_lines_height(Pix* binary, double words_high) {
  if (words_high * kMaxUpscale > kComfortableTextHeight) return words_high;
  const int strip = std::min(
      pixGetWidth(binary),
      std::max(kMinBandStrip, static_cast<int>(kBandStripInWords * words_high)));
  const std::optional<int> band = typical_band_height(binary, strip);
  if (!band || kMarksForWordsRatio * words_high >= *band) return words_high;
  if (kMinStripForBand * *band > strip) return words_high;
  return kWordsInBand * *band;
}

// The height of the words of binary (measured as text_size.h measures it),
// taken from its band of ink instead when it is a single line (band, as
// single_line_band finds it) whose words measured far shorter than its
// band, or could not be measured at all: a line whose words a headline
// joins into pieces too wide to be taken for characters (Devanagari,
// Bengali), or that falls apart into marks. Then the whole band is taken, not
// the words' share of it: unmeasured, the line is scaled up the less. On
// a page of several lines, the words may be measured by their lines' bands
// (words_of_lines_height).
std::optional<double> words_height(Pix* binary, const std::optional<PixelBox>& band,
                                   std::optional<double> measured) {
  if (!band) {
    if (!measured) return measured;
    return words_of_lines_height(binary, *measured);
  }
  const int band_height = band->bottom - band->top;
  if (!measured) {
    if (band_height < kMinWordsBand) return measured;
    return static_cast<double>(band_height);
  }
  if (kMarksForWordsRatio * *measured >= band_height) return measured;
  return kWordsInBand * band_height;
}

// The size of the text on binary, measured as an image of one line where
// it is one.
std::optional<TextSize> text_of(Pix* binary) {
  const std::optional<PixelBox> band = single_line_band(binary);
  return measure_text(binary, band ? std::optional<int>(band->bottom - band->top) : std::nullopt);
}

// Blank kept around the ink when the rest is cut away: the layout
// analysis wants a margin, and the line crops their padding. In words'
// heights, and at least this many pixels.
constexpr double kBlankKeptInWords = 2;
constexpr int kMinBlankKept = 10;

// The region of binary holding its ink and a margin of blank, when that
// leaves out at least this share of binary. Cutting changes the shares of
// ink and ground that thresholds are chosen from, and costs a copy of the
// page: it is worth it where most of a page is blank.
constexpr double kMinBlankShareCut = 0.5;

std::optional<PixelBox> inked_region(Pix* binary, double text_height) {
  const std::optional<PixelBox> ink = ink_bounds(binary);
  if (!ink) return std::nullopt;
  const int margin =
      std::max(kMinBlankKept, static_cast<int>(std::lround(kBlankKeptInWords * text_height)));
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  const PixelBox region{std::max(0, ink->left - margin), std::max(0, ink->top - margin),
                        std::min(width, ink->right + margin),
                        std::min(height, ink->bottom + margin)};
  const double kept = static_cast<double>(region.right - region.left) *
                      static_cast<double>(region.bottom - region.top);
  if (kept > (1 - kMinBlankShareCut) * static_cast<double>(width) * height) return std::nullopt;
  return region;
}

int resolution_for(std::optional<double> text_height, std::optional<double> declared_ppi,
                   double scale) {
  std::optional<double> resolution;
  if (declared_ppi) resolution = *declared_ppi * scale;
  if (text_height) {
    const double from_text = 300 * *text_height / kOrdinaryTextHeightAt300Ppi;
    if (!resolution || *resolution > 2 * from_text || 2 * *resolution < from_text) {
      resolution = from_text;
    }
  }
  if (!resolution) return 0;
  return std::clamp(static_cast<int>(std::lround(*resolution)), kMinResolution, kMaxResolution);
}

}  // namespace

std::expected<PreparedPage, std::string> prepare_page(PixHandle page, const PageFrame& frame,
                                                      std::optional<double> declared_ppi,
                                                      InkTurning turning,
                                                      std::optional<int> known_turns) {
  const auto no_memory = [] {
    return std::unexpected(std::string("could not allocate the prepared page image"));
  };
  // A shaded ground is evened out before anything is measured on the
  // page or cut from it.
  if (PixHandle evened = evened_ground(page.get())) page = std::move(evened);
  PixHandle binary = ink_of(page.get());
  if (!binary) return no_memory();
  // Dot print is read with its dots joined into strokes. The ascenders of
  // its capitals-heavy monospace letters do not tell which way up it is.
  const std::optional<int> pitch = dot_pitch(binary.get());
  if (pitch) {
    page = joined_dots(page.get(), binary.get(), *pitch);
    if (!page) return no_memory();
    binary = ink_of(page.get());
    if (!binary) return no_memory();
  }
  // A page whose turn is known is measured the right way up: text on its
  // side measures wrongly.
  std::optional<TextSize> text;
  if (known_turns && *known_turns % 2 == 1) {
    const PixHandle upright(pixRotateOrth(binary.get(), *known_turns));
    if (!upright) return no_memory();
    text = text_of(upright.get());
  } else {
    text = text_of(binary.get());
  }
  // The blank around text to be scaled up is cut away: every later step,
  // scaling first, works on fewer pixels (a screenshot's few lines in a
  // corner, a label on a wide scan).
  PageFrame cut_frame = frame;
  if (text && scale_for(page.get(), text->height) > 1) {
    if (const std::optional<PixelBox> region = inked_region(binary.get(), text->height)) {
      page = clipped(page.get(), *region);
      if (!page) return no_memory();
      binary = clipped(binary.get(), *region);
      if (!binary) return no_memory();
      cut_frame = frame.cut_to(*region);
    }
  }
  PageFrame turned_frame = cut_frame;
  std::optional<int> turns = known_turns;
  if (!known_turns && turning == InkTurning::kUpright && !pitch) {
    turns = quarter_turns_from_ink(binary.get(), text ? text->height : 0.0);
  }
  bool upright_by_ink = !known_turns && turns.has_value();
  bool turned_across = false;
  bool lines_across = false;
  if (!turns && turning != InkTurning::kNone) {
    const LineDirection direction = line_direction(binary.get());
    if (direction == LineDirection::kDown) {
      turns = 1;
      turned_across = true;
    }
    lines_across = direction != LineDirection::kUntold;
  }
  // Turns page and binary quarter_turns clockwise; the frame follows to
  // turns in all.
  const auto turn_by = [&](int quarter_turns) {
    page.reset(pixRotateOrth(page.get(), quarter_turns));
    binary.reset(pixRotateOrth(binary.get(), quarter_turns));
    turned_frame = cut_frame.turned(*turns);
    return page && binary;
  };
  if (turns && *turns != 0) {
    if (!turn_by(*turns)) return no_memory();
    if (*turns % 2 == 1 && !known_turns) text = text_of(binary.get());
  }
  std::optional<PixelBox> band = single_line_band(binary.get());
  const std::optional<double> height = words_height(
      binary.get(), band, text ? std::optional<double>(text->height) : std::nullopt);
  if ((turning == InkTurning::kHeadlines || turning == InkTurning::kBaselines) && lines_across) {
    const JoinedAt joined_at =
        turning == InkTurning::kHeadlines ? JoinedAt::kTop : JoinedAt::kFoot;
    if (const std::optional<int> way =
            upright_or_down_by_strokes(binary.get(), height.value_or(0), joined_at)) {
      upright_by_ink = true;
      turned_across = false;
      // Its words measure the same upside down.
      if (*way != 0) {
        turns = (turns.value_or(0) + *way) % 4;
        if (!turn_by(*way)) return no_memory();
        band = single_line_band(binary.get());
      }
    }
  }
  const double scale =
      scale_for(page.get(), height, band ? kComfortableLineTextHeight : kComfortableTextHeight);

  PageFrame prepared_frame = turned_frame;
  if (scale != 1) {
    // The factor Leptonica scales by is single precision; the frame follows
    // it exactly.
    const auto factor = static_cast<l_float32>(scale);
    page.reset(pixScale(page.get(), factor, factor));
    if (!page) return no_memory();
    binary = ink_of(page.get());
    if (!binary) return no_memory();
    prepared_frame = turned_frame.scaled(factor);
  }
  std::optional<double> text_height;
  if (height) text_height = *height * scale;
  const int resolution = resolution_for(text_height, declared_ppi, scale);
  return PreparedPage{std::move(page),
                      std::move(binary),
                      prepared_frame,
                      resolution,
                      text_height,
                      text ? text->pieces : 0,
                      text ? text->length : 0,
                      upright_by_ink,
                      turned_across,
                      lines_across};
}

}  // namespace pellora::apple
