// ScriptedEngine: a text engine that returns whatever a test describes,
// installed for the lifetime of a ScopedEngine.
#pragma once

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_engine.h"
#include "platform/vision.h"

namespace pellora::testing {

struct ScriptedCandidate {
  std::string text;
  float confidence = 0.5f;
  // Answers boundingBoxForRange:error:; unset: every range has no box and
  // an error object.
  apple::VNRecognizedText::BoxForRange box_for_range;
};

struct ScriptedObservation {
  // top-left, top-right, bottom-right, bottom-left, normalized, y up.
  std::array<apple::CGPoint, 4> corners;
  std::vector<ScriptedCandidate> candidates;
};

class ScriptedEngine final : public apple::TextEngine {
 public:
  // What supported_languages answers.
  std::expected<std::vector<std::string>, std::optional<std::string>> languages =
      std::vector<std::string>{"en-US", "ja-JP"};
  // What perform answers: failure (with or without a description), a
  // missing results array, or these observations.
  bool perform_fails = false;
  std::optional<std::string> perform_error;
  bool no_results_array = false;
  std::vector<ScriptedObservation> observations;

  // The languages expect_languages was told, call by call, and how many
  // perform calls had been made at each.
  std::vector<std::vector<std::string>> expected_languages;
  std::vector<int> performs_before_expected;

  // What perform was given.
  int perform_calls = 0;
  std::vector<std::string> performed_languages;
  std::size_t performed_width = 0;
  std::size_t performed_height = 0;
  apple::ImageProperties performed_properties;

  std::expected<std::vector<std::string>, std::optional<std::string>> supported_languages()
      override {
    return languages;
  }

  void expect_languages(std::span<const std::string> tags) override {
    expected_languages.emplace_back(tags.begin(), tags.end());
    performs_before_expected.push_back(perform_calls);
  }

  apple::EnginePerformResult perform(const apple::CGImage& image,
                                     std::span<const std::string> tags,
                                     const apple::ImageProperties& properties) override {
    ++perform_calls;
    performed_properties = properties;
    performed_languages.assign(tags.begin(), tags.end());
    performed_width = image.width();
    performed_height = image.height();
    if (perform_fails) return {false, perform_error, std::nullopt};
    if (no_results_array) return {true, std::nullopt, std::nullopt};
    std::vector<apple::Ref<apple::VNRecognizedTextObservation>> results;
    for (const ScriptedObservation& scripted : observations) {
      std::vector<apple::Ref<apple::VNRecognizedText>> candidates;
      for (const ScriptedCandidate& candidate : scripted.candidates) {
        apple::VNRecognizedText::BoxForRange boxes = candidate.box_for_range;
        if (!boxes) {
          boxes = [](apple::NSRange) { return apple::RangeBox{std::nullopt, "no word box"}; };
        }
        candidates.push_back(apple::make_object<apple::VNRecognizedText>(
            apple::NSString::from_utf8(candidate.text), candidate.confidence, std::move(boxes)));
      }
      const auto& c = scripted.corners;
      results.push_back(apple::make_object<apple::VNRecognizedTextObservation>(
          c[0], c[1], c[2], c[3], std::move(candidates)));
    }
    return {true, std::nullopt, std::move(results)};
  }
};

// Installs a ScriptedEngine and puts the previous engine back afterwards.
class ScopedEngine {
 public:
  ScopedEngine() {
    auto engine = std::make_unique<ScriptedEngine>();
    engine_ = engine.get();
    previous_ = apple::install_text_engine(std::move(engine));
  }
  ~ScopedEngine() { apple::install_text_engine(std::move(previous_)); }
  ScopedEngine(const ScopedEngine&) = delete;
  ScopedEngine& operator=(const ScopedEngine&) = delete;

  ScriptedEngine& operator*() const { return *engine_; }
  ScriptedEngine* operator->() const { return engine_; }

 private:
  ScriptedEngine* engine_;
  std::unique_ptr<apple::TextEngine> previous_;
};

}  // namespace pellora::testing
