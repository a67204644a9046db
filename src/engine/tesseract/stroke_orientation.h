// Which way up a page of Devanagari, Bengali or Arabic text is, told from
// its ink before the page is read.
//
// The letters of a word in these scripts are joined by one straight
// stroke: in Devanagari and Bengali a headline across the word's top,
// which its letters hang from and only vowel signs and marks rise over; in
// Arabic the baseline its letters stand on, with only their tails and dots
// below it. Turned over, the letters stand on a headline and hang from a
// baseline. The orientation detector counts characters, and a word or a
// run of letters joined so is one piece of ink: on a few lines it finds
// too few to decide upon, and such text upside down may read with some
// confidence (Arabic lines at up to 0.9). Told by its strokes, a page on
// its side or upside down is turned upright before it is read, and read
// once.
#pragma once

#include <optional>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// Where the stroke that joins a word's letters runs, upright.
enum class JoinedAt {
  kTop,   // a headline: Devanagari, Bengali
  kFoot,  // a baseline: Arabic
};

// Words under this many pixels tall are not looked at. In small print
// (lines of 7 to 11 points at 75 and 100 dpi, words 10 to 16 pixels tall)
// a Devanagari word's headline runs into its letters and the vowel signs
// over it: upright, as many as a third of the headlines found there stood
// letters.
inline constexpr double kMinStrokeTextHeight = 18;
// The page is told when at least this many strokes say so, and this many
// times as many as say the other.
inline constexpr int kMinTellingStrokes = 3;
inline constexpr int kStrokeMajority = 4;

// 0 when the joining strokes of binary (the page's ink, one bit a pixel,
// its lines running across it, straight to within a degree or two, its
// words text_height pixels tall) lie where joined_at says, the letters
// hanging from a headline or standing on a baseline; 2 when they lie the
// other way, the page being upside down. Nothing when the ink does not
// tell with confidence: words too small, too few strokes, both kinds, or
// an image Leptonica cannot work on.
[[nodiscard]] std::optional<int> upright_or_down_by_strokes(Pix* binary, double text_height,
                                                            JoinedAt joined_at);

}  // namespace pellora::apple
