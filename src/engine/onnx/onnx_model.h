// Model: one text detection model loaded into a session of the runtime,
// run on whole images.
//
// Nothing here throws; failures are error texts naming the model file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/onnx/onnx_runtime.h"

namespace pellora::onnx {

// A dense float tensor, row-major: values.size() is the product of shape.
struct Tensor {
  std::vector<std::int64_t> shape;
  std::vector<float> values;
};

// The largest model file load reads.
inline constexpr std::size_t kMaxModelBytes = 64u << 20;

// The detector halves an image five times and adds the maps of each size
// back up, so it takes only heights and widths that are multiples of this.
inline constexpr std::int64_t kSizeStep = 32;

// The most intra-op threads a session is given.
inline constexpr int kMaxIntraOpThreads = 4;

// A text detection model: one float input N x 3 x H x W (an image, its
// height and width free) and one float output of rank 4 (a map of the
// image). Owns its session; move-only. A moved-from Model may only be
// destroyed or assigned to.
//
// run() may be called from several threads at once on the same Model (the
// runtime's sessions allow concurrent runs); each run then works on the
// session's own intra-op threads, which take turns.
//
// Memory: the session keeps the buffers of its largest run so far for the
// next (the runtime's memory arena), so its memory grows with the largest
// input it was given and is only returned when the Model goes.
class Model {
 public:
  // Reads the model file at model_path (at most kMaxModelBytes) and makes a
  // session of it in runtime, with intra_op_threads threads (1 to
  // kMaxIntraOpThreads) that wait, never spin, between the steps of a run,
  // and one inter-op thread. The runtime must outlive the Model (a Runtime
  // is never released). Errors, each one line:
  //   load text detector model '<path>': <system error>  (cannot be read)
  //   load text detector model '<path>': larger than 67108864 bytes
  //   load text detector model '<path>': empty file
  //   load text detector model '<path>': <the runtime's description>  (not a model, truncated)
  //   load text detector model '<path>': intra-op threads must be 1 to 4, not <n>
  //   text detector model '<path>' is not a text detector: <what>
  //       (e.g. "its output has rank 2, not 4 (? x 2)")
  [[nodiscard]] static std::expected<Model, std::string> load(const Runtime& runtime,
                                                              const std::string& model_path,
                                                              int intra_op_threads);

  Model(Model&&) noexcept;
  Model& operator=(Model&&) noexcept;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ~Model();

  // Runs the model on input, a tensor of shape N x 3 x H x W whose values
  // are row-major in input (input.size() the product of shape; every
  // dimension at least 1; H and W multiples of kSizeStep), and returns the
  // model's output (for the detector N x 1 x H x W, each value in [0, 1]).
  // input is only read, and need not outlive the call. Errors:
  //   run text detector model '<path>': input of <k> values for shape N x C x H x W
  //   run text detector model '<path>': height and width must be multiples of 32, not H x W
  //   run text detector model '<path>': <the runtime's description>
  [[nodiscard]] std::expected<Tensor, std::string> run(std::span<const float> input,
                                                       std::array<std::int64_t, 4> shape) const;

  // The path the model was loaded from.
  [[nodiscard]] const std::string& path() const noexcept;

 private:
  struct Session;
  explicit Model(std::unique_ptr<Session> session) noexcept;
  std::unique_ptr<Session> session_;
};

}  // namespace pellora::onnx
