#pragma once
// Counted handle to a simulation-grid interface: the interface pointer and the holder that owns it. The
// holder's first virtual operation adds a reference, its second releases one. Copying adds a reference
// through the holder; destruction releases the handle's reference. A default handle is empty.
#include <utility>

namespace Qmk::Trov::SimGrid {

class ISimHolder {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;

protected:
    virtual ~ISimHolder() = default;
};

template <class T>
class SimPtr {
public:
    SimPtr() = default;
    // Takes over one reference that the caller already holds on `holder`.
    SimPtr(T* object, ISimHolder* holder) : object_(object), holder_(holder) {}
    SimPtr(const SimPtr& other) : object_(other.object_), holder_(other.holder_) {
        if (holder_) holder_->addRef();
    }
    SimPtr(SimPtr&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), holder_(std::exchange(other.holder_, nullptr)) {}
    SimPtr& operator=(SimPtr other) noexcept {
        std::swap(object_, other.object_);
        std::swap(holder_, other.holder_);
        return *this;
    }
    ~SimPtr() {
        if (holder_) holder_->release();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    ISimHolder* holder() const { return holder_; }

private:
    T* object_ = nullptr;
    ISimHolder* holder_ = nullptr;
};

}  // namespace Qmk::Trov::SimGrid
