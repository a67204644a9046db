#include "platform/autorelease_pool.h"

#include <cstdlib>
#include <vector>

namespace pellora::apple {
namespace {

// Each open pool remembers where its objects begin in the shared stack.
std::vector<std::size_t> pool_starts;
std::vector<Object*> pending;

}  // namespace

AutoreleasePoolToken objc_autoreleasePoolPush() {
  pool_starts.push_back(pending.size());
  return AutoreleasePoolToken{pool_starts.size()};
}

void objc_autoreleasePoolPop(AutoreleasePoolToken token) noexcept {
  if (token.depth == 0 || token.depth != pool_starts.size()) std::abort();
  const std::size_t start = pool_starts.back();
  pool_starts.pop_back();
  // Released newest first; a release may not autorelease into this pool.
  while (pending.size() > start) {
    Object* object = pending.back();
    pending.pop_back();
    object->release();
  }
}

Object* autorelease_object(Object* owned) noexcept {
  if (pool_starts.empty()) std::abort();
  pending.push_back(owned);
  return owned;
}

std::size_t autoreleased_objects_pending() noexcept { return pending.size(); }

}  // namespace pellora::apple
