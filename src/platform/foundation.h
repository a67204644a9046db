// Stand-ins for the Foundation value objects the helper uses: strings,
// arrays, dictionaries, errors, ranges and points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ref.h"

namespace pellora::apple {

inline constexpr unsigned long NSUTF8StringEncoding = 4;

// A range of UTF-16 code units of a string.
struct NSRange {
  std::uint64_t location = 0;
  std::uint64_t length = 0;
};

// A point in a normalized or pixel space.
struct CGPoint {
  double x = 0;
  double y = 0;
};

// An immutable Unicode string, held as UTF-8.
class NSString final : public Object {
 public:
  // initWithBytes:length:encoding:. Null when the encoding is not UTF-8 or
  // the bytes are not valid UTF-8.
  [[nodiscard]] static Ref<NSString> initWithBytes(const void* bytes, std::size_t length,
                                                   unsigned long encoding);
  // A string from text already known to be valid UTF-8.
  [[nodiscard]] static Ref<NSString> from_utf8(std::string_view text);

  // NUL-terminated UTF-8, valid as long as the string lives.
  [[nodiscard]] const char* UTF8String() const noexcept { return utf8_.c_str(); }
  // Byte length in the encoding; only UTF-8 is known, anything else is 0.
  [[nodiscard]] std::size_t lengthOfBytesUsingEncoding(unsigned long encoding) const noexcept;
  // Length in UTF-16 code units.
  [[nodiscard]] std::uint64_t length() const noexcept { return utf16_length_; }

  [[nodiscard]] std::string_view view() const noexcept { return utf8_; }

  explicit NSString(std::string utf8);

 private:
  std::string utf8_;
  std::uint64_t utf16_length_ = 0;
};

// An immutable array that holds one reference to each element.
class NSArray final : public Object {
 public:
  // initWithObjects:count:. Every element is retained by the array.
  [[nodiscard]] static Ref<NSArray> initWithObjects(Object* const* objects, std::size_t count);
  // An array that takes over the given references.
  [[nodiscard]] static Ref<NSArray> from(std::vector<Ref<Object>> elements);

  [[nodiscard]] std::size_t count() const noexcept { return elements_.size(); }
  // Borrowed element; the array keeps it alive.
  [[nodiscard]] Object* objectAtIndex(std::size_t index) const noexcept;
  // Borrowed first element, or null when the array is empty.
  [[nodiscard]] Object* firstObject() const noexcept;
  // Fast enumeration: the borrowed elements in array order.
  [[nodiscard]] std::span<Object* const> elements() const noexcept { return elements_; }

  explicit NSArray(std::vector<Object*> retained_elements);
  ~NSArray() override;

 private:
  std::vector<Object*> elements_;
};

// A number, held as a double.
class NSNumber final : public Object {
 public:
  // numberWithDouble:. Autoreleased on the platform; here the caller's.
  [[nodiscard]] static Ref<NSNumber> numberWithDouble(double value);
  [[nodiscard]] double doubleValue() const noexcept { return value_; }

  explicit NSNumber(double value) noexcept : value_(value) {}

 private:
  double value_;
};

// An immutable dictionary of objects under string keys (the platform's
// option and property keys are constant strings), holding one reference
// to each value.
class NSDictionary final : public Object {
 public:
  // An empty dictionary.
  [[nodiscard]] static Ref<NSDictionary> new_();
  // dictionaryWithObjects:forKeys:count:. Every value is retained; a key
  // given twice keeps its last value.
  [[nodiscard]] static Ref<NSDictionary> dictionaryWithObjects(Object* const* objects,
                                                               const std::string_view* keys,
                                                               std::size_t count);

  [[nodiscard]] std::size_t count() const noexcept { return entries_.size(); }
  // objectForKey:. Borrowed; null when the key is absent.
  [[nodiscard]] Object* objectForKey(std::string_view key) const noexcept;

  NSDictionary() = default;
  ~NSDictionary() override;

 private:
  std::vector<std::pair<std::string, Object*>> entries_;
};

// An error object with a human-readable description.
class NSError final : public Object {
 public:
  [[nodiscard]] static Ref<NSError> with_description(std::string description);
  // Borrowed; lives as long as the error.
  [[nodiscard]] NSString* localizedDescription() const noexcept { return description_.get(); }

  explicit NSError(Ref<NSString> description);

 private:
  Ref<NSString> description_;
};

// Downcast of a borrowed element; null when it has another class.
template <typename T>
[[nodiscard]] T* object_cast(Object* object) noexcept {
  return dynamic_cast<T*>(object);
}

}  // namespace pellora::apple
