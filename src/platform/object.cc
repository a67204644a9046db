/*
 * Counts references per object and live objects per process in plain, unsynchronized integers, so
 * threads that share objects need their own locking.
 */
#include "platform/object.h"

#include <cstdlib>

namespace pellora::apple {
namespace {
std::size_t live_object_count = 0;
}  // namespace

Object::Object() noexcept { ++live_object_count; }

Object::~Object() { --live_object_count; }

void Object::retain() noexcept { ++references_; }

void Object::release() noexcept {
  if (references_ == 0) std::abort();  // over-release: memory is already corrupt
  // The caller must not touch the object after this.
  if (--references_ == 0) delete this;
}

std::size_t Object::live_objects() noexcept { return live_object_count; }

}  // namespace pellora::apple
