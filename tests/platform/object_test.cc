/*
 * Checks reference counting, autorelease pools and string validation in the object layer. The
 * ownership tests note the number of live objects, work inside a nested scope and compare again
 * once it closes, so a leaked object shows as a higher count. Inside the scope, retain counts show
 * how many owners an object has.
 */
#include "platform/object.h"

#include <gtest/gtest.h>

#include "platform/autorelease_pool.h"
#include "platform/foundation.h"
#include "platform/ref.h"

namespace pellora::apple {
namespace {

TEST(RefTest, ReleasesItsReferenceOnEveryExit) {
  const std::size_t before = Object::live_objects();
  {
    Ref<NSString> owner = NSString::from_utf8("a");
    EXPECT_EQ(Object::live_objects(), before + 1);
    Ref<NSString> moved = std::move(owner);
    // Moving hands over the one reference without a retain, so the source is empty and the count
    // below stays 1.
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved->retain_count(), 1u);
    Ref<NSString> second = Ref<NSString>::retain(moved.get());
    EXPECT_EQ(moved->retain_count(), 2u);
    second.reset();
    EXPECT_EQ(moved->retain_count(), 1u);
  }
  EXPECT_EQ(Object::live_objects(), before);
}

TEST(RefTest, ArraysHoldTheirOwnReferences) {
  const std::size_t before = Object::live_objects();
  {
    Ref<NSString> element = NSString::from_utf8("x");
    Object* elements[] = {element.get(), element.get()};
    Ref<NSArray> array = NSArray::initWithObjects(elements, 2);
    // One reference held here plus one for each of the array's two slots, though both hold the
    // same object.
    EXPECT_EQ(element->retain_count(), 3u);
    element.reset();
    EXPECT_EQ(array->count(), 2u);
    EXPECT_EQ(object_cast<NSString>(array->firstObject())->view(), "x");
    EXPECT_EQ(array->objectAtIndex(2), nullptr);
  }
  EXPECT_EQ(Object::live_objects(), before);
}

TEST(RefTest, DictionariesHoldTheirOwnReferences) {
  const std::size_t before = Object::live_objects();
  {
    Ref<NSNumber> first = NSNumber::numberWithDouble(1.5);
    Ref<NSNumber> second = NSNumber::numberWithDouble(2.5);
    Object* values[] = {first.get(), second.get(), second.get()};
    const std::string_view keys[] = {"a", "b", "a"};
    Ref<NSDictionary> dictionary = NSDictionary::dictionaryWithObjects(values, keys, 3);
    // The key given twice keeps its last value and lets go of the first.
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_EQ(first->retain_count(), 1u);
    // The test's own reference plus those under b and a, where it replaced first: 1 + 2 = 3.
    EXPECT_EQ(second->retain_count(), 3u);
    first.reset();
    second.reset();
    EXPECT_EQ(object_cast<NSNumber>(dictionary->objectForKey("a"))->doubleValue(), 2.5);
    EXPECT_EQ(object_cast<NSNumber>(dictionary->objectForKey("b"))->doubleValue(), 2.5);
    EXPECT_EQ(dictionary->objectForKey("c"), nullptr);
    EXPECT_EQ(NSDictionary::new_()->count(), 0u);
  }
  EXPECT_EQ(Object::live_objects(), before);
}

TEST(AutoreleasePoolTest, PopReleasesWhatWasAutoreleasedSincePush) {
  const std::size_t before = Object::live_objects();
  {
    AutoreleasePool outer;
    NSString* outer_string = autorelease(NSString::from_utf8("outer"));
    Ref<NSString> claimed;
    {
      AutoreleasePool inner;
      // The pool takes over the new string's reference and the claim adds a second, so the inner
      // pop leaves one. The pending count covers both pools: one string in each makes 2.
      claimed = objc_retainAutoreleasedReturnValue(autorelease(NSString::from_utf8("inner")));
      EXPECT_EQ(autoreleased_objects_pending(), 2u);
    }
    EXPECT_EQ(autoreleased_objects_pending(), 1u);
    EXPECT_EQ(claimed->retain_count(), 1u);  // the claim outlives the inner pool
    EXPECT_EQ(outer_string->view(), "outer");
  }
  EXPECT_EQ(autoreleased_objects_pending(), 0u);
  EXPECT_EQ(Object::live_objects(), before);
}

TEST(NSStringTest, AcceptsOnlyWellFormedUtf8AndCountsUtf16Units) {
  struct Case {
    std::string_view bytes;
    bool accepted;
    std::uint64_t utf16_length;
  };
  // Lengths are in UTF-16 units: two bytes for one accented letter give 1, and four bytes for a
  // character above U+FFFF give a surrogate pair, 2. The refused rows are a lead byte without its
  // continuation, an encoded surrogate and an overlong form.
  const Case cases[] = {
      {"", true, 0},
      {"abc", true, 3},
      {"\xC3\xA9", true, 1},
      {"\xF0\x9F\x98\x80", true, 2},
      {"\xC3", false, 0},
      {"\xED\xA0\x80", false, 0},
      {"\xC0\xAF", false, 0},
  };
  for (const Case& c : cases) {
    Ref<NSString> string = NSString::initWithBytes(c.bytes.data(), c.bytes.size(), 4);
    ASSERT_EQ(static_cast<bool>(string), c.accepted) << c.bytes;
    if (!string) continue;
    EXPECT_EQ(string->length(), c.utf16_length);
    EXPECT_EQ(string->lengthOfBytesUsingEncoding(NSUTF8StringEncoding), c.bytes.size());
  }
  // The byte is valid UTF-8 too, so it is the encoding argument that is refused.
  EXPECT_FALSE(NSString::initWithBytes("a", 1, /*ASCII*/ 1));
}

}  // namespace
}  // namespace pellora::apple
