// The engine behind the platform layer's text recognizer.
//
// The recognizer objects (vision.h) do not read text themselves: they ask
// the installed TextEngine. The helper installs the Tesseract-backed engine
// at start; tests install a scripted one that returns whatever they describe.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ref.h"
#include "platform/vision.h"

namespace pellora::apple {

struct EnginePerformResult {
  // False: the run failed; error then holds its description, if the engine
  // has one.
  bool succeeded = true;
  std::optional<std::string> error;
  // The observations in reading order; nullopt leaves the request without a
  // results array.
  std::optional<std::vector<Ref<VNRecognizedTextObservation>>> results;
};

class TextEngine {
 public:
  virtual ~TextEngine() = default;

  // Vision language tags the engine can read, in its preferred order; on
  // failure a description of the error, if it has one.
  [[nodiscard]] virtual std::expected<std::vector<std::string>, std::optional<std::string>>
  supported_languages() = 0;

  // Told when a request's languages are set, before the image is ready:
  // the next perform will likely read these tags, and the engine may start
  // loading what they need meanwhile. Does no harm when they are never
  // read, or are not supported (perform then reports it). Does nothing by
  // default.
  virtual void expect_languages(std::span<const std::string> languages) { (void)languages; }

  // Reads the text of image in the given Vision language tags,
  // synchronously; properties are what the handler was told of the image.
  [[nodiscard]] virtual EnginePerformResult perform(const CGImage& image,
                                                    std::span<const std::string> languages,
                                                    const ImageProperties& properties) = 0;
};

// Installs the engine every recognizer object of this process uses;
// returns the one it replaces.
std::unique_ptr<TextEngine> install_text_engine(std::unique_ptr<TextEngine> engine);
// The installed engine, or null.
[[nodiscard]] TextEngine* installed_text_engine() noexcept;

}  // namespace pellora::apple
