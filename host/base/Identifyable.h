#pragma once
// Class identity of the host's objects. Every identifiable class has a static `ID`, a pointer to its
// class name. `isA(const char*)` compares that pointer (callers pass `X::ID`; texts are not compared);
// `isA(ClassName)` compares the text. Both ask the base class when the class itself does not match.
// `getBaseClassId(0)` is the class's own ID, `getBaseClassId(n)` the base's answer for n - 1 (null past
// the root). Thread-safe: identity is immutable. Every identifiable object is an attribute container (no
// table unless its class registers one).
#include "host/base/IAttributeContainer.h"

#include <cstring>

class Identifyable : public attr::IAttributeContainer {
public:
    // A class name given as text, compared by content.
    struct ClassName {
        explicit ClassName(const char* text) : name(text ? text : "") {}
        const char* name;
    };

    static const char* const ID;

    virtual ~Identifyable() = default;
    virtual const char* getClassId() const { return ID; }
    virtual const char* getBaseClassId(unsigned level) const { return level == 0 ? ID : nullptr; }
    virtual bool isA(const char* id) const { return id == ID; }
    virtual bool isA(const ClassName& name) const { return std::strcmp(name.name, ID) == 0; }
    static bool isBaseClass(const char* id) { return id == ID; }
    static bool isBaseClass(const ClassName& name) { return std::strcmp(name.name, ID) == 0; }
};

// Identity members of a class `cls` whose base in the identity chain is `base`. Put it in the class body
// and CELLORIA_IDENTITY_ID(cls) in one source file. `narrow` takes any identifiable object and gives it as
// `cls` when it is one (by identifier pointer), else null.
#define CELLORIA_IDENTITY(cls, base)                                                      \
public:                                                                                   \
    static const char* const ID;                                                          \
    const char* getClassId() const override { return ID; }                                \
    const char* getBaseClassId(unsigned level) const override {                           \
        return level == 0 ? ID : base::getBaseClassId(level - 1);                         \
    }                                                                                     \
    bool isA(const char* id) const override { return id == ID || base::isA(id); }         \
    bool isA(const Identifyable::ClassName& name) const override {                        \
        return std::strcmp(name.name, ID) == 0 || base::isA(name);                        \
    }                                                                                     \
    static bool isBaseClass(const char* id) { return id == ID || base::isBaseClass(id); } \
    static bool isBaseClass(const Identifyable::ClassName& name) {                        \
        return std::strcmp(name.name, ID) == 0 || base::isBaseClass(name);                \
    }                                                                                     \
    static cls* narrow(Identifyable* object) {                                            \
        return object && object->isA(ID) ? dynamic_cast<cls*>(object) : nullptr;          \
    }                                                                                     \
    static const cls* narrow(const Identifyable* object) {                                \
        return object && object->isA(ID) ? dynamic_cast<const cls*>(object) : nullptr;    \
    }                                                                                     \
                                                                                          \
private:

#define CELLORIA_IDENTITY_ID(cls, text) const char* const cls::ID = text;
