/*
 * Picks the detector's files by looking for an installed folder near the executable, with the
 * build's own files as the fallback.
 */
#include "helper/detector_install.h"

#include <system_error>

#include "engine/tesseract/engine.h"

namespace pellora::helper {

apple::DetectorFiles detector_files_for(const std::filesystem::path& executable) {
  std::error_code error;
  // Folded as text, without touching the disk: /opt/x/bin/helper gives /opt/x/lib/pellora_ocr.
  const std::filesystem::path folder =
      (executable.parent_path() / kInstalledDetectorFolder).lexically_normal();
  // With error passed, a failed lookup counts as no folder instead of throwing.
  if (executable.is_absolute() && std::filesystem::is_directory(folder, error)) {
    return apple::detector_files_in(folder.string());
  }
  return apple::built_detector_files();
}

std::filesystem::path own_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace pellora::helper
