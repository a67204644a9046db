#include "engine/tesseract/orientation.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace pellora::apple {
namespace {

// The detector's confidence (a ratio of its scores for the best and the
// second orientation) below which its answer is not acted on. A page with
// few characters gets little confidence even when right (a turned page of
// two lines scored 1.3); a wrong answer costs only time, as the engine
// keeps the turned reading only when it reads better.
constexpr float kMinOrientationConfidence = 1.0f;

}  // namespace

OrientationDetector::OrientationDetector(std::string data_folder)
    : data_folder_(std::move(data_folder)) {}

OrientationDetector::~OrientationDetector() = default;

void OrientationDetector::unload() noexcept { api_.reset(); }

std::optional<int> OrientationDetector::quarter_turns_to_upright(Pix* image, int resolution) {
  if (unavailable_) return std::nullopt;
  if (!api_) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(data_folder_ + "/osd.traineddata", error)) {
      unavailable_ = true;
      return std::nullopt;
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
      return std::nullopt;
    }
    api_ = std::move(api);
  }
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
  if (!detected || confidence < kMinOrientationConfidence) return std::nullopt;
  // degrees is how far the page is turned clockwise from upright.
  const int turns = ((360 - degrees) / 90) % 4;
  if (turns == 0) return std::nullopt;
  return turns;
}

}  // namespace pellora::apple
