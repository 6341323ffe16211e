#pragma once
// Attribute tables: a settings or data class (the owner) declares its fields once in a per-class table,
// `attr::Manager<Owner>`, that knows for each field its name, type, place in the owner, default value and the
// first archive version in which it is stored. The owner's archive, copy and reset are then one call each into
// the table, and the host reads and writes the fields by name through the typed accessors.
//
// Archive: the attributes one after another in registration order, with no names, tags or counts between
// them; an attribute registered with first version f is written and read exactly when the archive's version is
// f or later. Value forms: bool 1 byte (any non-zero byte loads true), int int32, float float32, double
// float64, enumeration uint32, CString MFC's string form, KidTag/UniqueTag their own forms, Index3 3 x int32,
// Window3 two corners of 3 doubles, BaseVector<Index3> int32 count + triples, vector buffers (4-byte tags)
// int32 count + one raw block, shared pointers MFC's object form.
//
// Failures: loading never trusts the archive: a negative count or one larger than the bytes left throws
// CArchiveException* before anything is allocated, a short archive throws endOfFile. A stored object of
// another class than the attribute's loads as null (and is freed).
//
// Typed accessors: undefined or out-of-range doubles become the undefined int UNDEF_INT and the undefined
// int becomes the undefined double 3.4028235e38; doubles convert to int by truncation toward zero. Types
// without a numeric form answer the undefined value and refuse every setter (false, nothing stored).
//
// Threads: a table is built once (std::call_once in `initOnce`), after which it is read-only and may be
// shared by every thread. The objects it serialises are not made thread-safe by it.
#include "host/base/IAttributeContainer.h"
#include "host/base/Storable.h"
#include "host/geometry/Index3Archive.h"
#include "host/geometry/Window3Archive.h"
#include "host/math/Undef.h"
#include "host/util/AllocationGuard.h"
#include "host/util/BaseVector.h"
#include "host/util/KidTag.h"
#include "host/util/Ranges.h"
#include "host/util/UniqueTag.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CString.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace attr {

using RangesRef = const Ranges*;

// Conversions of the typed accessors (see the header's rule on undefined values).
inline int32_t truncateToInt(double value) {
    if (!isDef(value) || value <= -2147483649.0 || value >= double(INT32_MAX)) return UNDEF_INT;
    return static_cast<int32_t>(value);
}
inline double intToDouble(int32_t value) { return isIntDef(value) ? double(value) : UNDEF_DOUBLE; }

// One attribute of a table: its name, the versions in which it is stored and the values it accepts.
class AttrWrapperBase {
public:
    AttrWrapperBase(const CString& name, RangesRef versions) : name_(name), versions_(versions) {}
    AttrWrapperBase(const AttrWrapperBase&) = delete;
    AttrWrapperBase& operator=(const AttrWrapperBase&) = delete;
    virtual ~AttrWrapperBase() = default;

    // Stores or loads the member by the archive's direction when `version` includes the attribute.
    virtual void serialize(CArchive& ar, unsigned version, void* owner) const = 0;
    virtual void reset(void* owner) const = 0;
    virtual void copy(const void* source, void* target) const = 0;
    virtual const std::type_info& getType() const = 0;
    virtual double getDouble(const void*) const { return UNDEF_DOUBLE; }
    virtual bool setDouble(void*, double) const { return false; }
    virtual int getInt(const void*) const { return UNDEF_INT; }
    virtual bool setInt(void*, int) const { return false; }
    // Text access is not offered by any attribute: "" and false.
    virtual CString getString(const void*) const { return CString(); }
    virtual bool setString(void*, const CString&) const { return false; }
    // Every integer of the value ranges; whether there is any.
    virtual bool getValues(std::set<int>& values) const {
        values.clear();
        if (values_)
            for (const auto& [first, last] : values_->pairs())
                for (long long v = first; v <= last; ++v) values.insert(static_cast<int>(v));
        return !values.empty();
    }

    const CString& getName() const { return name_; }
    bool isSerializedInVersion(unsigned version) const { return versions_ && versions_->contains(version); }
    void setValues(RangesRef values) { values_ = values; }

private:
    CString name_;
    RangesRef versions_ = nullptr;
    RangesRef values_ = nullptr;
};

// Archive traits. SerializeTrait: the plain value forms.
struct SerializeTrait {
    template <class T>
    static void serialize(CArchive& ar, T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            if (ar.IsStoring()) {
                ar << static_cast<BYTE>(value ? 1 : 0);
            } else {
                BYTE b = 0;
                ar >> b;
                value = b != 0;
            }
        } else if constexpr (std::is_same_v<T, int>) {
            if (ar.IsStoring())
                ar << static_cast<int32_t>(value);
            else {
                int32_t v = 0;
                ar >> v;
                value = v;
            }
        } else if constexpr (std::is_same_v<T, BaseVector<Index3>>) {
            // int32 count, then i, j, k of every element: on this little-endian layout exactly the vector's
            // raw buffer, so it moves as one checked block.
            static_assert(sizeof(Index3) == 12 && std::is_trivially_copyable_v<Index3>);
            value.serializeBuffer(ar, false);
        } else {
            if (ar.IsStoring())
                ar << value;
            else
                ar >> value;
        }
    }
};

