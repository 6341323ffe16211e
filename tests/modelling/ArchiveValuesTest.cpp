#include "celloria/modelling/ArchiveValues.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/Str.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

// A small registered settings object standing in for the element classes of object vectors: it can
// duplicate itself and has a run-time link that resetRedundant drops.
class BodyStub : public Storable {
    DECLARE_SERIAL(BodyStub)
    CELLORIA_IDENTITY(BodyStub, Storable)
public:
    static inline int live_ = 0;
    BodyStub() { ++live_; }
    BodyStub(const BodyStub& other) : Storable(other), value_(other.value_), link_(other.link_) { ++live_; }
    Shared* duplicate() const override { return new BodyStub(*this); }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value_;
        else
            ar >> value_;
    }
    void resetRedundant() const { link_ = nullptr; }

    int32_t value_ = 0;
    mutable const void* link_ = nullptr;

protected:
    ~BodyStub() override { --live_; }
};
IMPLEMENT_SERIAL(BodyStub, Storable, 1)
CELLORIA_IDENTITY_ID(BodyStub, "BodyStub")

// Another registered class, which a vector of BodyStub does not hold.
class OtherStub : public Storable {
    DECLARE_SERIAL(OtherStub)
    CELLORIA_IDENTITY(OtherStub, Storable)
public:
    static inline int live_ = 0;
    OtherStub() { ++live_; }
    void Serialize(CArchive&) override {}

protected:
    ~OtherStub() override { --live_; }
};
IMPLEMENT_SERIAL(OtherStub, Storable, 1)
CELLORIA_IDENTITY_ID(OtherStub, "OtherStub")

namespace {

using fixtures::ByteWriter;

TEST(VariableForms, FloatRecordAndStringForm) {
    Variable<float> v(1.5f);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { v.serialize(ar, true); });
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F, 0}));
    EXPECT_EQ(v.getString(), str::get(1.5f, str::GOOD_NO_ZEROS));
    v.setExpr("a + 1");
    EXPECT_EQ(v.getString(), CString("a + 1"));
}

TEST(VariableForms, DoubleWithoutHeaderKeepsItsExpression) {
    Variable<double> v(1.0);
    v.setExpr("x");
    loadFromBytes(ByteWriter().f64(2.5).bytes(), [&](CArchive& ar) { v.serialize(ar, false); });
    EXPECT_EQ(v.getStoredValue(), 2.5);
    EXPECT_EQ(v.getExpr(), CString("x"));
}

TEST(VariableForms, FloatToDoubleTakesValueAndExpressionWithAFreshStamp) {
    Variable<float> f(3.5f);
    f.setExpr("x");
    Variables vars;
    vars.set("x", 3.5);
    {
        ScopedActiveVariables active(&vars);
        vars.set("x", 3.5);  // a new stamp, so that the value is evaluated and stamped
        EXPECT_EQ(f.get(), 3.5f);
    }
    ASSERT_NE(f.getStamp(), 0u);
    const Variable<double> d = toDoubleVariable(f);
    EXPECT_EQ(d.getStoredValue(), 3.5);
    EXPECT_EQ(d.getExpr(), CString("x"));
    EXPECT_EQ(d.getStamp(), 0u);
    EXPECT_EQ(toDoubleVariable(Variable<float>()).getStoredValue(), UNDEF_DOUBLE);
}

TEST(VariableVectors, CountThenRecordsAndLoadingResizes) {
    DoubleVariables values{Variable<double>(1.0), Variable<double>(2.0)};
    values[1].setExpr("b");
    const Bytes bytes = storeToBytes([&](CArchive& ar) { serializeVariableVector(ar, values); });
    EXPECT_EQ(bytes, ByteWriter().i32(2).i32(0).f64(1.0).text("").i32(0).f64(2.0).text("b").bytes());
    EXPECT_EQ(bytes.size(), 4u + 2 * 13 + 1);

    DoubleVariables back(5);
    loadFromBytes(bytes, [&](CArchive& ar) { serializeVariableVector(ar, back); });
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].getStoredValue(), 2.0);
    EXPECT_EQ(back[1].getExpr(), CString("b"));

    DoubleVariables three(3, Variable<double>(9.0));
    loadFromBytes(ByteWriter().i32(1).i32(0).f64(4.0).text("").bytes(),
                  [&](CArchive& ar) { serializeVariableVector(ar, three); });
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].getStoredValue(), 4.0);

    FloatVariables floats{Variable<float>(1.5f)};
    const Bytes floatBytes = storeToBytes([&](CArchive& ar) { serializeVariableVector(ar, floats); });
    EXPECT_EQ(floatBytes, ByteWriter().i32(1).i32(0).f32(1.5f).text("").bytes());
    FloatVariables floatsBack;
    loadFromBytes(floatBytes, [&](CArchive& ar) { serializeVariableVector(ar, floatsBack); });
    ASSERT_EQ(floatsBack.size(), 1u);
    EXPECT_EQ(floatsBack[0].getStoredValue(), 1.5f);
}

