// Ref<T>: the single owner of one reference to a platform object.
//
// Every platform object the helper obtains is held by exactly one Ref, so
// the reference is released on every path out of the scope that holds it.
#pragma once

#include <concepts>
#include <utility>

#include "platform/object.h"

namespace pellora::apple {

template <typename T>
class [[nodiscard]] Ref {
 public:
  Ref() noexcept = default;

  // Takes over a reference the caller already owns (a +1 result).
  static Ref adopt(T* object) noexcept { return Ref(object); }
  // Adds a reference of its own to a borrowed object (a +0 result).
  static Ref retain(T* object) noexcept {
    if (object != nullptr) object->retain();
    return Ref(object);
  }

  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
    requires std::convertible_to<U*, T*>
  Ref(Ref<U>&& other) noexcept : object_(other.leak()) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }

  // Releases the reference now; the Ref becomes empty.
  void reset() noexcept {
    if (object_ != nullptr) std::exchange(object_, nullptr)->release();
  }
  // Gives the reference up to the caller, who must release it.
  [[nodiscard]] T* leak() noexcept { return std::exchange(object_, nullptr); }

  [[nodiscard]] T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit Ref(T* object) noexcept : object_(object) {}
  T* object_ = nullptr;
};

// Creates a platform object; the returned Ref owns its first reference.
template <typename T, typename... Args>
[[nodiscard]] Ref<T> make_object(Args&&... args) {
  return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace pellora::apple
