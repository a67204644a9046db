// The learned text detector: finds the lines of text on a page image with
// a segmentation network run by ONNX Runtime (engine/onnx), where the
// recognizer's own layout analysis misses or merges them (fields on
// underlines, shaded cells, a table's columns, fields far apart on one
// row).
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "engine/detector/probability_boxes.h"
#include "engine/leptonica/leptonica.h"
#include "engine/onnx/onnx_model.h"

namespace pellora::apple {

// The files a detector is made from: the runtime's shared library and the
// model, both absolute paths.
struct DetectorFiles {
  std::string runtime_library;
  std::string model;
};

// The most pixels of the image the network looks at; a larger image is
// looked at scaled down further. Bounds the network's memory (about
// 60 bytes a pixel at its widest layer).
inline constexpr double kMaxDetectorPixels = 4'000'000;

class TextDetector {
 public:
  // Loads the runtime (once a process) and the model, the network to run
  // on threads threads (1 to 4). Fails with a description naming the file
  // that is missing, unreadable or not what it should be.
  [[nodiscard]] static std::expected<TextDetector, std::string> load(const DetectorFiles& files,
                                                                     int threads);

  // The text lines of image (8 or 32 bits a pixel), looked at scaled by
  // scale (> 0; less where the scaled image would have more than
  // kMaxDetectorPixels), each box in image's pixels, top to bottom. Fails
  // only when the network or Leptonica does, saying so. Safe to call from
  // several threads at once.
  [[nodiscard]] std::expected<std::vector<TextBox>, std::string> detect(Pix* image,
                                                                        double scale) const;

 private:
  explicit TextDetector(onnx::Model model) : model_(std::move(model)) {}
  onnx::Model model_;
};

}  // namespace pellora::apple