// Regression: the element count of a workflow-value vector was trusted and the vector resized to it.
TEST(VariableVectors, RegressionUntrustedCountsThrowBeforeResizing) {
    const Bytes oneRecord = ByteWriter().i32(0).f64(4.0).text("").bytes();
    const Bytes cases[] = {
        ByteWriter().i32(-1).bytes(),                   // negative
        ByteWriter().i32(INT32_MAX).bytes(),            // far more than the bytes left
        ByteWriter().i32(2).append(oneRecord).bytes(),  // one record short
        ByteWriter().i32(1).i32(0).f64(4.0).bytes(),    // the record cut short
    };
    for (const Bytes& bytes : cases) {
        DoubleVariables kept(3, Variable<double>(9.0));
        EXPECT_NE(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { serializeVariableVector(ar, kept); }); }),
                  -1);
        ASSERT_EQ(kept.size(), 3u);
        EXPECT_EQ(kept[0].getStoredValue(), 9.0);
    }
}

TEST(ObjectVectors, ForeignObjectsLoadAsNullAndAreFreedWithTheArchive) {
    shared::Ptr<BodyStub> a(new BodyStub);
    a->value_ = 7;
    shared::Ptr<OtherStub> other(new OtherStub);
    PtrVector<Storable> stored;
    stored.push_back(a.get());
    stored.push_back(nullptr);
    stored.push_back(other.get());
    const Bytes bytes = storeToBytes([&](CArchive& ar) { serializePtrVector(ar, stored); });
    stored.clear();
    other = nullptr;
    ASSERT_EQ(OtherStub::live_, 0);

    PtrVector<BodyStub> back;
    loadFromBytes(bytes, [&](CArchive& ar) {
        serializePtrVector(ar, back);
        EXPECT_EQ(OtherStub::live_, 1);  // the archive still holds it
    });
    EXPECT_EQ(OtherStub::live_, 0);
    ASSERT_EQ(back.size(), 3);
    ASSERT_NE(back[0], nullptr);
    EXPECT_EQ(back[0]->value_, 7);
    EXPECT_EQ(back[0]->getRefCount(), 1);
    EXPECT_EQ(back[1], nullptr);
    EXPECT_EQ(back[2], nullptr);
}

TEST(ObjectVectors, AppendDuplicatesCopiesDeeplyInOrder) {
    shared::Ptr<BodyStub> a(new BodyStub);
    a->value_ = 1;
    shared::Ptr<BodyStub> b(new BodyStub);
    b->value_ = 2;
    PtrVector<BodyStub> source;
    source.push_back(a.get());
    source.push_back(nullptr);
    source.push_back(b.get());
    shared::Ptr<BodyStub> kept(new BodyStub);
    PtrVector<BodyStub> target;
    target.push_back(kept.get());

    appendDuplicates(target, source);
    ASSERT_EQ(target.size(), 4);
    EXPECT_EQ(target[0], kept.get());
    EXPECT_EQ(target[2], nullptr);
    for (int n : {1, 3}) {
        ASSERT_NE(target[n], nullptr);
        EXPECT_NE(target[n], source[n - 1]);
        EXPECT_EQ(target[n]->getRefCount(), 1);
    }
    EXPECT_EQ(target[1]->value_, 1);
    EXPECT_EQ(target[3]->value_, 2);
    EXPECT_EQ(a->getRefCount(), 2);  // the source's elements gain no reference

    // Onto itself: each element copied once.
    appendDuplicates(source, source);
    ASSERT_EQ(source.size(), 6);
    EXPECT_EQ(source[5]->value_, 2);
    EXPECT_NE(source[5], source[2]);
}

// SharedCopies::copyOf took a bare pointer and held the object for the scope: an object that nobody held was
// deleted when the scope closed, under the one who passed it. The source now comes held by its caller; a bare
// pointer does not compile.
template <class P>
concept CopyableFrom = requires(P p) {
    SharedCopies::copyOf(p);
};
static_assert(!CopyableFrom<const Shared*>);
static_assert(!CopyableFrom<BodyStub*>);
static_assert(CopyableFrom<shared::Ptr<Shared>>);

TEST(ObjectVectors, RegressionACopyScopeDeletedASourceNobodyHeld) {
    const int live = BodyStub::live_;
    const shared::Ptr<Shared> held(new BodyStub);
    {
        const SharedCopies scope;
        const shared::Ptr<Shared> first = SharedCopies::copyOf(held);
        ASSERT_TRUE(first);
        EXPECT_EQ(SharedCopies::copyOf(held), first);  // met again in the scope: the same copy
        EXPECT_EQ(held->getRefCount(), 2);             // the caller's and the scope's
        EXPECT_EQ(BodyStub::live_, live + 2);
    }
    EXPECT_EQ(held->getRefCount(), 1);
    EXPECT_EQ(BodyStub::live_, live + 1);  // the copy went with the scope, the source stays with its holder
}

TEST(ObjectVectors, ResetRedundantReachesEveryElement) {
    const int linked = 0;
    PtrVector<BodyStub> items;
    for (int n = 0; n < 2; ++n) {
        shared::Ptr<BodyStub> item(new BodyStub);
        item->link_ = &linked;
        items.push_back(item.get());
    }
    items.push_back(nullptr);
    resetRedundant(items);
    EXPECT_EQ(items[0]->link_, nullptr);
    EXPECT_EQ(items[1]->link_, nullptr);
}

}  // namespace
