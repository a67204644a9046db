// The text detection model in a session of the runtime: the real detector
// run on small images, files that are not a detector, inputs that do not
// fit, and the same output whatever the threads.
#include "engine/onnx/onnx_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <expected>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace pellora::onnx {
namespace {

const std::string kFolder = PELLORA_DETECTOR_BUILD_DIR;
const std::string kDetector = kFolder + "/text_detector.onnx";
const std::string kAngleClassifier = kFolder + "/text_angle.onnx";

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An image of 3 x height x width values as the detector takes them (each
// colour normalised to about -2 to 2): dark strokes, like rows of text, on
// a light ground, with a little pseudo-random grain that differs by seed.
std::vector<float> page_image(std::int64_t height, std::int64_t width, std::uint32_t seed) {
  std::vector<float> values(static_cast<std::size_t>(3 * height * width));
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::int64_t c = 0; c < 3; ++c) {
    for (std::int64_t y = 0; y < height; ++y) {
      for (std::int64_t x = 0; x < width; ++x) {
        state = state * 1664525u + 1013904223u;
        const bool stroke = (y / 6) % 3 == 1 && (x / 4) % 4 != 3;
        const float grain = static_cast<float>(state >> 24) / 255.0f * 0.2f;
        values[static_cast<std::size_t>((c * height + y) * width + x)] =
            (stroke ? -1.8f : 1.9f) - grain;
      }
    }
  }
  return values;
}

class OnnxModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = load_runtime(kFolder + "/libonnxruntime.so.1");
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    runtime_ = *loaded;
  }

  // The real detector with threads intra-op threads.
  std::expected<Model, std::string> detector(int threads) const {
    return Model::load(*runtime_, kDetector, threads);
  }

  const Runtime* runtime_ = nullptr;
  testing::TempFolder temp_{"pellora-onnx"};
};

TEST_F(OnnxModelTest, DetectorMapsAnImageToAProbabilityPerPixel) {
  auto model = detector(1);
  ASSERT_TRUE(model.has_value()) << model.error();
  EXPECT_EQ(model->path(), kDetector);
  // Images of other sizes one after the other in one session, the first
  // again at the end: the session's buffers of a larger run must not leak
  // into a smaller one.
  const std::array<std::array<std::int64_t, 2>, 3> sizes{{{64, 96}, {160, 32}, {64, 96}}};
  std::vector<std::vector<float>> outputs;
  for (const auto& [height, width] : sizes) {
    SCOPED_TRACE(::testing::Message() << height << " x " << width);
    const std::vector<float> image = page_image(height, width, 1);
    auto output = model->run(image, {1, 3, height, width});
    ASSERT_TRUE(output.has_value()) << output.error();
    EXPECT_EQ(output->shape, (std::vector<std::int64_t>{1, 1, height, width}));
    ASSERT_EQ(output->values.size(), static_cast<std::size_t>(height * width));
    for (float value : output->values) {
      ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << value;
    }
    outputs.push_back(std::move(output->values));
  }
  EXPECT_EQ(outputs[0], outputs[2]);
}

TEST_F(OnnxModelTest, GivesTheSameOutputBitForBitOnOneOrTwoThreads) {
  const std::vector<float> image = page_image(160, 224, 3);
  auto one_thread = detector(1);
  auto two_threads = detector(2);
  ASSERT_TRUE(one_thread.has_value()) << one_thread.error();
  ASSERT_TRUE(two_threads.has_value()) << two_threads.error();
  auto one = one_thread->run(image, {1, 3, 160, 224});
  auto two = two_threads->run(image, {1, 3, 160, 224});
  ASSERT_TRUE(one.has_value()) << one.error();
  ASSERT_TRUE(two.has_value()) << two.error();
  EXPECT_EQ(one->shape, two->shape);
  EXPECT_EQ(one->values, two->values);
}

TEST_F(OnnxModelTest, RunsFromSeveralThreadsAtOnceAsOneAtATime) {
  auto model = detector(2);
  ASSERT_TRUE(model.has_value()) << model.error();
  std::vector<std::vector<float>> images;
  std::vector<std::vector<float>> expected;
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const std::int64_t width = 64 + 32 * seed;
    images.push_back(page_image(64, width, seed));
    auto output = model->run(images.back(), {1, 3, 64, width});
    ASSERT_TRUE(output.has_value()) << output.error();
    expected.push_back(std::move(output->values));
  }
  std::vector<std::vector<float>> got(images.size());
  std::vector<std::string> errors(images.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < images.size(); ++i) {
      threads.emplace_back([&, i] {
        const std::int64_t width = static_cast<std::int64_t>(64 + 32 * (i + 1));
        auto output = model->run(images[i], {1, 3, 64, width});
        if (output)
          got[i] = std::move(output->values);
        else
          errors[i] = output.error();
      });
    }
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(errors[i], "");
    EXPECT_EQ(got[i], expected[i]) << "image " << i;
  }
}

