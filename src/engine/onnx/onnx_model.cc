#include "engine/onnx/onnx_model.h"

#include <exception>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/onnx/ort.h"
#include "io/file.h"

namespace pellora::onnx {

struct Model::Session {
  std::string path;
  Ort::Session session;
  std::string input_name;
  std::string output_name;
};

namespace {

std::string load_error(const std::string& path, std::string_view what) {
  return "load text detector model '" + path + "': " + std::string(what);
}

std::string run_error(const std::string& path, std::string_view what) {
  return "run text detector model '" + path + "': " + std::string(what);
}

// The dimensions of shape, e.g. "1 x 3 x 64 x 96"; with free_as_unknown a
// negative dimension (one a model leaves free) reads "?".
std::string shape_text(std::span<const std::int64_t> shape, bool free_as_unknown) {
  std::string text;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) text += " x ";
    text += free_as_unknown && shape[i] < 0 ? "?" : std::to_string(shape[i]);
  }
  return text;
}

// Why the tensor info of a model's input or output does not fit a text
// detector, or nothing when it does. what is e.g. "input 0". A dimension
// the model leaves free is negative.
std::string tensor_mismatch(const Ort::ConstTensorTypeAndShapeInfo& info, std::string_view what,
                            std::int64_t channels, bool free_size) {
  const std::string name(what);
  if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    return name + " is not a float tensor";
  }
  const std::vector<std::int64_t> shape = info.GetShape();
  if (shape.size() != 4) {
    return name + " has rank " + std::to_string(shape.size()) + ", not 4 (" +
           shape_text(shape, true) + ")";
  }
  if (shape[1] >= 0 && shape[1] != channels) {
    return name + " has " + std::to_string(shape[1]) + " channels, not " +
           std::to_string(channels) + " (" + shape_text(shape, true) + ")";
  }
  if (free_size && (shape[2] >= 0 || shape[3] >= 0)) {
    return name + " has a fixed height or width (" + shape_text(shape, true) + ")";
  }
  return {};
}

// Why the session is not a text detector's, or nothing when it is.
std::string detector_mismatch(const Ort::Session& session) {
  if (session.GetInputCount() != 1) {
    return "it has " + std::to_string(session.GetInputCount()) + " inputs, not 1";
  }
  if (session.GetOutputCount() != 1) {
    return "it has " + std::to_string(session.GetOutputCount()) + " outputs, not 1";
  }
  const Ort::TypeInfo input = session.GetInputTypeInfo(0);
  const Ort::TypeInfo output = session.GetOutputTypeInfo(0);
  if (input.GetONNXType() != ONNX_TYPE_TENSOR) return "its input is not a tensor";
  if (output.GetONNXType() != ONNX_TYPE_TENSOR) return "its output is not a tensor";
  std::string mismatch = tensor_mismatch(input.GetTensorTypeAndShapeInfo(), "its input", 3, true);
  if (mismatch.empty()) {
    mismatch = tensor_mismatch(output.GetTensorTypeAndShapeInfo(), "its output", 1, false);
  }
  return mismatch;
}

}  // namespace

Model::Model(std::unique_ptr<Session> session) noexcept : session_(std::move(session)) {}
Model::Model(Model&&) noexcept = default;
Model& Model::operator=(Model&&) noexcept = default;
Model::~Model() = default;

const std::string& Model::path() const noexcept { return session_->path; }

