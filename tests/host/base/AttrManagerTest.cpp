/*
 * Tests the attribute manager, which drives resetting, copying, archiving and typed access of a
 * class's members from one table of registered attributes. Owner registers twelve attributes once
 * per process through initOnce, guarded by a static once_flag, and each has a name, a member
 * pointer, the first owner version that stores it and a default. Its constructors register first
 * and only then reset or copy, and Serialize writes the owner version, the Style part, then every
 * attribute in registration order. The helpers le32 and raw build expected bytes, so the tests can
 * pin the stored layout against a golden record and check version skipping, null and wrong-class
 * objects, oversized counts, copying and the typed setters.
 */
#include "host/base/AttrManager.h"
#include "host/base/Style.h"
#include "host/util/NewerVersionException.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

namespace {

// A small settings object held by the owner through a shared pointer.
class Inner : public Style {
    // A plain storable with one value, used as the object-valued attribute's class.
    DECLARE_SERIAL(Inner)
    CELLORIA_IDENTITY(Inner, Style)
public:
    Inner() = default;
    // duplicate relies on this copy to carry value_, and the copy test expects a separate object
    // with an equal value.
    Inner(const Inner& other) : Style(other), value_(other.value_) {}
    Shared* duplicate() const override { return new Inner(*this); }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value_;
        else
            ar >> value_;
    }
    int32_t value_ = 0;

protected:
    // Protected, so no code outside the class can delete an instance directly.
    ~Inner() override = default;
};
IMPLEMENT_SERIAL(Inner, Style, 1)
CELLORIA_IDENTITY_ID(Inner, "Inner")

// A storable of another class, for the "wrong class loads null" case.
class Other : public Style {
    DECLARE_SERIAL(Other)
    CELLORIA_IDENTITY(Other, Style)
public:
    void Serialize(CArchive&) override {}
    static int alive;
    Other() { ++alive; }
    Other(const Other& o) : Style(o) { ++alive; }

protected:
    ~Other() override { --alive; }
};
int Other::alive = 0;
IMPLEMENT_SERIAL(Other, Style, 1)
CELLORIA_IDENTITY_ID(Other, "Other")

enum class Colour : unsigned { red = 0, green = 7 };

// The test owner: one attribute of each value type, and one stored from version 1 on.
class Owner : public Style {
    CELLORIA_IDENTITY(Owner, Style)
public:
    class AttrManager : public attr::Manager<Owner> {};
    static constexpr unsigned currentVersion = 1;

    // Returns true only for the call that performs the registration; every later call, from any
    // thread, returns false.
    static bool initAttrManager() {
        return attr::Manager<Owner>::initOnce(manager_, once_, currentVersion, [](AttrManager& m) {
            // Each add takes name, member, first owner version that stores it, and default; this
            // order is the order of the stored record.
            m.add("flag", &Owner::flag_, 0, true);
            m.add("count", &Owner::count_, 0, 5);
            m.add("ratio", &Owner::ratio_, 0, 0.5f);
            m.add("length", &Owner::length_, 0, 2.5);
            m.add("colour", &Owner::colour_, 0, Colour::green);
            m.add("label", &Owner::label_, 0, CString("abc"));
            m.add("cell", &Owner::cell_, 0, Index3(1, 2, 3));
            m.add("box", &Owner::box_, 0, Window3(Vertex3(0, 0, 0), Vertex3(1, 1, 1)));
            m.add("cells", &Owner::cells_, 0, BaseVector<Index3>());
            // The tag vector uses an explicit buffer trait for its stored form; the pointer
            // attribute needs both a serialize and a copy trait so copies get their own object.
            m.add<attr::AttrBase<BaseVector<KidTag>, attr::VectorBufferSerializeTrait<KidTag>>>(
                "tags", &Owner::tags_, 0, BaseVector<KidTag>());
            m.add<attr::AttrBase<shared::Ptr<Inner>, attr::PtrSerializeTrait<Inner>, attr::PtrCopyTrait<Inner>>>(
                "inner", &Owner::inner_, 0, shared::Ptr<Inner>(new Inner));
            // Stored only from version 1 on, so a version 0 record has no bytes for it.
            m.add("late", &Owner::late_, 1, -1);
        });
    }
    // Registers on first use, so the pointer returned is never the initial null.
    static AttrManager* getAttrManagerStatic() {
        initAttrManager();
        return manager_;
    }
    attr::ManagerBase* getAttrManager() const override { return getAttrManagerStatic(); }

