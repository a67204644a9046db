// The Tesseract-backed engine of the platform layer's text recognizer.
#pragma once

#include <memory>

#include "bin/vision/platform/text_engine.h"

namespace pellora::apple {

// The engine the helper executable installs. Creating it does no work;
// the language data is loaded when a page is recognized.
[[nodiscard]] std::unique_ptr<TextEngine> make_tesseract_engine();

}  // namespace pellora::apple
