/*
 * Runs text recognition by passing requests to the one installed engine and wrapping its answers
 * in reference-counted objects. An engine has to be installed before languages are queried or
 * requests performed; without one both fail. A handler pairs an image with its resolution,
 * performRequests gives both and the request's language tags to the engine, and the observations
 * land in the request's results. Arrays, rectangles and errors made for a caller are autoreleased,
 * so whoever keeps one longer must retain it.
 */
#include "platform/vision.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/autorelease_pool.h"
#include "platform/text_engine.h"

namespace pellora::apple {
namespace {

// Without a description *error becomes null, so a caller has to learn of the failure from the
// return value, not from the error.
void set_error(NSError** error, const std::optional<std::string>& description) {
  if (error == nullptr) return;
  *error = description ? autorelease(NSError::with_description(*description)) : nullptr;
}

// A resolution from the properties, when it is a number that can be one.
std::optional<double> resolution_at(const NSDictionary& properties, std::string_view key) {
  const auto* number = object_cast<NSNumber>(properties.objectForKey(key));
  if (number == nullptr) return std::nullopt;
  const double value = number->doubleValue();
  // NaN compares false with 0 and infinity is above it, so the sign test alone would let both
  // through.
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

ImageProperties image_properties(NSDictionary* options) {
  if (options == nullptr) return {};
  const auto* properties = object_cast<NSDictionary>(options->objectForKey(VNImageOptionProperties));
  if (properties == nullptr) return {};
  return {resolution_at(*properties, kCGImagePropertyDPIWidth),
          resolution_at(*properties, kCGImagePropertyDPIHeight)};
}

std::unique_ptr<TextEngine>& engine_slot() {
  static std::unique_ptr<TextEngine> engine;
  return engine;
}

}  // namespace

std::unique_ptr<TextEngine> install_text_engine(std::unique_ptr<TextEngine> engine) {
  // The caller now owns the old engine; discarding the result destroys it, and pointers got
  // earlier from installed_text_engine then dangle.
  return std::exchange(engine_slot(), std::move(engine));
}

TextEngine* installed_text_engine() noexcept { return engine_slot().get(); }

VNRectangleObservation::VNRectangleObservation(CGPoint top_left, CGPoint top_right,
                                               CGPoint bottom_right, CGPoint bottom_left)
    : top_left_(top_left),
      top_right_(top_right),
      bottom_right_(bottom_right),
      bottom_left_(bottom_left) {}

VNRecognizedText::VNRecognizedText(Ref<NSString> string, float confidence,
                                   BoxForRange box_for_range)
    : string_(std::move(string)),
      confidence_(confidence),
      box_for_range_(std::move(box_for_range)) {}

VNRectangleObservation* VNRecognizedText::boundingBoxForRange(NSRange range,
                                                              NSError** error) const {
  // An empty function would throw when called, so a text made without one answers every range with
  // an error.
  RangeBox box = box_for_range_ ? box_for_range_(range)
                                : RangeBox{std::nullopt, "no box for this range"};
  if (!box.corners) {
    set_error(error, box.error);
    return nullptr;
  }
  if (error != nullptr) *error = nullptr;
  const auto& c = *box.corners;
  return autorelease(make_object<VNRectangleObservation>(c[0], c[1], c[2], c[3]));
}

VNRecognizedTextObservation::VNRecognizedTextObservation(
    CGPoint top_left, CGPoint top_right, CGPoint bottom_right, CGPoint bottom_left,
    std::vector<Ref<VNRecognizedText>> candidates)
    : VNRectangleObservation(top_left, top_right, bottom_right, bottom_left),
      candidates_(std::move(candidates)) {}

NSArray* VNRecognizedTextObservation::topCandidates(std::size_t count) const {
  std::vector<Object*> top;
  // Asking for 3 when there is 1 candidate gives 1. The pointers are borrowed here;
  // initWithObjects retains them, so the array may outlive the observation.
  for (std::size_t i = 0; i < std::min(count, candidates_.size()); ++i) {
    top.push_back(candidates_[i].get());
  }
  return autorelease(NSArray::initWithObjects(top.data(), top.size()));
}

Ref<VNRecognizeTextRequest> VNRecognizeTextRequest::new_() {
  return make_object<VNRecognizeTextRequest>();
}

NSArray* VNRecognizeTextRequest::supportedRecognitionLanguagesAndReturnError(
    NSError** error) const {
  TextEngine* engine = installed_text_engine();
  if (engine == nullptr) {
    set_error(error, "no text recognizer is installed");
    return nullptr;
  }
  auto languages = engine->supported_languages();
  if (!languages) {
    set_error(error, languages.error());
    return nullptr;
  }
  std::vector<Ref<Object>> strings;
  strings.reserve(languages->size());
  for (const std::string& tag : *languages) strings.emplace_back(NSString::from_utf8(tag));
  if (error != nullptr) *error = nullptr;
  return autorelease(NSArray::from(std::move(strings)));
}

void VNRecognizeTextRequest::setRecognitionLanguages(NSArray* languages) {
  // The new reference is taken before the old one is dropped, so setting the array the request
  // already holds does not destroy it. This must come before the engine is told, because
  // language_tags reads languages_.
  languages_ = Ref<NSArray>::retain(languages);
  if (TextEngine* engine = installed_text_engine()) engine->expect_languages(language_tags());
}

std::vector<std::string> VNRecognizeTextRequest::language_tags() const {
  std::vector<std::string> tags;
  if (languages_) {
    for (Object* tag : languages_->elements()) {
      if (auto* string = object_cast<NSString>(tag)) tags.emplace_back(string->view());
    }
  }
  return tags;
}

VNImageRequestHandler::VNImageRequestHandler(Ref<CGImage> image, ImageProperties properties)
    : image_(std::move(image)), properties_(properties) {}

Ref<VNImageRequestHandler> VNImageRequestHandler::initWithCGImage(CGImage* image,
                                                                  NSDictionary* options) {
  // performRequests dereferences the image unchecked, so a null one is stopped here.
  if (image == nullptr) return {};
  return make_object<VNImageRequestHandler>(Ref<CGImage>::retain(image),
                                            image_properties(options));
}

bool VNImageRequestHandler::performRequests(NSArray* requests, NSError** error) {
  if (error != nullptr) *error = nullptr;
  TextEngine* engine = installed_text_engine();
  if (engine == nullptr) {
    set_error(error, "no text recognizer is installed");
    return false;
  }
  for (Object* element : requests->elements()) {
    // Elements are checked as they are reached: with a text request followed by some other object,
    // the first has run and keeps its results though the call returns false.
    auto* request = object_cast<VNRecognizeTextRequest>(element);
    if (request == nullptr) {
      set_error(error, "the handler runs text requests only");
      return false;
    }
    EnginePerformResult run = engine->perform(*image_, request->language_tags(), properties_);
    // Dropped before the success test, so a failed run leaves null results, not those of an
    // earlier run.
    request->results_.reset();
    if (!run.succeeded) {
      set_error(error, run.error);
      return false;
    }
    // An empty list still gives an array, with count 0; nullopt leaves results null.
    if (run.results) {
      std::vector<Ref<Object>> observations;
      observations.reserve(run.results->size());
      for (auto& observation : *run.results) observations.emplace_back(std::move(observation));
      request->results_ = NSArray::from(std::move(observations));
    }
  }
  return true;
}

}  // namespace pellora::apple
