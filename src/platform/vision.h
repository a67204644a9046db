// Stand-ins for the Vision text recognizer: the text request, the image
// request handler and the observations a run produces.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core_graphics.h"
#include "platform/foundation.h"
#include "platform/ref.h"

namespace pellora::apple {

enum VNRequestTextRecognitionLevel : long {
  VNRequestTextRecognitionLevelAccurate = 0,
  VNRequestTextRecognitionLevelFast = 1,
};

// The request revision whose behaviour this recognizer follows.
inline constexpr std::uint64_t VNRecognizeTextRequestRevision3 = 3;

// A quadrilateral in normalized image space (origin bottom-left, y up).
class VNRectangleObservation : public Object {
 public:
  VNRectangleObservation(CGPoint top_left, CGPoint top_right, CGPoint bottom_right,
                         CGPoint bottom_left);
  [[nodiscard]] CGPoint topLeft() const noexcept { return top_left_; }
  [[nodiscard]] CGPoint topRight() const noexcept { return top_right_; }
  [[nodiscard]] CGPoint bottomRight() const noexcept { return bottom_right_; }
  [[nodiscard]] CGPoint bottomLeft() const noexcept { return bottom_left_; }

 private:
  CGPoint top_left_, top_right_, bottom_right_, bottom_left_;
};

// What a recognized text answers for the box of a range of its string.
struct RangeBox {
  // The box; absent when there is none.
  std::optional<std::array<CGPoint, 4>> corners;  // top-left, top-right, bottom-right, bottom-left
  // Without a box: the error's description, or nothing for no error object.
  std::optional<std::string> error;
};

// One candidate reading of an observation.
class VNRecognizedText final : public Object {
 public:
  using BoxForRange = std::function<RangeBox(NSRange range)>;
  VNRecognizedText(Ref<NSString> string, float confidence, BoxForRange box_for_range);

  // Borrowed; lives as long as the candidate.
  [[nodiscard]] NSString* string() const noexcept { return string_.get(); }
  [[nodiscard]] float confidence() const noexcept { return confidence_; }
  // boundingBoxForRange:error:. An autoreleased rectangle; or null, with an
  // autoreleased error in *error when there is one (else *error is null).
  [[nodiscard]] VNRectangleObservation* boundingBoxForRange(NSRange range, NSError** error) const;

 private:
  Ref<NSString> string_;
  float confidence_;
  BoxForRange box_for_range_;
};

// One recognized piece of text (a line) with its candidates, best first.
class VNRecognizedTextObservation final : public VNRectangleObservation {
 public:
  VNRecognizedTextObservation(CGPoint top_left, CGPoint top_right, CGPoint bottom_right,
                              CGPoint bottom_left, std::vector<Ref<VNRecognizedText>> candidates);
  // topCandidates:. An autoreleased array of at most count candidates.
  [[nodiscard]] NSArray* topCandidates(std::size_t count) const;

 private:
  std::vector<Ref<VNRecognizedText>> candidates_;
};

class VNRecognizeTextRequest final : public Object {
 public:
  [[nodiscard]] static Ref<VNRecognizeTextRequest> new_();

  void setRecognitionLevel(VNRequestTextRecognitionLevel level) noexcept { level_ = level; }
  [[nodiscard]] VNRequestTextRecognitionLevel recognitionLevel() const noexcept { return level_; }
  void setUsesLanguageCorrection(bool uses) noexcept { language_correction_ = uses; }
  [[nodiscard]] bool usesLanguageCorrection() const noexcept { return language_correction_; }
  [[nodiscard]] std::uint64_t revision() const noexcept { return VNRecognizeTextRequestRevision3; }

  // supportedRecognitionLanguagesAndReturnError:. An autoreleased array of
  // NSString tags; or null with an autoreleased error in *error, when the
  // recognizer has one (else *error is null).
  [[nodiscard]] NSArray* supportedRecognitionLanguagesAndReturnError(NSError** error) const;

  // setRecognitionLanguages:. The request keeps its own reference, and
  // the installed engine is told the tags (TextEngine::expect_languages).
  void setRecognitionLanguages(NSArray* languages);
  // Borrowed, or null when none were set.
  [[nodiscard]] NSArray* recognitionLanguages() const noexcept { return languages_.get(); }

  // Borrowed array of VNRecognizedTextObservation from the last run, or null.
  [[nodiscard]] NSArray* results() const noexcept { return results_.get(); }

  VNRecognizeTextRequest() = default;

 private:
  // The string elements of the languages set, in order.
  [[nodiscard]] std::vector<std::string> language_tags() const;

  friend class VNImageRequestHandler;
  VNRequestTextRecognitionLevel level_ = VNRequestTextRecognitionLevelAccurate;
  bool language_correction_ = true;
  Ref<NSArray> languages_;
  Ref<NSArray> results_;
};

// The handler's option that carries the image's properties (a dictionary),
// and the properties it reads there: the resolution in pixels per inch
// across and down (numbers).
inline constexpr std::string_view VNImageOptionProperties = "VNImageOptionProperties";
inline constexpr std::string_view kCGImagePropertyDPIWidth = "DPIWidth";
inline constexpr std::string_view kCGImagePropertyDPIHeight = "DPIHeight";

// What the handler's options say of the image: its resolution in pixels
// per inch, across and down, where known.
struct ImageProperties {
  std::optional<double> dpi_width;
  std::optional<double> dpi_height;
};

class VNImageRequestHandler final : public Object {
 public:
  // alloc + initWithCGImage:options:. The handler keeps its own reference
  // to the image and reads the image's properties from options (a
  // resolution that is not a finite number above zero is ignored).
  [[nodiscard]] static Ref<VNImageRequestHandler> initWithCGImage(CGImage* image,
                                                                  NSDictionary* options);
  // performRequests:error:. Runs every VNRecognizeTextRequest of the array
  // synchronously with the installed engine. NO on failure, with an
  // autoreleased error in *error when the engine described one.
  [[nodiscard]] bool performRequests(NSArray* requests, NSError** error);

  VNImageRequestHandler(Ref<CGImage> image, ImageProperties properties);

 private:
  Ref<CGImage> image_;
  ImageProperties properties_;
};

}  // namespace pellora::apple
