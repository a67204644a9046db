#include "engine/tesseract/orientation.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/tesseract/ink_components.h"

namespace pellora::apple {
namespace {

// The detector's confidence (a ratio of its scores for the best and the
// second orientation) below which its answer is not acted on. A page with
// few characters gets little confidence even when right: a turned page of
// two lines scored 1.3; five lines of small, heavy or screen-rendered
// Chinese and Japanese turned 0.52 to 0.98. A wrong answer costs only
// time, as the engine keeps the turned reading only when it reads better;
// and on upright pages every answer this unsure was "upright" but for
// turned lines, which read as nothing either way.
constexpr float kMinOrientationConfidence = 0.5f;
// The detector is sure of small, noisy text as it comes and unsure of it
// scaled up (a receipt's 10-pixel letters turned 90 degrees: confidence
// 3.2 as they are, 0.2 four times larger): a page scaled up at least this
// much is looked at again at its own size when the detector's confidence
// is below kSureOrientationConfidence, and the surer answer is taken.
constexpr double kScaleForSecondLook = 1.5;
constexpr float kSureOrientationConfidence = 1.0f;

// The detector decides only on a page with at least this many pieces of
// ink of a character's shape: at least this tall (pixels), and no more
// than this many times as long one way as the other. On any other it
// finds too few characters, having cost its loading (more than a line's
// reading): a line, a label.
constexpr int kMinCharactersToDecide = 25;
constexpr int kMinCharacterHeight = 10;
constexpr int kMaxCharacterElongation = 2;

// The detector classifies at least this many of a page's characters, in
// all four orientations, and at most five times as many (Tesseract's own
// default: 50). On the measuring pages that might be turned, upright and
// upside down (573 pages), 25 answered rightly for 428 where 50 did for
// 393, wrongly for 8 where 50 did for 9, and took 0.22 s where 50 took
// 0.30 at the 90th percentile.
constexpr const char* kCharactersToTry = "25";

}  // namespace

bool has_characters_to_orient(Pix* ink) {
  int characters = 0;
  for (const PixelBox& piece : component_boxes(ink)) {
    const int width = piece.right - piece.left;
    const int height = piece.bottom - piece.top;
    if (height < kMinCharacterHeight || height > kMaxCharacterElongation * width ||
        width > kMaxCharacterElongation * height) {
      continue;
    }
    if (++characters >= kMinCharactersToDecide) return true;
  }
  return false;
}

OrientationDetector::OrientationDetector(std::string data_folder)
    : data_folder_(std::move(data_folder)) {}

OrientationDetector::~OrientationDetector() = default;

void OrientationDetector::unload() noexcept { api_.reset(); }

bool OrientationDetector::load() {
  if (api_) return true;
  if (unavailable_) return false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(data_folder_ + "/osd.traineddata", error)) {
    unavailable_ = true;
    return false;
  }
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  (void)api->SetVariable("debug_file", "/dev/null");
  const std::vector<std::string> names{"debug_file"};
  const std::vector<std::string> values{"/dev/null"};
  // The detector's data holds only the classifier that predates the LSTM
  // recognizer.
  if (api->Init(data_folder_.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY, nullptr, 0, &names,
                &values, false) != 0) {
    unavailable_ = true;
    return false;
  }
  (void)api->SetVariable("min_characters_to_try", kCharactersToTry);
  api_ = std::move(api);
  return true;
}

OrientationDetector::Answer OrientationDetector::detect(Pix* image, int resolution) {
  api_->SetPageSegMode(tesseract::PSM_OSD_ONLY);
  api_->SetImage(image);
  if (resolution > 0) api_->SetSourceResolution(resolution);
  int degrees = 0;
  float confidence = 0;
  const char* script = nullptr;
  float script_confidence = 0;
  const bool detected =
      api_->DetectOrientationScript(&degrees, &confidence, &script, &script_confidence);
  api_->Clear();
  if (!detected) return {};
  // degrees is how far the page is turned clockwise from upright.
  return {((360 - degrees) / 90) % 4, confidence};
}

std::optional<int> OrientationDetector::quarter_turns_to_upright(Pix* image, Pix* ink,
                                                                 int resolution, double scale) {
  if (!has_characters_to_orient(ink) || !load()) return std::nullopt;
  Answer answer = detect(image, resolution);
  if (answer.confidence < kSureOrientationConfidence && scale >= kScaleForSecondLook) {
    const auto shrink = static_cast<l_float32>(1 / scale);
    const PixHandle original(pixScale(image, shrink, shrink));
    if (original) {
      const Answer second =
          detect(original.get(), static_cast<int>(std::lround(resolution / scale)));
      if (second.confidence > answer.confidence) answer = second;
    }
  }
  if (answer.confidence < kMinOrientationConfidence) return std::nullopt;
  return answer.quarter_turns;
}

}  // namespace pellora::apple