    // Registration must come before reset, since reset goes through manager_.
    Owner() {
        initAttrManager();
        localReset();
    }
    Owner(const Owner& other) : Style(other) {
        initAttrManager();
        copyFrom(other);
    }
    void localReset() { manager_->reset(this); }
    // The Style part resets first, then every attribute returns to its default.
    void reset() override {
        Style::reset();
        localReset();
    }
    void copyFrom(const Owner& other) { manager_->copy(&other, this); }
    void Serialize(CArchive& ar) override {
        // On store this writes currentVersion; on load it returns the stored version, and a newer
        // one throws, as the version test shows.
        const int version = Storable::serializeVersion(ar, currentVersion);
        Style::Serialize(ar);
        // The stored version is passed on so attributes whose first version is later are neither
        // written nor read.
        manager_->serialize(ar, static_cast<unsigned>(version), this);
    }

    // These initial values never survive construction, because reset overwrites them with the
    // registered defaults.
    bool flag_ = false;
    int count_ = 0;
    float ratio_ = 0;
    double length_ = 0;
    Colour colour_ = Colour::red;
    CString label_;
    Index3 cell_;
    Window3 box_;
    BaseVector<Index3> cells_;
    BaseVector<KidTag> tags_;
    shared::Ptr<Inner> inner_;
    int late_ = 0;

    static AttrManager* manager_;
    static std::once_flag once_;
};
Owner::AttrManager* Owner::manager_ = nullptr;
std::once_flag Owner::once_;
CELLORIA_IDENTITY_ID(Owner, "Owner")

Bytes le32(uint32_t v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
template <class T>
Bytes raw(T v) {
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

// Looks up a registered attribute by name and flags a missing one as a test failure.
const attr::AttrWrapperBase& attribute(const char* name) {
    const attr::AttrWrapperBase* w = Owner::getAttrManagerStatic()->findAttribute(name);
    EXPECT_NE(w, nullptr) << name;
    return *w;
}

// Must run first in this executable (registration happens once per process): the thread test.
TEST(AttrManager, RegistersOnceAcrossThreads) {
    std::atomic<int> registered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            if (Owner::initAttrManager()) ++registered;
        });
    for (auto& t : threads) t.join();
    EXPECT_LE(registered.load(), 1);
    EXPECT_FALSE(Owner::initAttrManager());
    EXPECT_EQ(Owner::getAttrManagerStatic()->getAttributes().size(), 12u);
    EXPECT_EQ(Owner::getAttrManagerStatic()->getVersion(), 1u);
}

TEST(AttrManager, DefaultsAndNoSecondRegistration) {
    shared::Ptr<Owner> a(new Owner);
    shared::Ptr<Owner> b(new Owner);
    EXPECT_FALSE(Owner::initAttrManager());
    EXPECT_EQ(Owner::getAttrManagerStatic()->getAttributes().size(), 12u);
    EXPECT_TRUE(a->flag_);
    EXPECT_EQ(a->count_, 5);
    EXPECT_EQ(a->colour_, Colour::green);
    EXPECT_EQ(a->label_, CString("abc"));
    EXPECT_EQ(a->cell_, Index3(1, 2, 3));
    EXPECT_EQ(a->late_, -1);
    ASSERT_TRUE(a->inner_);
    // Every reset object has its own default object: editing one leaves the others alone.
    EXPECT_NE(a->inner_.get(), b->inner_.get());
    a->inner_->value_ = 9;
    EXPECT_EQ(b->inner_->value_, 0);
}

// Each part stays in registration order; vectors are a 4-byte count followed by their elements.
Bytes goldenRecord() {
    return concat({le32(1),                                                                   // owner version
                   le32(0),                                                                   // style part
                   {1},                                                                       // flag
                   le32(7),                                                                   // count
                   raw(1.5f),                                                                 // ratio
                   raw(-0.25),                                                                // length
                   le32(7),                                                                   // colour
                   {2, 'x', 'y'},                                                             // label
                   le32(4),       le32(5),  le32(6),                                          // cell
                   raw(1.0),      raw(2.0), raw(3.0), raw(4.0), raw(5.0), raw(6.0),           // box
                   le32(2),       le32(1),  le32(2),  le32(3),  le32(4),  le32(5),  le32(6),  // cells
                   le32(2),       le32(10), le32(11),                                         // tags
                   {0, 0},                                                                    // null inner
                   le32(8)});                                                                 // late
}

