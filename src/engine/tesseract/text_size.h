// How large the text on a page is, measured on its ink before anything is
// recognized, so that the page can be scaled to the size the recognizer
// reads best and the recognizer told a resolution that fits the text.
#pragma once

#include <leptonica/allheaders.h>

#include <cstddef>
#include <optional>

namespace pellora::apple {

struct TextSize {
  // The typical height in pixels of the words: the median height of the
  // ink's word-shaped clusters, made by closing the gaps between a word's
  // characters (letters of Latin text, the strokes of a CJK character), so
  // that it measures a word from the top of its tallest letter to the
  // bottom of its lowest, or a CJK character whole.
  double height = 0;
  // How many pieces of ink of a character's size the page holds: letters,
  // or strokes of CJK characters. What a reading of the page should come
  // near in characters.
  std::size_t pieces = 0;
  // How long the page's words come to, their widths summed, in heights of
  // a word: what the recognizer's time grows with, whatever the script (a
  // word of Arabic or Devanagari is one piece of ink, or a few).
  double length = 0;
};

// The size of the text on binary (1 bit a pixel, ink set). On a page,
// ink taller than a quarter of it (a word cluster: a third) is a picture
// or a frame, not text; an image of a single line of text (line_rows: the
// height of its band of ink, single_line.h) is its characters' height or
// little more, and ink up to the band's height is text. Nothing when the
// page holds too little ink to tell (fewer than two clusters of a
// credible size).
[[nodiscard]] std::optional<TextSize> measure_text(Pix* binary,
                                                   std::optional<int> line_rows = std::nullopt);

}  // namespace pellora::apple
