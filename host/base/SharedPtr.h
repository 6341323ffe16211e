#pragma once
// shared::Ptr<T>: intrusive handle holding exactly one reference to a Shared object (T derives from
// Shared, which need not start the object). Copying adds a reference; assigning adds one to the new object
// before dropping one from the old, so self-assignment is safe; destruction drops its reference.
#include "host/base/Shared.h"

#include <utility>

namespace shared {

template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* object) : object_(object) { Shared::ref(asShared(object_)); }
    Ptr(const Ptr& other) : object_(other.object_) { Shared::ref(asShared(object_)); }
    Ptr(Ptr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    Ptr(const Ptr<U>& other) : object_(other.get()) {
        Shared::ref(asShared(object_));
    }
    ~Ptr() { Shared::unref(asShared(object_)); }

    Ptr& operator=(T* object) {
        Shared::ref(asShared(object));
        T* old = object_;
        object_ = object;
        Shared::unref(asShared(old));
        return *this;
    }
    Ptr& operator=(const Ptr& other) { return *this = other.object_; }
    Ptr& operator=(Ptr&& other) noexcept {
        if (this != &other) {
            T* old = object_;
            object_ = std::exchange(other.object_, nullptr);
            Shared::unref(asShared(old));
        }
        return *this;
    }
    Ptr& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool isNull() const { return object_ == nullptr; }
    void reset() { *this = static_cast<T*>(nullptr); }

    friend bool operator==(const Ptr& a, const Ptr& b) { return a.object_ == b.object_; }
    friend bool operator==(const Ptr& a, std::nullptr_t) { return a.object_ == nullptr; }

private:
    static const Shared* asShared(const T* object) { return object; }
    T* object_ = nullptr;
};

}  // namespace shared

namespace shared {

// The static `duplicate` of class X: a deep copy (duplicateLocal) of `object` when it is an X and the copy
// is one too; otherwise an empty handle (a copy of the wrong class is freed).
template <class X>
Ptr<X> duplicateAs(const Shared* object) {
    if (!object || !object->isA(X::ID)) return {};
    Ptr<Shared> copy(object->duplicateLocal());
    if (!copy || !copy->isA(X::ID)) return {};
    return Ptr<X>(dynamic_cast<X*>(copy.get()));
}

}  // namespace shared