TEST(AttrManager, RecordIsTheAttributesInRegistrationOrder) {
    shared::Ptr<Owner> o(new Owner);
    // Each field differs from its default except flag and colour, which are stored as the defaults
    // true and green.
    o->count_ = 7;
    o->ratio_ = 1.5f;
    o->length_ = -0.25;
    o->label_ = "xy";
    o->cell_ = Index3(4, 5, 6);
    o->box_ = Window3(Vertex3(1, 2, 3), Vertex3(4, 5, 6));
    o->cells_ = {Index3(1, 2, 3), Index3(4, 5, 6)};
    o->tags_ = {KidTag(10), KidTag(11)};
    o->inner_ = nullptr;
    o->late_ = 8;
    const Bytes bytes = storeToBytes([&](CArchive& ar) { o->Serialize(ar); });
    EXPECT_EQ(bytes, goldenRecord());

    shared::Ptr<Owner> loaded(new Owner);
    loadFromBytes(bytes, [&](CArchive& ar) { loaded->Serialize(ar); });
    EXPECT_EQ(loaded->count_, 7);
    EXPECT_EQ(loaded->ratio_, 1.5f);
    EXPECT_EQ(loaded->length_, -0.25);
    EXPECT_EQ(loaded->label_, CString("xy"));
    EXPECT_EQ(loaded->cells_, o->cells_);
    EXPECT_EQ(loaded->tags_, o->tags_);
    EXPECT_FALSE(loaded->inner_);
    EXPECT_EQ(loaded->late_, 8);
}

// A live Inner with 42 must come back as its own object with 42.
TEST(AttrManager, ObjectAttributeRoundTripsAndWrongClassLoadsNull) {
    shared::Ptr<Owner> o(new Owner);
    o->inner_->value_ = 42;
    shared::Ptr<Owner> loaded(new Owner);
    loadFromBytes(storeToBytes([&](CArchive& ar) { o->Serialize(ar); }), [&](CArchive& ar) { loaded->Serialize(ar); });
    ASSERT_TRUE(loaded->inner_);
    EXPECT_EQ(loaded->inner_->value_, 42);

    // An Other where the Inner belongs: null, and the Other is freed.
    const attr::AttrWrapperBase& inner = attribute("inner");
    shared::Ptr<Other> other(new Other);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { ar.WriteObject(other.get()); });
    other = nullptr;
    // The stored Other is gone before the load, so the count after the load shows whether the
    // loaded one was deleted.
    ASSERT_EQ(Other::alive, 0);
    // The bytes hold an Other where the attribute expects an Inner, so the attribute loads null.
    loadFromBytes(bytes, [&](CArchive& ar) { inner.serialize(ar, 0, loaded.get()); });
    EXPECT_FALSE(loaded->inner_);
    EXPECT_EQ(Other::alive, 0);
}

TEST(AttrManager, ValueFormsOnLoad) {
    shared::Ptr<Owner> o(new Owner);
    // Any nonzero byte loads as true; the second load, after setting false, shows it is the byte
    // that sets the flag.
    loadFromBytes({2}, [&](CArchive& ar) { attribute("flag").serialize(ar, 1, o.get()); });
    o->flag_ = false;
    loadFromBytes({2}, [&](CArchive& ar) { attribute("flag").serialize(ar, 1, o.get()); });
    EXPECT_TRUE(o->flag_);

    // An empty tag vector is its count alone, and loads empty.
    o->tags_ = {};
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { attribute("tags").serialize(ar, 0, o.get()); }), le32(0));
    o->tags_ = {KidTag(3)};
    loadFromBytes(le32(0), [&](CArchive& ar) { attribute("tags").serialize(ar, 0, o.get()); });
    EXPECT_TRUE(o->tags_.empty());

    // Not stored before its first version: nothing written, nothing read.
    EXPECT_TRUE(storeToBytes([&](CArchive& ar) { attribute("late").serialize(ar, 0, o.get()); }).empty());
    o->late_ = 3;
    loadFromBytes({}, [&](CArchive& ar) { attribute("late").serialize(ar, 0, o.get()); });
    EXPECT_EQ(o->late_, 3);
}

// Each count claims more elements than the one 4-byte value that follows, from 2 up to 0xFFFFFFFF;
// every load must end in an archive error.
TEST(AttrManager, UntrustedCountsThrowBeforeAllocating) {
    shared::Ptr<Owner> o(new Owner);
    for (const char* name : {"cells", "tags"}) {
        for (uint32_t count : {0xFFFFFFFFu, static_cast<uint32_t>(INT32_MAX), 2u}) {
            const Bytes bytes = concat({le32(count), le32(1)});
            EXPECT_NE(archiveCause([&] {
                          loadFromBytes(bytes, [&](CArchive& ar) { attribute(name).serialize(ar, 0, o.get()); });
                      }),
                      -1)
                << name << " " << count;
        }
    }
}

