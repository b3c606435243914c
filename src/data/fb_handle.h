// Ownership of one Firebird interface. A reference-counted one (attachment, transaction, statement,
// cursor, metadata, provider) is released, a disposable one (status, parameter-block builder) is
// disposed, when its holder lets go of it or goes, so no path, failing or not, can leak it or let go of
// it twice.
#pragma once

#include <firebird/Interface.h>

#include <atomic>
#include <type_traits>

namespace vigilato {

template <typename Interface>
class FbHandle {
 public:
  FbHandle() = default;
  explicit FbHandle(Interface* object) : object_(object) {}
  ~FbHandle() { Reset(); }
  FbHandle(FbHandle&& other) noexcept : object_(other.object_.exchange(nullptr)) {}
  FbHandle& operator=(FbHandle&& other) noexcept {
    if (this != &other) Reset(other.object_.exchange(nullptr));
    return *this;
  }
  FbHandle(const FbHandle&) = delete;
  FbHandle& operator=(const FbHandle&) = delete;

  Interface* get() const { return object_.load(); }
  Interface* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Lets go of the interface held, if any, and holds `object` instead.
  void Reset(Interface* object = nullptr) {
    Interface* const previous = object_.exchange(object);
    if (previous != nullptr) LetGo(previous);
  }

  // A call that ends the object (commit, rollback, detach, free, close) releases the interface itself
  // when it succeeds; when it fails the reference is still ours. After such a call this forgets the
  // interface or, when the call failed, releases it.
  void AfterEndingCall(bool failed) {
    if (failed) {
      Reset();
    } else {
      object_.store(nullptr);
    }
  }

 private:
  static void LetGo(Interface* object) {
    if constexpr (std::is_base_of_v<Firebird::IReferenceCounted, Interface>) {
      object->release();
    } else {
      object->dispose();
    }
  }

  // Atomic because another thread may read it: the watchdog cancels a hung call on the attachment.
  std::atomic<Interface*> object_{nullptr};
};

}  // namespace vigilato
