#include "engine/onnx/onnx_runtime.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include "engine/onnx/ort.h"
#include "io/system_error.h"

namespace pellora::onnx {
namespace {

std::string load_error(const std::string& library_path, std::string_view what) {
  return "load text detector runtime '" + library_path + "': " + std::string(what);
}

// The loader's description of its last failure, without the path it
// usually starts with (the message names the path already).
std::string loader_error(const std::string& opened_path) {
  const char* raw = ::dlerror();
  std::string_view description = raw != nullptr ? raw : "cannot be loaded";
  const std::string prefix = opened_path + ": ";
  if (description.starts_with(prefix)) description.remove_prefix(prefix.size());
  return std::string(description);
}

// The environment logs nowhere: its failures reach the caller as the
// exceptions of the C++ API, turned into error texts here and in Model.
void discard_log(void*, OrtLoggingLevel, const char*, const char*, const char*, const char*) {}

std::mutex runtime_mutex;
const Runtime* process_runtime = nullptr;  // set once, never released

}  // namespace

std::expected<RuntimeLibrary, std::string> open_runtime_library(const std::string& library_path) {
  try {
    // A path with a NUL byte would open the shorter path before it.
    if (library_path.find('\0') != std::string::npos) {
      return std::unexpected(load_error(library_path, io::system_error_text(EINVAL)));
    }
    if (library_path.empty()) {
      return std::unexpected(load_error(library_path, io::system_error_text(ENOENT)));
    }
    // A name without a slash would be looked up on the loader's search path.
    const std::string opened_path =
        library_path.find('/') == std::string::npos ? "./" + library_path : library_path;
    struct stat status {};
    if (::stat(opened_path.c_str(), &status) != 0) {
      return std::unexpected(load_error(library_path, io::system_error_text(errno)));
    }
    ::dlerror();
    void* handle = ::dlopen(opened_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      return std::unexpected(load_error(library_path, loader_error(opened_path)));
    }
    // A library that turns out not to be the runtime is closed again.
    auto refuse = [&](std::string_view why) {
      ::dlclose(handle);
      return std::unexpected(load_error(library_path, why));
    };
    using GetApiBase = const OrtApiBase* (*)();
    auto get_api_base = reinterpret_cast<GetApiBase>(::dlsym(handle, "OrtGetApiBase"));
    if (get_api_base == nullptr) return refuse("no OrtGetApiBase in the library");
    const OrtApiBase* base = get_api_base();
    if (base == nullptr || base->GetApi == nullptr) return refuse("the library offers no API");
    const char* version = base->GetVersionString != nullptr ? base->GetVersionString() : nullptr;
    RuntimeLibrary library{base->GetApi(ORT_API_VERSION), version != nullptr ? version : "unknown"};
    if (library.api == nullptr) {
      return refuse("the library (version " + library.version +
                    ") does not offer ONNX Runtime API version " + std::to_string(ORT_API_VERSION));
    }
    // The runtime is never closed: the API table and everything made with
    // it live in the library.
    return library;
  } catch (const std::exception& error) {
    return std::unexpected(load_error(library_path, error.what()));
  }
}

std::expected<const Runtime*, std::string> load_runtime(const std::string& library_path) {
  try {
    std::lock_guard lock(runtime_mutex);
    if (process_runtime != nullptr) {
      if (process_runtime->library_path() == library_path) return process_runtime;
      return std::unexpected(load_error(library_path, "the runtime is already loaded from '" +
                                                          process_runtime->library_path() + "'"));
    }
    auto library = open_runtime_library(library_path);
    if (!library) return std::unexpected(library.error());
    Ort::InitApi(library->api);
    auto environment =
        std::make_unique<Ort::Env>(ORT_LOGGING_LEVEL_FATAL, "pellora_ocr", discard_log, nullptr);
    process_runtime = new Runtime(library_path, std::move(library->version), environment.get());
    environment.release();
    return process_runtime;
  } catch (const std::exception& error) {
    return std::unexpected(load_error(library_path, error.what()));
  }
}

}  // namespace pellora::onnx
