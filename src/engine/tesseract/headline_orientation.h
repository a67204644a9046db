// Which way up a page of Devanagari or Bengali text is, told from its ink
// before the page is read.
//
// The letters of a word in these scripts hang from one straight stroke
// across its top, its headline; only vowel signs and marks rise over it.
// Upright, the ink under a word's headline is the body of its letters and
// the ink over it is sparse; upside down, the letters stand on it. The
// orientation detector counts characters, and a word's letters joined by
// its headline are one piece of ink: on a few lines it finds too few to
// decide upon. Told by its headlines, a page on its side or upside down is
// turned upright before it is read, and read once.
#pragma once

#include <optional>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// Words under this many pixels tall are not looked at. In small print
// (lines of 7 to 11 points at 75 and 100 dpi, words 10 to 16 pixels tall)
// a word's headline runs into its letters and the vowel signs over it:
// upright, as many as a third of the headlines found there stood letters.
inline constexpr double kMinHeadlineTextHeight = 18;
// The page is told when at least this many headlines say so, and this many
// times as many as say the other.
inline constexpr int kMinTellingHeadlines = 3;
inline constexpr int kHeadlineMajority = 4;

// 0 when the headlines of binary (the page's ink, one bit a pixel, its
// lines running across it, straight to within a degree or two, its words
// text_height pixels tall) have the letters of their words hanging from
// them; 2 when the letters stand on them, the page being upside down.
// Nothing when the ink does not tell with confidence: words too small, too
// few headlines, both kinds, or an image Leptonica cannot work on.
[[nodiscard]] std::optional<int> upright_or_down_by_headlines(Pix* binary, double text_height);

}  // namespace pellora::apple
