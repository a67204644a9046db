#include "bin/vision/platform/tesseract_engine.h"

namespace pellora::apple {

// Placeholder until the engine lands: it lists no language and reads nothing.
namespace {
class TesseractEngine final : public TextEngine {
 public:
  std::expected<std::vector<std::string>, std::optional<std::string>> supported_languages()
      override {
    return std::vector<std::string>{};
  }
  EnginePerformResult perform(const CGImage&, std::span<const std::string>) override {
    return {false, "not available yet", std::nullopt};
  }
};
}  // namespace

std::unique_ptr<TextEngine> make_tesseract_engine() { return std::make_unique<TesseractEngine>(); }

}  // namespace pellora::apple