TEST(AttrManager, OlderOwnerVersionSkipsLaterAttributesAndNewerThrows) {
    Bytes v0 = goldenRecord();
    // The first byte is the low byte of the owner version; version 0 also drops the last four
    // bytes, which hold "late".
    v0[0] = 0;
    v0.resize(v0.size() - 4);  // version 0 holds no "late"
    shared::Ptr<Owner> o(new Owner);
    loadFromBytes(v0, [&](CArchive& ar) { o->Serialize(ar); });
    // "late" keeps its default -1, while the earlier attributes load as stored.
    EXPECT_EQ(o->late_, -1);
    EXPECT_EQ(o->count_, 7);

    Bytes v2 = goldenRecord();
    // Version 2 is newer than currentVersion 1; the exception is thrown as a pointer and freed
    // with Delete.
    v2[0] = 2;
    bool newer = false;
    try {
        loadFromBytes(v2, [&](CArchive& ar) { o->Serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        newer = true;
        e->Delete();
    }
    EXPECT_TRUE(newer);
}

TEST(AttrManager, CopyDuplicatesPointersAndNullStaysNull) {
    shared::Ptr<Owner> a(new Owner);
    a->inner_->value_ = 4;
    a->cells_ = {Index3(7, 8, 9)};
    // The copy constructor duplicates the pointed object: a new Inner with the same value.
    shared::Ptr<Owner> b(new Owner(*a));
    ASSERT_TRUE(b->inner_);
    EXPECT_NE(b->inner_.get(), a->inner_.get());
    EXPECT_EQ(b->inner_->value_, 4);
    EXPECT_EQ(b->cells_, a->cells_);

    a->inner_ = nullptr;
    b->copyFrom(*a);
    EXPECT_FALSE(b->inner_);
    b->copyFrom(*b);  // copying onto itself changes nothing
    EXPECT_EQ(b->cells_, a->cells_);
    // Reset gives a fresh default Inner and empties the cells.
    b->reset();
    ASSERT_TRUE(b->inner_);
    EXPECT_TRUE(b->cells_.empty());
}

TEST(AttrManager, TypedAccess) {
    shared::Ptr<Owner> o(new Owner);
    Owner* p = o.get();
    const auto& length = attribute("length");
    // Setters return true only when the value changes: 2.5 is already the default, so false.
    EXPECT_FALSE(length.setDouble(p, 2.5));
    // NaN reports a change every time, including a second NaN in a row.
    EXPECT_TRUE(length.setDouble(p, std::nan("")));
    EXPECT_TRUE(length.setDouble(p, std::nan("")));
    EXPECT_TRUE(length.setDouble(p, -2.7));
    // -2.7 reads as int -2, cut toward zero.
    EXPECT_EQ(length.getInt(p), -2);
    // The undefined int becomes the undefined double and reads back as the undefined int.
    EXPECT_TRUE(length.setInt(p, UNDEF_INT));
    EXPECT_EQ(o->length_, UNDEF_DOUBLE);
    EXPECT_EQ(length.getInt(p), UNDEF_INT);
    o->length_ = 1e10;
    // 1e10 does not fit an int, so the int read gives the undefined value.
    EXPECT_EQ(length.getInt(p), UNDEF_INT);

    const auto& count = attribute("count");
    // 2.9 is cut to 2; setting 2.1 then gives 2 again, so no change is reported.
    EXPECT_TRUE(count.setDouble(p, 2.9));
    EXPECT_EQ(o->count_, 2);
    EXPECT_FALSE(count.setDouble(p, 2.1));
    // NaN, values outside int range and the undefined float all store the undefined int.
    for (double bad : {std::nan(""), 1e10, -1e10, double(UNDEF_FLOAT)}) {
        o->count_ = 0;
        EXPECT_TRUE(count.setDouble(p, bad));
        EXPECT_EQ(o->count_, UNDEF_INT);
    }
    EXPECT_EQ(count.getDouble(p), UNDEF_DOUBLE);

    const auto& flag = attribute("flag");
    o->flag_ = false;
    EXPECT_EQ(flag.getInt(p), 0);
    // Any nonzero int sets the flag, which then reads as 1; setting 1 again is no change.
    EXPECT_TRUE(flag.setInt(p, 5));
    EXPECT_EQ(flag.getInt(p), 1);
    EXPECT_FALSE(flag.setInt(p, 1));

    const auto& colour = attribute("colour");
    // The enum and string attributes take no int or string writes, so both setters return false
    // and leave the values alone.
    EXPECT_FALSE(colour.setInt(p, 0));
    EXPECT_EQ(o->colour_, Colour::green);
    const auto& label = attribute("label");
    EXPECT_EQ(label.getString(p), CString());
    EXPECT_FALSE(label.setString(p, "new"));
    EXPECT_EQ(o->label_, CString("abc"));
    std::set<int> values{1};
    // getValues returns false and also clears the set it is given.
    EXPECT_FALSE(label.getValues(values));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(label.getType(), typeid(CString));
}

}  // namespace
