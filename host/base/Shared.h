#pragma once
// Reference-counted base of the host's shared objects. Counts are atomic, so references may be added and
// dropped from several threads; the object itself is not made thread-safe by this. An object is deleted
// when its last reference is dropped. `ref` and `unref` accept null.
#include "host/base/Identifyable.h"

#include <atomic>

class Shared : public Identifyable {
public:
    static const char* const ID;

    Shared() = default;
    Shared(const Shared&) : Identifyable() {}           // a copy starts with no references
    Shared& operator=(const Shared&) { return *this; }  // the count belongs to the object, not its value

    static void ref(const Shared* object);
    static void unref(const Shared* object);
    int getRefCount() const { return refs_.load(std::memory_order_acquire); }

    // A new copy made through the virtual duplicate, holding no reference yet; null when the class
    // cannot be copied.
    Shared* duplicateLocal() const { return duplicate(); }
    // A new copy of the object; the base class cannot copy and gives null.
    virtual Shared* duplicate() const { return nullptr; }
    // Called before the object is deleted by its last unref.
    virtual void cleanup() {}

    const char* getClassId() const override { return ID; }
    const char* getBaseClassId(unsigned level) const override { return level == 0 ? ID : nullptr; }
    bool isA(const char* id) const override { return id == ID; }
    bool isA(const ClassName& name) const override { return std::strcmp(name.name, ID) == 0; }
    static bool isBaseClass(const char* id) { return id == ID; }
    static bool isBaseClass(const ClassName& name) { return std::strcmp(name.name, ID) == 0; }

protected:
    ~Shared() override = default;

private:
    mutable std::atomic<int> refs_{0};
};
