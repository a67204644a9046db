// Reading what a text engine returns, for the engine's tests: page images
// made from Leptonica images, the lines of a run with their corners and
// candidates, and word boxes as values.
#pragma once

#include <leptonica/allheaders.h>

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tesseract/engine.h"
#include "engine/leptonica/leptonica.h"
#include "platform/autorelease_pool.h"
#include "platform/core_graphics.h"
#include "platform/foundation.h"
#include "platform/ref.h"
#include "platform/text_engine.h"
#include "platform/vision.h"
#include "support/platform_leak_check.h"

namespace pellora::testing {

// top-left, top-right, bottom-right, bottom-left; normalized, y up.
using Corners = std::array<apple::CGPoint, 4>;

struct ReadLine {
  std::string text;
  Corners corners;
  float confidence = 0;
  apple::Ref<apple::VNRecognizedText> candidate;
};

// A page image holding the pixels of pix (any depth Leptonica converts to
// 32 bits), as straight-alpha RGBA; opaque unless pix has alpha.
[[nodiscard]] apple::Ref<apple::CGImage> image_of(Pix* pix);
// A page image read from a PNG file; null when it cannot be read.
[[nodiscard]] apple::Ref<apple::CGImage> load_image(const std::string& path);
// The file name of tests/data as a Leptonica image; a file that cannot be
// read fails the test and gives null.
[[nodiscard]] apple::PixHandle fixture_pix(std::string_view name);
// The ink of binary (one bit a pixel, ink set) as a dot-matrix head prints
// it: a dot of dot x dot pixels at each point of a grid pitch pixels wide
// whose dot's centre falls on the ink. Null when Leptonica cannot allocate.
[[nodiscard]] apple::PixHandle dot_printed(Pix* binary, int pitch, int dot);

// The lines of a successful run; a failed run or a missing results array
// is a test failure and gives none.
[[nodiscard]] std::vector<ReadLine> lines_of(const apple::EnginePerformResult& run);
[[nodiscard]] std::vector<std::string> texts_of(const std::vector<ReadLine>& lines);

// boundingBoxForRange:error: as a value: the corners, or the error's
// description.
[[nodiscard]] std::expected<Corners, std::string> box_for(const apple::VNRecognizedText& candidate,
                                                          apple::NSRange range);

// A fixture for tests that run the real recognizer: an autorelease pool
// around each test, the platform leak check, and one engine on the
// installed data shared by every test of the process, since loading
// language data is the slow part of a run. The engine lives until the
// process exits on purpose, as the helper's does: ending its recognizer
// before Tesseract's own statics go is the engine's job, which a
// leak-checking build of the tests verifies.
class RecognizerTest : public PlatformLeakCheck {
 protected:
  void SetUp() override {
    PlatformLeakCheck::SetUp();
    pool_.emplace();
  }
  void TearDown() override {
    pool_.reset();
    PlatformLeakCheck::TearDown();
  }

  static apple::TextEngine& engine() {
    static const std::unique_ptr<apple::TextEngine> shared = apple::make_tesseract_engine();
    return *shared;
  }

 private:
  std::optional<apple::AutoreleasePool> pool_;
};

}  // namespace pellora::testing
