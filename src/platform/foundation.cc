/*
 * Holds strings, numbers, arrays, dictionaries and errors as reference-counted objects that the
 * caller receives in an owning Ref. The containers keep raw pointers, each standing for one
 * reference: it is gained by retain or taken over from a Ref on the way in, and given back by
 * release in the destructor. Lookups hand out borrowed pointers without touching the count, so a
 * caller that needs an element after the container is gone must retain it.
 */
#include "platform/foundation.h"

#include <algorithm>
#include <utility>

#include "unicode/utf8.h"

namespace pellora::apple {

// from_utf8 callers promise valid UTF-8; a bad run still counts once.
NSString::NSString(std::string utf8)
    : utf8_(std::move(utf8)), utf16_length_(unicode::utf16_length(utf8_)) {}

Ref<NSString> NSString::initWithBytes(const void* bytes, std::size_t length,
                                      unsigned long encoding) {
  if (encoding != NSUTF8StringEncoding) return {};
  std::string_view text(static_cast<const char*>(bytes), length);
  // Checked here because the constructor does not reject bad text.
  if (!unicode::is_valid_utf8(text)) return {};
  return make_object<NSString>(std::string(text));
}

Ref<NSString> NSString::from_utf8(std::string_view text) {
  return make_object<NSString>(std::string(text));
}

std::size_t NSString::lengthOfBytesUsingEncoding(unsigned long encoding) const noexcept {
  // An empty UTF-8 string gives 0 too, so 0 alone does not prove an unknown encoding.
  return encoding == NSUTF8StringEncoding ? utf8_.size() : 0;
}

NSArray::NSArray(std::vector<Object*> retained_elements)
    : elements_(std::move(retained_elements)) {}

NSArray::~NSArray() {
  for (Object* element : elements_) element->release();
}

Ref<NSArray> NSArray::initWithObjects(Object* const* objects, std::size_t count) {
  std::vector<Object*> elements(objects, objects + count);
  for (Object* element : elements) element->retain();
  return make_object<NSArray>(std::move(elements));
}

Ref<NSArray> NSArray::from(std::vector<Ref<Object>> owned) {
  std::vector<Object*> elements;
  elements.reserve(owned.size());
  // leak() moves each reference into the array without changing its count, and the Ref left behind
  // releases nothing. No Ref may be empty, since the destructor calls release on every pointer.
  for (Ref<Object>& element : owned) elements.push_back(element.leak());
  return make_object<NSArray>(std::move(elements));
}

Object* NSArray::objectAtIndex(std::size_t index) const noexcept {
  return index < elements_.size() ? elements_[index] : nullptr;
}

Object* NSArray::firstObject() const noexcept {
  return elements_.empty() ? nullptr : elements_.front();
}

Ref<NSNumber> NSNumber::numberWithDouble(double value) { return make_object<NSNumber>(value); }

Ref<NSDictionary> NSDictionary::new_() { return make_object<NSDictionary>(); }

Ref<NSDictionary> NSDictionary::dictionaryWithObjects(Object* const* objects,
                                                      const std::string_view* keys,
                                                      std::size_t count) {
  auto dictionary = make_object<NSDictionary>();
  for (std::size_t i = 0; i < count; ++i) {
    objects[i]->retain();
    const auto same_key = [&](const auto& entry) { return entry.first == keys[i]; };
    auto& entries = dictionary->entries_;
    // A repeated key keeps its place and swaps its value: keys a, b, a with objects x, y, z end as
    // a with z and b with y, and x loses the reference taken for it in the first round.
    if (const auto found = std::ranges::find_if(entries, same_key); found != entries.end()) {
      found->second->release();
      found->second = objects[i];
    } else {
      entries.emplace_back(std::string(keys[i]), objects[i]);
    }
  }
  return dictionary;
}

Object* NSDictionary::objectForKey(std::string_view key) const noexcept {
  for (const auto& [name, value] : entries_) {
    if (name == key) return value;
  }
  return nullptr;
}

NSDictionary::~NSDictionary() {
  for (const auto& entry : entries_) entry.second->release();
}

NSError::NSError(Ref<NSString> description) : description_(std::move(description)) {}

Ref<NSError> NSError::with_description(std::string description) {
  return make_object<NSError>(NSString::from_utf8(description));
}

}  // namespace pellora::apple
