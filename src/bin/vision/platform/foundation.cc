/*
 * Strings, arrays, dictionaries and errors handed out as Ref objects. A string stores UTF-8 and
 * counts its UTF-16 units once, on construction; initWithBytes checks the bytes before that, while
 * from_utf8 takes them as given. An array owns one reference to each element, either retained or
 * taken over from the caller, and releases it when destroyed.
 */
#include "bin/vision/platform/foundation.h"

#include <utility>

namespace pellora::apple {
namespace {

// Length of the well-formed UTF-8 sequence at the start of bytes, or 0.
std::size_t utf8_sequence_length(std::string_view bytes) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Four leads narrow this range: E0 and F0 to shut out overlong forms, ED surrogates, and F4
  // values past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

NSString::NSString(std::string utf8) : utf8_(std::move(utf8)) {
  std::string_view rest = utf8_;
  while (!rest.empty()) {
    std::size_t length = utf8_sequence_length(rest);
    if (length == 0) length = 1;  // from_utf8 callers promise validity; stay in bounds anyway
    // Four-byte sequences lie above U+FFFF and need a surrogate pair, so sequences of 1, 3 and 4
    // bytes count 1 + 1 + 2 = 4 units.
    utf16_length_ += length == 4 ? 2 : 1;
    rest.remove_prefix(length);
  }
}

Ref<NSString> NSString::initWithBytes(const void* bytes, std::size_t length,
                                      unsigned long encoding) {
  if (encoding != NSUTF8StringEncoding) return {};
  std::string_view text(static_cast<const char*>(bytes), length);
  // One bad sequence anywhere rejects the whole text with an empty Ref; zero bytes pass and give
  // an empty string.
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t sequence = utf8_sequence_length(rest);
    if (sequence == 0) return {};
    rest.remove_prefix(sequence);
  }
  return make_object<NSString>(std::string(text));
}

Ref<NSString> NSString::from_utf8(std::string_view text) {
  return make_object<NSString>(std::string(text));
}

std::size_t NSString::lengthOfBytesUsingEncoding(unsigned long encoding) const noexcept {
  return encoding == NSUTF8StringEncoding ? utf8_.size() : 0;
}

NSArray::NSArray(std::vector<Object*> retained_elements)
    : elements_(std::move(retained_elements)) {}

NSArray::~NSArray() {
  for (Object* element : elements_) element->release();
}

Ref<NSArray> NSArray::initWithObjects(Object* const* objects, std::size_t count) {
  std::vector<Object*> elements(objects, objects + count);
  // The caller keeps its own references; these added ones balance the releases in the destructor.
  // No element may be null.
  for (Object* element : elements) element->retain();
  return make_object<NSArray>(std::move(elements));
}

Ref<NSArray> NSArray::from(std::vector<Ref<Object>> owned) {
  std::vector<Object*> elements;
  elements.reserve(owned.size());
  // The reference moves from the Ref into the array, so retaining here as well would leave one
  // that is never released.
  for (Ref<Object>& element : owned) elements.push_back(element.leak());
  return make_object<NSArray>(std::move(elements));
}

Object* NSArray::objectAtIndex(std::size_t index) const noexcept {
  // The pointer is borrowed: no reference is added for the caller.
  return index < elements_.size() ? elements_[index] : nullptr;
}

Object* NSArray::firstObject() const noexcept {
  return elements_.empty() ? nullptr : elements_.front();
}

Ref<NSDictionary> NSDictionary::new_() { return make_object<NSDictionary>(); }

NSError::NSError(Ref<NSString> description) : description_(std::move(description)) {}

Ref<NSError> NSError::with_description(std::string description) {
  return make_object<NSError>(NSString::from_utf8(description));
}

}  // namespace pellora::apple
