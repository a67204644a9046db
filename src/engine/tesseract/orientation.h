// Which way up a page is, as Tesseract's orientation detector sees it.
//
// A page turned 180 or 270 degrees reads as nonsense, and one turned 90
// degrees reads with its boxes in the wrong corner order. The detector
// classifies a sample of the page's characters in all four orientations;
// it is a separate recognizer with its own data (osd.traineddata, the
// tesseract-ocr-osd package), loaded only when a page calls for it.
#pragma once

#include <tesseract/baseapi.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// Whether ink (1 bit a pixel, ink set) holds pieces enough of a
// character's size and shape for the detector to tell which way up it
// is: it decides nothing on fewer (a line, a label).
[[nodiscard]] bool has_characters_to_orient(Pix* ink);

class OrientationDetector {
 public:
  // Reads its data from data_folder (an absolute path); creating the
  // detector loads nothing.
  explicit OrientationDetector(std::string data_folder);
  ~OrientationDetector();
  OrientationDetector(const OrientationDetector&) = delete;
  OrientationDetector& operator=(const OrientationDetector&) = delete;

  // The clockwise quarter turns (0 to 3) that bring image upright, told
  // resolution pixels per inch (0: unknown); image is the page scaled up
  // scale times (1: as it came), ink its ink (1 bit a pixel, ink set, the
  // same size). Nothing when the detector is unsure or finds too few
  // characters, and when its data is not installed or does not load. The
  // detector is not loaded for a page without characters enough
  // (has_characters_to_orient). When it is unsure of a page scaled up 1.5
  // times or more, it looks again at the page's own size, and the surer
  // of its two answers is taken.
  [[nodiscard]] std::optional<int> quarter_turns_to_upright(Pix* image, Pix* ink, int resolution,
                                                            double scale = 1);

  // Frees the detector's data, if loaded; the next page loads it again.
  void unload() noexcept;

 private:
  // Loads the detector's data once; false when it is not installed or
  // does not load.
  bool load();
  // The quarter turns (0 to 3) the detector finds, and its confidence in
  // them (0 when it finds nothing). The data must be loaded.
  struct Answer {
    int quarter_turns = 0;
    float confidence = 0;
  };
  [[nodiscard]] Answer detect(Pix* image, int resolution);

  std::string data_folder_;
  std::unique_ptr<tesseract::TessBaseAPI> api_;
  bool unavailable_ = false;
};

}  // namespace pellora::apple
