/*
 * Asks a text request which languages it recognizes, copies them and its revision into a plain
 * structure, and encodes that to a byte sink. The copy is complete before encoding starts, so a
 * failed query leaves the sink untouched.
 */
#include "helper/capabilities_answer.h"

#include "platform/autorelease_pool.h"

namespace pellora::helper {

std::expected<protocol::HelperCapabilities, std::string> query_capabilities(
    const apple::VNRecognizeTextRequest& text_request) {
  apple::NSError* error_out = nullptr;
  apple::NSArray* returned = text_request.supportedRecognitionLanguagesAndReturnError(&error_out);
  // error_out is read only after the call that may fill it. Both objects come back autoreleased,
  // so each is retained into a handle for as long as it is used here.
  auto error = apple::objc_retainAutoreleasedReturnValue(error_out);
  auto languages = apple::objc_retainAutoreleasedReturnValue(returned);
  // The missing array, not the error, tells failure; the error may be absent even then, hence the
  // fixed text.
  if (!languages) {
    return std::unexpected(
        std::string("query Vision recognition languages: ") +
        (error ? error->localizedDescription()->UTF8String() : "the recognizer gave no reason"));
  }

  protocol::HelperCapabilities capabilities;
  capabilities.revision = text_request.revision();
  capabilities.languages.reserve(languages->count());
  for (apple::Object* element : languages->elements()) {
    const auto* tag = apple::object_cast<apple::NSString>(element);
    // An element that is not a string is skipped, so fewer languages than reserved may result.
    if (tag == nullptr) continue;
    capabilities.languages.emplace_back(
        tag->UTF8String(), tag->lengthOfBytesUsingEncoding(apple::NSUTF8StringEncoding));
  }
  return capabilities;
}

std::expected<void, std::string> answer_capabilities(
    const apple::VNRecognizeTextRequest& text_request, json::ByteSink& sink) {
  auto capabilities = query_capabilities(text_request);
  if (!capabilities) return std::unexpected(std::move(capabilities.error()));
  auto written = protocol::encode_capabilities(*capabilities, sink);
  if (!written) return std::unexpected("write Vision capabilities: " + written.error());
  return {};
}

}  // namespace pellora::helper
