// Where the helper finds its text detector's files: from its own
// executable, never from the working folder or the environment.
#pragma once

#include <filesystem>

#include "engine/detector/text_detector.h"

namespace pellora::helper {

// The folder, relative to the folder of the executable, that an install
// puts the detector's files in (PREFIX/bin/.. → PREFIX/lib/pellora_ocr).
inline constexpr const char* kInstalledDetectorFolder = "../lib/pellora_ocr";

// The detector's files for the helper at executable (an absolute path):
// those of an install when kInstalledDetectorFolder beside it is a folder,
// so a prefix moved as a whole still works; else the ones the build
// fetched (a helper run from its build folder). Whether the files are
// there and sound is for loading them to tell.
[[nodiscard]] apple::DetectorFiles detector_files_for(const std::filesystem::path& executable);

// The path of the running executable, or empty when the system does not
// tell it (the built files are then used).
[[nodiscard]] std::filesystem::path own_executable();

}  // namespace pellora::helper
