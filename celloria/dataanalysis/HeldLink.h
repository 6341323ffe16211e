#pragma once
// A trend step's link to the host object it reads (a surface, a property): the object, and, when the
// step holds it, a reference that keeps it alive for the step and each copy of it. Internal.
#include "host/base/SharedPtr.h"

template <class T>
class HeldLink {
public:
    const T* get() const { return object_; }
    // Points at `object` (null: none). With hold set a reference on it is kept; a reference on an object
    // set before is released once another object replaces it.
    void set(const T* object, bool hold) {
        if (hold && object)
            held_ = object;
        else if (held_.get() != object)
            held_ = nullptr;
        object_ = object;
    }

private:
    shared::Ptr<const Shared> held_;
    const T* object_ = nullptr;
};