// Enumerations: the enumerator's value as uint32.
struct EnumSerializeTrait {
    template <class E>
    static void serialize(CArchive& ar, E& value) {
        if (ar.IsStoring()) {
            ar << static_cast<uint32_t>(value);
        } else {
            uint32_t v = 0;
            ar >> v;
            value = static_cast<E>(v);
        }
    }
};

// A vector of 4-byte values as one raw buffer behind a plain int32 count (the host vector's buffer form).
template <class Element>
struct VectorBufferSerializeTrait {
    static void serialize(CArchive& ar, BaseVector<Element>& values) { values.serializeBuffer(ar, false); }
};

// A shared pointer to a Storable of class T in MFC's object form; a stored object of another class loads null.
template <class T>
struct PtrSerializeTrait {
    static void serialize(CArchive& ar, shared::Ptr<T>& value) {
        if (ar.IsStoring()) {
            ar.WriteObject(static_cast<const CObject*>(value.get()));
            return;
        }
        shared::Ptr<Storable> loaded = Storable::load(ar);
        T* object = loaded && loaded->isA(T::ID) ? dynamic_cast<T*>(loaded.get()) : nullptr;
        value = object;
    }
};

// Copy traits: plain assignment, or a deep copy for shared pointers. `assignDefault` is what reset does.
struct CopyTrait {
    template <class T>
    static void copy(const T& source, T& target) {
        target = source;
    }
    template <class T>
    static void assignDefault(const T& value, T& target) {
        target = value;
    }
};

// Each target gets its own duplicate (null stays null; an object that cannot be duplicated as T copies as
// null), also on reset, so that objects reset to the defaults never share one default object.
template <class T>
struct PtrCopyTrait {
    static void copy(const shared::Ptr<T>& source, shared::Ptr<T>& target) {
        target = shared::duplicateAs<T>(static_cast<const Shared*>(source.get()));
    }
    static void assignDefault(const shared::Ptr<T>& value, shared::Ptr<T>& target) { copy(value, target); }
};

template <class T, class S = SerializeTrait, class C = CopyTrait>
struct AttrBase {
    using Type = T;
    using Serialize = S;
    using Copy = C;
};

template <class E>
struct AttrEnumBase {
    static_assert(std::is_enum_v<E>);
    using Type = E;
    using Serialize = EnumSerializeTrait;
    using Copy = CopyTrait;
};

// The table of one owner class: its wrappers in registration order and the owner's current version.
class ManagerBase {
public:
    ManagerBase() = default;
    ManagerBase(const ManagerBase&) = delete;
    ManagerBase& operator=(const ManagerBase&) = delete;
    virtual ~ManagerBase() = default;

    // Records the owner's current version; false when the table was initialised before.
    bool init(unsigned version) {
        if (initialised_) return false;
        initialised_ = true;
        version_ = version;
        return true;
    }
    unsigned getVersion() const { return version_; }
    void setBaseManager(ManagerBase* base) { base_ = base; }
    ManagerBase* getBaseManager() const { return base_; }

    // Interned range sets: the versions from `from` on, or a given set.
    RangesRef findRangesRef(unsigned from) {
        Ranges r;
        r.add(static_cast<int>(std::min<unsigned>(from, INT_MAX)), INT_MAX);
        return findRangesRef(r);
    }
    RangesRef findRangesRef(const Ranges& ranges) {
        for (const Ranges& r : ranges_)
            if (r == ranges) return &r;
        return &ranges_.emplace_back(ranges);
    }

    void append(std::unique_ptr<AttrWrapperBase> wrapper) { wrappers_.push_back(std::move(wrapper)); }
    const std::vector<std::unique_ptr<AttrWrapperBase>>& getAttributes() const { return wrappers_; }
    const AttrWrapperBase* findAttribute(const CString& name) const {
        for (const auto& w : wrappers_)
            if (w->getName() == name) return w.get();
        return nullptr;
    }

    void serialize(CArchive& ar, unsigned version, void* owner) const {
        if (base_) base_->serialize(ar, version, owner);
        for (const auto& w : wrappers_) w->serialize(ar, version, owner);
    }
    void reset(void* owner) const {
        if (base_) base_->reset(owner);
        for (const auto& w : wrappers_) w->reset(owner);
    }
    void copy(const void* source, void* target) const {
        if (source == target) return;
        if (base_) base_->copy(source, target);
        for (const auto& w : wrappers_) w->copy(source, target);
    }

    template <class T>
    class AttrValueWrapper;
    template <class A>
    class AttrWrapper;

private:
    std::vector<std::unique_ptr<AttrWrapperBase>> wrappers_;
    std::list<Ranges> ranges_;  // a list keeps the handed-out references stable
    ManagerBase* base_ = nullptr;
    unsigned version_ = 0;
    bool initialised_ = false;
};

// An attribute of value type T with its default, and the typed accessors of T.
template <class T>
class ManagerBase::AttrValueWrapper : public AttrWrapperBase {
public:
    AttrValueWrapper(const CString& name, RangesRef versions) : AttrWrapperBase(name, versions) {}

