// The reference-counted object model of the platform layer.
//
// On this machine the helper talks to a platform layer of its own that
// stands in for the Apple frameworks the helper is written against. Every
// object of that layer derives from Object: it is born with one reference,
// owned by whoever created it, and deletes itself when its last reference is
// released. A process-wide counter of live objects lets tests prove that
// every path releases what it obtained.
#pragma once

#include <cstddef>

namespace pellora::apple {

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Adds one reference.
  void retain() noexcept;
  // Drops one reference; the object is destroyed when none is left.
  void release() noexcept;

  [[nodiscard]] std::size_t retain_count() const noexcept { return references_; }

  // Number of objects of this layer that exist right now.
  [[nodiscard]] static std::size_t live_objects() noexcept;

 protected:
  Object() noexcept;
  // Only release() destroys an object.
  virtual ~Object();

 private:
  std::size_t references_ = 1;
};

}  // namespace pellora::apple
