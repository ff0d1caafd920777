// Ref<T>: a reference to an object or component that reads as empty once its
// target is removed, so stale references in fields never dangle.
#pragma once

#include <memory>

namespace ink {

// Each object and component owns one of these; Refs watch it.
using LifeToken = std::shared_ptr<int>;

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    template <class U>
    Ref(U* target) {
        if (target) {
            ptr_ = target;
            alive_ = target->lifeToken();
        }
    }
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.rawPointer()), alive_(other.token()) {}

    T* get() const { return alive_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    // Raw access for remapping copies; does not check liveness.
    T* rawPointer() const { return ptr_; }
    const std::weak_ptr<int>& token() const { return alive_; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<int> alive_;
};

}  // namespace ink