    const std::type_info& getType() const override { return typeid(T); }
    T& getRef(void* owner) const { return getMemberRef(owner); }
    const T& getConstRef(const void* owner) const { return getConstMemberRef(owner); }
    virtual T& getMemberRef(void* owner) const = 0;
    virtual const T& getConstMemberRef(const void* owner) const = 0;

    double getDouble(const void* owner) const override {
        if constexpr (std::is_same_v<T, double>)
            return getConstRef(owner);
        else if constexpr (std::is_same_v<T, int>)
            return intToDouble(getConstRef(owner));
        else
            return UNDEF_DOUBLE;
    }
    bool setDouble(void* owner, double value) const override {
        if constexpr (std::is_same_v<T, double>) {
            double& member = getRef(owner);
            if (member == value) return false;  // NaN on either side compares unequal: stored
            member = value;
            return true;
        } else if constexpr (std::is_same_v<T, int>) {
            return store(getRef(owner), truncateToInt(value));
        } else {
            return false;
        }
    }
    int getInt(const void* owner) const override {
        if constexpr (std::is_same_v<T, bool>)
            return getConstRef(owner) ? 1 : 0;
        else if constexpr (std::is_same_v<T, double>)
            return truncateToInt(getConstRef(owner));
        else if constexpr (std::is_same_v<T, int>)
            return getConstRef(owner);
        else
            return UNDEF_INT;
    }
    bool setInt(void* owner, int value) const override {
        if constexpr (std::is_same_v<T, bool>)
            return store(getRef(owner), value != 0);
        else if constexpr (std::is_same_v<T, double>)
            return setDouble(owner, intToDouble(value));
        else if constexpr (std::is_same_v<T, int>)
            return store(getRef(owner), value);
        else
            return false;
    }

    T default_{};

private:
    template <class V>
    static bool store(V& member, V value) {
        if (member == value) return false;
        member = value;
        return true;
    }
};

// An attribute with its archive form and copy (the traits of A).
template <class A>
class ManagerBase::AttrWrapper : public ManagerBase::AttrValueWrapper<typename A::Type> {
    using T = typename A::Type;
    using Base = ManagerBase::AttrValueWrapper<T>;

public:
    using Base::Base;
    void serialize(CArchive& ar, unsigned version, void* owner) const override {
        if (!this->isSerializedInVersion(version)) return;
        A::Serialize::serialize(ar, this->getRef(owner));
    }
    void reset(void* owner) const override { A::Copy::assignDefault(this->default_, this->getRef(owner)); }
    void copy(const void* source, void* target) const override {
        const T& from = this->getConstRef(source);
        T& to = this->getRef(target);
        if (&from != &to) A::Copy::copy(from, to);
    }
};

// The table of class Owner. The owner's `AttrManager` derives from it; `add` registers one member.
template <class Owner>
class Manager : public ManagerBase {
public:
    // The owner object behind an attribute container, or null when it is not an Owner.
    virtual Owner* castOwner(const IAttributeContainer* container) const {
        return const_cast<Owner*>(dynamic_cast<const Owner*>(container));
    }

    template <class A>
    class OwnerAttrWrapper : public ManagerBase::AttrWrapper<A> {
        using T = typename A::Type;

    public:
        OwnerAttrWrapper(const CString& name, RangesRef versions, T Owner::*member)
            : ManagerBase::AttrWrapper<A>(name, versions), member_(member) {}
        T& getMemberRef(void* owner) const override { return static_cast<Owner*>(owner)->*member_; }
        const T& getConstMemberRef(const void* owner) const override {
            return static_cast<const Owner*>(owner)->*member_;
        }

    private:
        T Owner::*member_;
    };

    // Registers a member stored from archive version `firstVersion` on, with its default.
    template <class A = void, class T>
    void add(const char* name, T Owner::*member, unsigned firstVersion, std::type_identity_t<T> defaultValue) {
        using Attr = std::conditional_t<std::is_void_v<A>,
                                        std::conditional_t<std::is_enum_v<T>, AttrEnumBase<T>, AttrBase<T>>, A>;
        auto wrapper = std::make_unique<OwnerAttrWrapper<Attr>>(CString(name), findRangesRef(firstVersion), member);
        wrapper->setValues(findRangesRef(Ranges()));
        wrapper->default_ = std::move(defaultValue);
        append(std::move(wrapper));
    }

    // The registration procedure of an owner: creates the table in `holder` when there is none, then, when
    // `init(version)` accepts, fills it through `fill`. True only for the call that registered; every other
    // call (also one racing on another thread) waits for it and returns false.
    template <class M, class Fill>
    static bool initOnce(M*& holder, std::once_flag& once, unsigned version, Fill&& fill) {
        bool registered = false;
        std::call_once(once, [&] {
            if (!holder) {
                holder = new M;
                holder->setBaseManager(nullptr);
            }
            if (holder->init(version)) {
                fill(*holder);
                registered = true;
            }
        });
        return registered;
    }
};

}  // namespace attr
