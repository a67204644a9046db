/*
 * Checks what the text recognition engine is told by a request and an image request handler. A
 * scripted engine records the languages and image properties it receives, and the tests read them
 * back after setting languages or performing a request on a one-pixel image. Languages reach the
 * engine when they are set and again on perform, while the resolution comes from the handler's
 * options.
 */
#include "platform/vision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/autorelease_pool.h"
#include "support/platform_leak_check.h"
#include "support/scripted_engine.h"

namespace pellora::apple {
namespace {

// The assertions read what engine_ recorded, and pixel_ backs the images made in the tests. The
// data objects do not own pixel_, so they must not outlive the fixture.
class ImageRequestHandlerTest : public testing::PlatformLeakCheck {
 protected:
  // What the engine is told of the image when the handler is given these
  // options.
  ImageProperties properties_for(NSDictionary* options) {
    // Declared first so that it is destroyed last, after the handler, request and image; anything
    // autoreleased into it along the way is released on return.
    AutoreleasePool pool;
    // The deallocator does nothing because the bytes belong to the fixture.
    auto data = make_object<NSData>(pixel_, 4, [](void*, std::size_t) {});
    auto image = make_object<CGImage>(1, 1, make_object<CGDataProvider>(std::move(data)),
                                      Ref<CGColorSpace>());
    auto handler = VNImageRequestHandler::initWithCGImage(image.get(), options);
    auto request = VNRecognizeTextRequest::new_();
    Object* requests[] = {request.get()};
    auto array = NSArray::initWithObjects(requests, 1);
    EXPECT_TRUE(handler->performRequests(array.get(), nullptr));
    return engine_->performed_properties;
  }

  // options holding {VNImageOptionProperties: {key: value}}.
  static Ref<NSDictionary> options_with(std::string_view key, Object* value) {
    Object* values[] = {value};
    const std::string_view keys[] = {key};
    auto properties = NSDictionary::dictionaryWithObjects(values, keys, 1);
    // The outer dictionary takes its own reference to the inner one, which therefore outlives the
    // local handle.
    Object* option_values[] = {properties.get()};
    const std::string_view option_keys[] = {VNImageOptionProperties};
    return NSDictionary::dictionaryWithObjects(option_values, option_keys, 1);
  }

  testing::ScopedEngine engine_;
  std::uint8_t pixel_[4] = {255, 255, 255, 255};
};

// Setting a request's languages tells the engine at once, in the request's
// order, as perform later gets them; elements that are not strings are
// left out.
TEST_F(ImageRequestHandlerTest, TellsTheEngineTheLanguagesWhenTheyAreSet) {
  AutoreleasePool pool;
  auto request = VNRecognizeTextRequest::new_();
  const auto korean = NSString::from_utf8("ko-KR");
  const auto number = NSNumber::numberWithDouble(1);
  const auto english = NSString::from_utf8("en-US");
  // The number sits between the strings, so leaving it out must not end the list early.
  Object* elements[] = {korean.get(), number.get(), english.get()};
  auto languages = NSArray::initWithObjects(elements, 3);
  request->setRecognitionLanguages(languages.get());
  // The outer list has one entry because languages were set once.
  EXPECT_EQ(engine_->expected_languages,
            (std::vector<std::vector<std::string>>{{"ko-KR", "en-US"}}));
  EXPECT_EQ(engine_->perform_calls, 0);

  auto data = make_object<NSData>(pixel_, 4, [](void*, std::size_t) {});
  auto image = make_object<CGImage>(1, 1, make_object<CGDataProvider>(std::move(data)),
                                    Ref<CGColorSpace>());
  auto handler = VNImageRequestHandler::initWithCGImage(image.get(), nullptr);
  Object* requests[] = {request.get()};
  auto array = NSArray::initWithObjects(requests, 1);
  EXPECT_TRUE(handler->performRequests(array.get(), nullptr));
  EXPECT_EQ(engine_->performed_languages, (std::vector<std::string>{"ko-KR", "en-US"}));
}

TEST_F(ImageRequestHandlerTest, TellsTheEngineTheResolutionItsOptionsGive) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // Only a finite number above zero under one of the two DPI keys is passed on, and 299.5 keeps
  // its fraction. Giving one direction leaves the other unset; it is not copied across.
  const struct {
    const char* what;
    std::string_view key;
    Ref<Object> value;
    // An empty value means the engine is told no resolution for that direction.
    std::optional<double> across, down;
  } cases[] = {
      {"across", kCGImagePropertyDPIWidth, NSNumber::numberWithDouble(72), 72, std::nullopt},
      {"down", kCGImagePropertyDPIHeight, NSNumber::numberWithDouble(299.5), std::nullopt, 299.5},
      {"zero", kCGImagePropertyDPIHeight, NSNumber::numberWithDouble(0), std::nullopt,
       std::nullopt},
      {"below zero", kCGImagePropertyDPIHeight, NSNumber::numberWithDouble(-300), std::nullopt,
       std::nullopt},
      {"not a number", kCGImagePropertyDPIHeight, NSNumber::numberWithDouble(nan), std::nullopt,
       std::nullopt},
      {"infinite", kCGImagePropertyDPIWidth, NSNumber::numberWithDouble(infinity), std::nullopt,
       std::nullopt},
      {"a string", kCGImagePropertyDPIHeight, NSString::from_utf8("300"), std::nullopt,
       std::nullopt},
      {"another key", "Orientation", NSNumber::numberWithDouble(300), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary dictionary lives until the end of this full expression, so the plain pointer
    // stays valid during the call.
    const ImageProperties told = properties_for(options_with(c.key, c.value.get()).get());
    EXPECT_EQ(told.dpi_width, c.across);
    EXPECT_EQ(told.dpi_height, c.down);
  }
  const ImageProperties none = properties_for(NSDictionary::new_().get());
  EXPECT_FALSE(none.dpi_width || none.dpi_height);
  // Null options give the same result as an empty dictionary, and the request is still performed.
  const ImageProperties without_options = properties_for(nullptr);
  EXPECT_FALSE(without_options.dpi_width || without_options.dpi_height);
}

}  // namespace
}  // namespace pellora::apple
