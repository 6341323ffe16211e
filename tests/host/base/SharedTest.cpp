/*
 * Checks the reference counting of shared::Ptr and PtrVector, the identity checks that
 * CELLORIA_IDENTITY gives Storable classes, and that a PtrVector growth under an injected
 * allocation failure throws the host's memory exception. Counted tracks its live instances in a
 * static counter, so a test can see the moment the last handle frees an object. Other is a second
 * Storable class, used for the cases where identity checks and duplicates must reject a foreign
 * class.
 */
#include "host/base/PtrVector.h"
#include "host/base/SharedPtr.h"
#include "host/base/Storable.h"
#include "host/util/AllocationGuard.h"

#include <gtest/gtest.h>

namespace {

class Counted : public Storable {
    CELLORIA_IDENTITY(Counted, Storable)
public:
    // Constructions minus destructions of Counted, shared by every test in this file; the exact
    // expectations on it only hold if earlier tests have released their objects.
    static int alive;
    Counted() { ++alive; }
    // The copy constructor counts too, so a copy made by duplicate() shows up in alive.
    Counted(const Counted& other) : Storable(other) { ++alive; }
    Shared* duplicate() const override { return new Counted(*this); }

protected:
    // A protected destructor stops outside code from deleting a Counted or keeping one on the
    // stack, so the reference count is the only way it is released.
    ~Counted() override { --alive; }
};
int Counted::alive = 0;
CELLORIA_IDENTITY_ID(Counted, "Counted")

class Other : public Storable {
    CELLORIA_IDENTITY(Other, Storable)
public:
    Shared* duplicate() const override { return new Other(*this); }
};
CELLORIA_IDENTITY_ID(Other, "Other")

TEST(SharedPtr, CountsFollowCopiesAssignmentsAndDestruction) {
    {
        shared::Ptr<Counted> a(new Counted);
        EXPECT_EQ(a->getRefCount(), 1);
        {
            shared::Ptr<Counted> b = a;
            EXPECT_EQ(a->getRefCount(), 2);
        }
        EXPECT_EQ(a->getRefCount(), 1);
        // Assigning the pointer the handle already holds keeps the count at 1 and the object
        // alive, so the assignment must take the new reference before dropping the old one.
        a = a.get();  // self-assignment keeps the object alive
        EXPECT_EQ(a->getRefCount(), 1);
        shared::Ptr<Counted>& alias = a;
        a = alias;
        EXPECT_EQ(a->getRefCount(), 1);
        // Dropping the last reference destroys the object at once, which the alive check right
        // after it shows.
        a = nullptr;
        EXPECT_EQ(Counted::alive, 0);
    }
    EXPECT_EQ(Counted::alive, 0);
    // Only checks that null is accepted by ref and unref without a crash.
    Shared::ref(nullptr);
    Shared::unref(nullptr);
}

TEST(SharedPtr, StaticDuplicateGivesEmptyHandleForAnotherClass) {
    shared::Ptr<Counted> c(new Counted);
    shared::Ptr<Other> o(new Other);
    // duplicateAs gives an empty handle both for an object of another class and for null.
    EXPECT_FALSE(shared::duplicateAs<Counted>(o.get()));
    EXPECT_FALSE(shared::duplicateAs<Counted>(nullptr));
    shared::Ptr<Counted> copy = shared::duplicateAs<Counted>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), c.get());
    EXPECT_EQ(copy->getRefCount(), 1);
    // Two: the original and its copy; the Other object is not counted.
    EXPECT_EQ(Counted::alive, 2);
    // A Storable-level duplicate of a Counted is a Counted.
    EXPECT_TRUE(Storable::duplicate(c.get())->isA(Counted::ID));
}

TEST(Identity, IsAComparesIdentifierPointersAndNamesByText) {
    shared::Ptr<Counted> c(new Counted);
    static const char sameText[] = "Counted";
    EXPECT_TRUE(c->isA(Counted::ID));
    EXPECT_TRUE(c->isA(Storable::ID));
    EXPECT_TRUE(c->isA(Shared::ID));
    // isA takes the identifier pointer itself, so equal text at another address fails, while
    // wrapping the text in ClassName compares it by characters.
    EXPECT_FALSE(c->isA(sameText));  // equal text at another address is not the identifier
    EXPECT_TRUE(c->isA(Identifyable::ClassName(sameText)));
    EXPECT_FALSE(c->isA(Other::ID));
    // getBaseClassId counts from the object's own class upwards, and returns null past Shared.
    EXPECT_STREQ(c->getBaseClassId(0), "Counted");
    EXPECT_STREQ(c->getBaseClassId(1), "Storable");
    EXPECT_STREQ(c->getBaseClassId(2), "Shared");
    EXPECT_EQ(c->getBaseClassId(3), nullptr);
    EXPECT_EQ(Counted::narrow(c.get()), c.get());
    EXPECT_EQ(Other::narrow(c.get()), nullptr);
    EXPECT_TRUE(Counted::isBaseClass(Storable::ID));
}

// Each non-null slot holds one reference: a's own 1 plus two pushes gives 3, the copy adds its 2
// for 5, nulling slot 0 gives 4, resize(1) keeps only the now-null slot 0 and drops the slot-2
// reference for 3, and leaving the scope drops the copy's two for 1.
TEST(PtrVector, HoldsOneReferencePerElement) {
    shared::Ptr<Counted> a(new Counted);
    {
        PtrVector<Counted> v;
        v.push_back(a.get());
        v.push_back(nullptr);
        v.push_back(a.get());
        EXPECT_EQ(a->getRefCount(), 3);
        PtrVector<Counted> copy = v;
        EXPECT_EQ(a->getRefCount(), 5);
        v.setAt(0, nullptr);
        EXPECT_EQ(a->getRefCount(), 4);
        v.resize(1);
        EXPECT_EQ(a->getRefCount(), 3);
    }
    EXPECT_EQ(a->getRefCount(), 1);
}

// Growing the vector is an allocation site of the stand-ins: a failure is the host's memory exception,
// and neither the vector nor the reference counts change.
// Regression: a failed growth escaped as std::bad_alloc instead of the host's exception; mended in fa1357d.
TEST(PtrVector, FailedGrowthThrowsMemoryExceptionAndKeepsTheCounts) {
    shared::Ptr<Counted> a(new Counted);
    PtrVector<Counted> v;
    v.push_back(a.get());
    // Arms the fault injector for one growth and reports whether it ended in a thrown
    // CMemoryException pointer, which must be freed with Delete.
    const auto failsWithMemoryException = [](auto grow) {
        sys::AllocationFaultInjector inject(1);
        try {
            grow();
        } catch (CMemoryException* e) {
            e->Delete();
            return true;
        }
        return false;
    };
    EXPECT_TRUE(failsWithMemoryException([&] { v.push_back(a.get()); }));
    EXPECT_TRUE(failsWithMemoryException([&] { v.resize(100); }));
    EXPECT_TRUE(failsWithMemoryException([&] { PtrVector<Counted> copy(v); }));
    // After all three failures the vector still has its one element, and a's count of 2 is its own
    // handle plus that element.
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(a->getRefCount(), 2);
}

}  // namespace
