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

// The detector's files in folder (an absolute path), as the build and an
// install lay them out.
[[nodiscard]] DetectorFiles detector_files_in(const std::string& folder);

// The most pixels of the image the network looks at; a larger image is
// looked at scaled down further. Bounds the network's memory: about
// 180 bytes a pixel, 0.75 GB at this size, most of it touched for the
// first time by the one run a helper makes (a second of page faults on a
// 300 dpi page). Half as many pixels cost tables and forms 0.01 to 0.06
// of their word precision.
inline constexpr double kMaxDetectorPixels = 4'000'000;

// An image made ready for the network: the network's input planes, and
// the sizes that take its answer back to the image.
struct DetectorInput {
  std::vector<float> planes;
  // The network's input, the image scaled and padded with white.
  int input_width = 0;
  int input_height = 0;
  // The scaled image in its top-left corner.
  int used_width = 0;
  int used_height = 0;
  // The image itself.
  int image_width = 0;
  int image_height = 0;
};

// image (8 or 32 bits a pixel, read only) as the network's input, scaled
// by scale (> 0; less where the scaled image would have more than
// kMaxDetectorPixels). Fails for another depth and when Leptonica cannot
// allocate the scaled image, saying so. Uses Leptonica on image, so call
// it where nothing else uses image at the same time.
[[nodiscard]] std::expected<DetectorInput, std::string> detector_input(Pix* image, double scale);

class TextDetector {
 public:
  // Loads the runtime (once a process) and the model, the network to run
  // on threads threads (1 to 4). Fails with a description naming the file
  // that is missing, unreadable or not what it should be.
  [[nodiscard]] static std::expected<TextDetector, std::string> load(const DetectorFiles& files,
                                                                     int threads);

  // The text lines of the image input was made from, each box in the
  // image's pixels, top to bottom, pieces of one line joined
  // (line_pieces.h). Fails only when the network does, saying so. Touches
  // nothing but input and the network: safe on any thread, and from
  // several threads at once.
  [[nodiscard]] std::expected<std::vector<TextBox>, std::string> detect(
      const DetectorInput& input) const;

 private:
  explicit TextDetector(onnx::Model model) : model_(std::move(model)) {}
  onnx::Model model_;
};

}  // namespace pellora::apple
