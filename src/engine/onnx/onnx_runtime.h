// The inference runtime: its shared library, opened at run time rather
// than linked, so that a helper whose library is missing or broken says so
// in its own one-line error instead of failing to start.
//
// Nothing here throws; failures are error texts naming the library file.
#pragma once

#include <expected>
#include <string>
#include <utility>

struct OrtApi;
namespace Ort {
struct Env;
}

namespace pellora::onnx {

// A runtime library opened and found to offer the API this program is
// compiled against. The library stays loaded until the process ends.
struct RuntimeLibrary {
  const OrtApi* api = nullptr;  // the library's function table, valid until the process ends
  std::string version;          // the version the library reports, e.g. "1.29.0"
};

// Opens the runtime library at path (a path without a slash is taken
// relative to the working folder, never looked up on the loader's search
// path) and asks it for the API version of the headers, without making it
// the process's runtime: Model needs a Runtime from load_runtime. Opening
// the same file again is harmless; a library that turns out not to be the
// runtime is closed again. Errors, each one line:
//   load text detector runtime '<path>': <system error>  (no such file, ...)
//   load text detector runtime '<path>': <the loader's description>  (not a library, ...)
//   load text detector runtime '<path>': no OrtGetApiBase in the library
//   load text detector runtime '<path>': the library offers no API
//   load text detector runtime '<path>': the library (version <v>) does not offer
//       ONNX Runtime API version <n>
[[nodiscard]] std::expected<RuntimeLibrary, std::string> open_runtime_library(
    const std::string& library_path);

// The process's runtime: its library and the one environment every model
// session is made in. It lives until the process ends (neither the object
// nor the library is ever released, so no session can outlive either).
// Its environment logs nothing: every failure reaches the caller as an
// error text instead of standard error.
class Runtime {
 public:
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The path the runtime was loaded from, as given to load_runtime.
  [[nodiscard]] const std::string& library_path() const noexcept { return library_path_; }
  // The version the library reports, e.g. "1.29.0".
  [[nodiscard]] const std::string& version() const noexcept { return version_; }

 private:
  friend class Model;
  friend std::expected<const Runtime*, std::string> load_runtime(const std::string&);
  Runtime(std::string library_path, std::string version, Ort::Env* environment)
      : library_path_(std::move(library_path)),
        version_(std::move(version)),
        environment_(environment) {}

  std::string library_path_;
  std::string version_;
  Ort::Env* environment_;  // owned, never released
};

// Loads the runtime library at library_path as the process's runtime, once:
// a later call with the same path returns the same Runtime, one with
// another path the error
//   load text detector runtime '<path>': the runtime is already loaded from '<first path>'
// A call that fails leaves nothing loaded as the runtime, so a later call
// may succeed. Safe to call from several threads at once. Errors are those
// of open_runtime_library, and
//   load text detector runtime '<path>': <the runtime's description>
// when the library cannot make its environment.
[[nodiscard]] std::expected<const Runtime*, std::string> load_runtime(
    const std::string& library_path);

}  // namespace pellora::onnx
