// The autorelease pool of the platform layer.
//
// Some platform calls hand back an object the caller does not own: the
// object sits in the innermost pool, which releases it when it is popped.
// The helper never lets such an object wait for the pool: it claims it at
// once with objc_retainAutoreleasedReturnValue and releases it itself.
#pragma once

#include <cstddef>

#include "platform/ref.h"

namespace pellora::apple {

struct AutoreleasePoolToken {
  std::size_t depth = 0;
};

// Opens a pool; pops must come in the reverse order of pushes.
[[nodiscard]] AutoreleasePoolToken objc_autoreleasePoolPush();
// Releases every object autoreleased since the matching push.
void objc_autoreleasePoolPop(AutoreleasePoolToken token) noexcept;

// Puts an owned reference into the innermost pool and returns the object,
// valid until the pool is popped. Autoreleasing with no pool open is a
// programming error and ends the process.
Object* autorelease_object(Object* owned) noexcept;
template <typename T>
T* autorelease(Ref<T> owned) noexcept {
  T* object = owned.leak();
  if (object != nullptr) autorelease_object(object);
  return object;
}

// Claims an autoreleased (or otherwise borrowed) result: the Ref owns a
// reference of its own, independent of the pool.
template <typename T>
[[nodiscard]] Ref<T> objc_retainAutoreleasedReturnValue(T* object) noexcept {
  return Ref<T>::retain(object);
}

// Objects waiting in all open pools.
[[nodiscard]] std::size_t autoreleased_objects_pending() noexcept;

// Pushes a pool for the lifetime of the scope.
class AutoreleasePool {
 public:
  AutoreleasePool() : token_(objc_autoreleasePoolPush()) {}
  ~AutoreleasePool() { objc_autoreleasePoolPop(token_); }
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

 private:
  AutoreleasePoolToken token_;
};

}  // namespace pellora::apple