std::expected<Model, std::string> Model::load(const Runtime& runtime, const std::string& model_path,
                                              int intra_op_threads) {
  try {
    if (intra_op_threads < 1 || intra_op_threads > kMaxIntraOpThreads) {
      return std::unexpected(load_error(
          model_path, "intra-op threads must be 1 to " + std::to_string(kMaxIntraOpThreads) +
                          ", not " + std::to_string(intra_op_threads)));
    }
    // A named pipe without a writer reads as empty rather than blocking.
    auto file = io::File::open_read_only(model_path, /*wait_for_writer=*/false);
    if (!file) return std::unexpected(load_error(model_path, file.error()));
    auto bytes = io::read_at_most(*file, kMaxModelBytes + 1);
    if (!bytes) return std::unexpected(load_error(model_path, bytes.error()));
    file->close();
    if (bytes->size() > kMaxModelBytes) {
      return std::unexpected(
          load_error(model_path, "larger than " + std::to_string(kMaxModelBytes) + " bytes"));
    }
    if (bytes->empty()) return std::unexpected(load_error(model_path, "empty file"));

    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(intra_op_threads);
    options.SetInterOpNumThreads(1);
    options.SetExecutionMode(ORT_SEQUENTIAL);
    // Threads that wait for work spin by default, taking cores other
    // helpers could use.
    options.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
    options.AddConfigEntry(kOrtSessionOptionsConfigAllowInterOpSpinning, "0");
    // Every optimisation: with the layout and fused kernels of the last
    // level the detector runs about a fifth faster than with the extended
    // level alone (a 1504 x 2016 image on one thread: 0.63 s against 0.79 s).
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.DisableProfiling();
    options.EnableCpuMemArena();

    Ort::Session session(*runtime.environment_, bytes->data(), bytes->size(), options);
    std::string mismatch = detector_mismatch(session);
    if (!mismatch.empty()) {
      return std::unexpected("text detector model '" + model_path +
                             "' is not a text detector: " + mismatch);
    }
    Ort::AllocatorWithDefaultOptions allocator;
    std::string input_name = session.GetInputNameAllocated(0, allocator).get();
    std::string output_name = session.GetOutputNameAllocated(0, allocator).get();
    return Model(std::make_unique<Session>(
        Session{model_path, std::move(session), std::move(input_name), std::move(output_name)}));
  } catch (const std::exception& error) {
    return std::unexpected(load_error(model_path, error.what()));
  }
}

std::expected<Tensor, std::string> Model::run(std::span<const float> input,
                                              std::array<std::int64_t, 4> shape) const {
  const std::string& path = session_->path;
  try {
    // The product of the dimensions, checked against input's size as it
    // grows so that it cannot overflow.
    bool fits = shape[1] == 3;
    std::size_t count = 1;
    for (std::int64_t dimension : shape) {
      if (dimension < 1 || static_cast<std::uint64_t>(dimension) > input.size() / count) {
        fits = false;
        break;
      }
      count *= static_cast<std::size_t>(dimension);
    }
    if (!fits || count != input.size()) {
      return std::unexpected(run_error(path, "input of " + std::to_string(input.size()) +
                                                 " values for shape " + shape_text(shape, false)));
    }
    if (shape[2] % kSizeStep != 0 || shape[3] % kSizeStep != 0) {
      return std::unexpected(run_error(
          path, "height and width must be multiples of " + std::to_string(kSizeStep) + ", not " +
                    std::to_string(shape[2]) + " x " + std::to_string(shape[3])));
    }
    const Ort::MemoryInfo memory =
        Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
    // The runtime takes a writable buffer but only reads an input.
    const Ort::Value input_tensor = Ort::Value::CreateTensor<float>(
        memory, const_cast<float*>(input.data()), input.size(), shape.data(), shape.size());
    const char* input_name = session_->input_name.c_str();
    const char* output_name = session_->output_name.c_str();
    std::vector<Ort::Value> outputs = session_->session.Run(Ort::RunOptions{nullptr}, &input_name,
                                                            &input_tensor, 1, &output_name, 1);
    if (outputs.size() != 1 || !outputs[0].IsTensor()) {
      return std::unexpected(run_error(path, "the model gave no output tensor"));
    }
    const Ort::TensorTypeAndShapeInfo info = outputs[0].GetTensorTypeAndShapeInfo();
    if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
      return std::unexpected(run_error(path, "the model's output is not a float tensor"));
    }
    Tensor output;
    output.shape = info.GetShape();
    const float* values = outputs[0].GetTensorData<float>();
    output.values.assign(values, values + info.GetElementCount());
    return output;
  } catch (const std::exception& error) {
    return std::unexpected(run_error(path, error.what()));
  }
}

}  // namespace pellora::onnx