TEST_F(OnnxModelTest, NamesTheModelFileThatIsNotATextDetector) {
  const std::string model = file_bytes(kDetector);
  ASSERT_GT(model.size(), 1000u);
  const std::string missing = temp_.path() + "/missing.onnx";
  const std::string empty = temp_.write("empty.onnx", "");
  const std::string truncated = temp_.write("truncated.onnx", model.substr(0, model.size() / 2));
  const std::string text = temp_.write("text.onnx", "a text file, not a model\n");
  const std::string oversized = temp_.path() + "/oversized.onnx";
  ASSERT_EQ(::truncate(temp_.write("oversized.onnx", "").c_str(), kMaxModelBytes + 1), 0);
  struct Case {
    std::string path;
    std::string error;  // the whole error, or its start when partial
    bool partial;
  };
  const std::string load = "load text detector model '";
  const Case cases[] = {
      {missing, load + missing + "': No such file or directory (os error 2)", false},
      {temp_.path(), load + temp_.path() + "': Is a directory (os error 21)", false},
      {empty, load + empty + "': empty file", false},
      {oversized, load + oversized + "': larger than 67108864 bytes", false},
      {truncated, load + truncated + "': ", true},
      {text, load + text + "': ", true},
      // The angle classifier takes images too, but gives two numbers per
      // image, not a map.
      {kAngleClassifier,
       "text detector model '" + kAngleClassifier +
           "' is not a text detector: its output has rank 2, not 4 (? x 2)",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto loaded = Model::load(*runtime_, c.path, 1);
    ASSERT_FALSE(loaded.has_value());
    if (c.partial) {
      EXPECT_TRUE(loaded.error().starts_with(c.error)) << loaded.error();
      EXPECT_GT(loaded.error().size(), c.error.size()) << loaded.error();
    } else {
      EXPECT_EQ(loaded.error(), c.error);
    }
  }
}

TEST_F(OnnxModelTest, RefusesThreadCountsOutsideOneToFour) {
  for (int threads : {0, -1, kMaxIntraOpThreads + 1}) {
    auto loaded = Model::load(*runtime_, kDetector, threads);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), "load text detector model '" + kDetector +
                                  "': intra-op threads must be 1 to 4, not " +
                                  std::to_string(threads));
  }
  auto most = detector(kMaxIntraOpThreads);
  EXPECT_TRUE(most.has_value()) << most.error();
}

TEST_F(OnnxModelTest, RefusesAnInputThatDoesNotFitItsShapeOrTheDetector) {
  auto model = detector(1);
  ASSERT_TRUE(model.has_value()) << model.error();
  const std::string prefix = "run text detector model '" + kDetector + "': ";
  const std::vector<float> image = page_image(32, 32, 1);  // 3 x 32 x 32 values
  constexpr std::int64_t kHuge = std::int64_t{1} << 40;
  struct Case {
    std::array<std::int64_t, 4> shape;
    std::string shape_text;
  };
  const Case cases[] = {
      {{1, 3, 32, 31}, "1 x 3 x 32 x 31"},      // too few values
      {{1, 3, 32, 33}, "1 x 3 x 32 x 33"},      // too many
      {{1, 1, 32, 96}, "1 x 1 x 32 x 96"},      // the count fits, the colours do not
      {{0, 3, 32, 32}, "0 x 3 x 32 x 32"},      // nothing
      {{-1, 3, -32, 32}, "-1 x 3 x -32 x 32"},  // negative
      {{1, 3, kHuge, kHuge}, "1 x 3 x 1099511627776 x 1099511627776"},  // overflows 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape_text);
    auto output = model->run(image, c.shape);
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error(), prefix + "input of 3072 values for shape " + c.shape_text);
  }
  // The detector takes only sides it can halve five times.
  for (const auto& [height, width] : {std::pair<std::int64_t, std::int64_t>{32, 48}, {48, 32}}) {
    const std::vector<float> odd = page_image(height, width, 1);
    auto output = model->run(odd, {1, 3, height, width});
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error(), prefix + "height and width must be multiples of 32, not " +
                                  std::to_string(height) + " x " + std::to_string(width));
  }
}

}  // namespace
}  // namespace pellora::onnx
