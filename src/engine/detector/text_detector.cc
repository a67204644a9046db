/*
 * Runs the network on a page and brings its answer back to the page's pixels. detector_input
 * scales and pads the image and records the sizes of each stage; detect feeds the planes to the
 * model, turns the map into joined boxes and uses those sizes to undo the scaling. Leptonica
 * touches the caller's image only in detector_input, so detect needs nothing but its result.
 */
#include "engine/detector/text_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/detector/line_pieces.h"
#include "engine/onnx/onnx_runtime.h"

namespace pellora::apple {
namespace {

// The network takes images whose sides are multiples of this; the image
// is padded with white up to them.
constexpr int kSideMultiple = 32;

// Each channel's mean and spread over the images the network was trained
// on, channels in blue, green, red order, as it takes them.
constexpr std::array<float, 3> kMean{0.485f, 0.456f, 0.406f};
constexpr std::array<float, 3> kSpread{0.229f, 0.224f, 0.225f};

float normalized(int level, int channel) {
  return (static_cast<float>(level) / 255.0f - kMean[channel]) / kSpread[channel];
}

// Rounds up to the next multiple: 33 gives 64, while 64 stays 64. Model::run refuses sides that
// are not multiples.
int padded(int side) { return std::max(kSideMultiple, (side + kSideMultiple - 1) / kSideMultiple * kSideMultiple); }

// image's pixels as the network's input: three planes (blue, green, red)
// of width x height, image in the top-left corner, white around it.
std::vector<float> input_planes(Pix* image, int width, int height) {
  // width and height must be at least the image's own, or the rows written below would run past
  // their plane.
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  std::vector<float> planes(3 * plane);
  for (int channel = 0; channel < 3; ++channel) {
    std::fill_n(planes.begin() + channel * plane, plane, normalized(255, channel));
  }
  const int image_width = pixGetWidth(image);
  const int image_height = pixGetHeight(image);
  const int depth = pixGetDepth(image);
  const l_uint32* data = pixGetData(image);
  const int words_per_line = pixGetWpl(image);
  for (int y = 0; y < image_height; ++y) {
    const l_uint32* line = data + static_cast<std::size_t>(y) * words_per_line;
    float* blue = planes.data() + static_cast<std::size_t>(y) * width;
    float* green = blue + plane;
    float* red = green + plane;
    for (int x = 0; x < image_width; ++x) {
      // A gray level goes into all three planes, each with its own channel's mean and spread. Any
      // other depth is read as one 32-bit word a pixel, which detector_input's depth check
      // guarantees.
      if (depth == 8) {
        const int level = GET_DATA_BYTE(line, x);
        blue[x] = normalized(level, 0);
        green[x] = normalized(level, 1);
        red[x] = normalized(level, 2);
      } else {
        const l_uint32 pixel = line[x];
        blue[x] = normalized(static_cast<int>((pixel >> L_BLUE_SHIFT) & 0xff), 0);
        green[x] = normalized(static_cast<int>((pixel >> L_GREEN_SHIFT) & 0xff), 1);
        red[x] = normalized(static_cast<int>((pixel >> L_RED_SHIFT) & 0xff), 2);
      }
    }
  }
  return planes;
}

}  // namespace

DetectorFiles detector_files_in(const std::string& folder) {
  return {folder + "/libonnxruntime.so.1", folder + "/text_detector.onnx"};
}

std::expected<TextDetector, std::string> TextDetector::load(const DetectorFiles& files,
                                                            int threads) {
  // The runtime is shared by the whole process, so a later load naming another library path fails
  // here, before the model is read.
  auto runtime = onnx::load_runtime(files.runtime_library);
  if (!runtime) return std::unexpected(std::move(runtime.error()));
  auto model = onnx::Model::load(**runtime, files.model, threads);
  if (!model) return std::unexpected(std::move(model.error()));
  return TextDetector(std::move(*model));
}

std::expected<DetectorInput, std::string> detector_input(Pix* image, double scale) {
  const int width = pixGetWidth(image);
  const int height = pixGetHeight(image);
  const int depth = pixGetDepth(image);
  // With a colormap the pixel values would be palette indices, not levels. Writing !(scale > 0)
  // also turns away NaN, which scale <= 0 would let through.
  if (width <= 0 || height <= 0 || (depth != 8 && depth != 32) || pixGetColormap(image) ||
      !(scale > 0)) {
    return std::unexpected("detect text: the image must be 8 or 32 bits a pixel");
  }
  const double pixels = static_cast<double>(width) * height;
  // A 3000 x 4000 page has 12 million pixels, so its scale is at most sqrt(4 / 12) = 0.577, about
  // 1732 x 2309. Padding comes on top of that.
  scale = std::min(scale, std::sqrt(kMaxDetectorPixels / pixels));
  // pixClone adds a reference to the same pixels instead of copying them, so the handle may be
  // destroyed either way and the pixels must only be read.
  const PixHandle scaled(scale == 1 ? pixClone(image)
                                    : pixScale(image, static_cast<float>(scale),
                                               static_cast<float>(scale)));
  if (!scaled) return std::unexpected("detect text: could not allocate the scaled page");
  DetectorInput input;
  // Taken from the scaled image rather than computed, so that they match Leptonica's rounding.
  input.used_width = pixGetWidth(scaled.get());
  input.used_height = pixGetHeight(scaled.get());
  input.input_width = padded(input.used_width);
  input.input_height = padded(input.used_height);
  input.image_width = width;
  input.image_height = height;
  input.planes = input_planes(scaled.get(), input.input_width, input.input_height);
  return input;
}

std::expected<std::vector<TextBox>, std::string> TextDetector::detect(
    const DetectorInput& input) const {
  auto output = model_.run(input.planes, {1, 3, input.input_height, input.input_width});
  if (!output) return std::unexpected("detect text: " + output.error());
  const std::vector<std::int64_t>& shape = output->shape;
  // probability_boxes answers a map of the wrong size with no boxes, which would pass for a blank
  // page; checking here makes it an error.
  if (shape.size() != 4 || shape[0] != 1 || shape[1] != 1 || shape[2] != input.input_height ||
      shape[3] != input.input_width) {
    return std::unexpected(std::string("detect text: the network's answer has another shape"));
  }
  std::vector<TextBox> boxes = join_line_pieces(probability_boxes(
      output->values, input.input_width, input.input_height, input.used_width, input.used_height));
  // Back into the image's pixels, outward so no box loses a pixel of its
  // line.
  const double across = static_cast<double>(input.image_width) / input.used_width;
  // Each direction has its own factor, since width and height are rounded separately when scaled.
  const double down = static_cast<double>(input.image_height) / input.used_height;
  // With an image 3000 wide scaled to 1732, across is 1.732, so a box from 100 to 200 becomes 173
  // to 347. Clamping keeps the outward rounding inside the image.
  for (TextBox& box : boxes) {
    box.left = std::clamp(static_cast<int>(std::floor(box.left * across)), 0, input.image_width);
    box.right = std::clamp(static_cast<int>(std::ceil(box.right * across)), 0, input.image_width);
    box.top = std::clamp(static_cast<int>(std::floor(box.top * down)), 0, input.image_height);
    box.bottom =
        std::clamp(static_cast<int>(std::ceil(box.bottom * down)), 0, input.image_height);
  }
  return boxes;
}

}  // namespace pellora::apple
