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

#include "engine/tesseract/leptonica.h"

namespace pellora::apple {

class OrientationDetector {
 public:
  // Reads its data from data_folder (an absolute path); creating the
  // detector loads nothing.
  explicit OrientationDetector(std::string data_folder);
  ~OrientationDetector();
  OrientationDetector(const OrientationDetector&) = delete;
  OrientationDetector& operator=(const OrientationDetector&) = delete;

  // The clockwise quarter turns (1 to 3) that bring image upright, told
  // resolution pixels per inch (0: unknown). Nothing when the page is
  // upright, when the detector is unsure or finds too few characters, and
  // when its data is not installed or does not load (the page is then read
  // as it is).
  [[nodiscard]] std::optional<int> quarter_turns_to_upright(Pix* image, int resolution);

  // Frees the detector's data, if loaded; the next page loads it again.
  void unload() noexcept;

 private:
  std::string data_folder_;
  std::unique_ptr<tesseract::TessBaseAPI> api_;
  bool unavailable_ = false;
};

}  // namespace pellora::apple
