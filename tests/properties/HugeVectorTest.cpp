/*
 * Unit tests for HugeVector, a vector stored in fixed pages of 512 KiB each. Typed tests run
 * page-size and undefined-pattern checks over six element types, using the Layout table as the
 * expected values. Other tests cover lazy resizes that leave pages unallocated until
 * ensureBuffers, save-memory reads and writes and lazyCopy that free source pages behind them, and
 * operations through HugeVectorInterface that do nothing when element types differ. The archive
 * tests check serialization with and without the count, and fault injection checks that failed
 * allocations empty the vector and throw CMemoryException.
 */
#include "celloria/properties/HugeVector.h"

#include "host/math/Undef.h"
#include "host/util/AllocationGuard.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Copies the raw bytes into a zeroed 64-bit integer so patterns such as NaN compare exactly. For
// types narrower than eight bytes, the bytes not written stay zero, which matches the undefBits
// constants.
template <class T>
uint64_t bitsOf(T value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

// Expected layout per element type: elements per page and the bit pattern of the undefined element.
template <class T>
struct Layout;
// In every specialization, perPage times the element size is 512 * 1024. For example, 524288 * 1
// for bytes and 65536 * 8 for doubles.
template <>
struct Layout<unsigned char> {
    static constexpr int perPage = 524288;
    static constexpr uint64_t undefBits = 0xFF;
};
template <>
struct Layout<unsigned short> {
    static constexpr int perPage = 262144;
    static constexpr uint64_t undefBits = 0xFFFF;
};
template <>
struct Layout<unsigned int> {
    static constexpr int perPage = 131072;
    static constexpr uint64_t undefBits = UNDEF_INT;
};
template <>
struct Layout<int> {
    static constexpr int perPage = 131072;
    static constexpr uint64_t undefBits = UNDEF_INT;
};
template <>
struct Layout<float> {
    static constexpr int perPage = 131072;
    static constexpr uint64_t undefBits = 0x7F7FFFFF;
};
template <>
struct Layout<double> {
    static constexpr int perPage = 65536;
    static constexpr uint64_t undefBits = 0x47EFFFFFE0000000ull;
};

template <class T>
class HugeVectorTyped : public ::testing::Test {};
using ElementTypes = ::testing::Types<unsigned char, unsigned short, unsigned int, int, float, double>;
// Each TYPED_TEST below is instantiated once for every type in ElementTypes.
TYPED_TEST_SUITE(HugeVectorTyped, ElementTypes);

// Exactly P elements fit in one page, and one more element opens a second page that holds just
// that element.
TYPED_TEST(HugeVectorTyped, PagesHoldHalfAMegabyteAndTheLastHoldsTheRemainder) {
    using T = TypeParam;
    constexpr int P = Layout<T>::perPage;
    EXPECT_EQ(HugeVector<T>::pageSize, P);
    EXPECT_EQ(P * int(sizeof(T)), 512 * 1024);

    HugeVector<T> v;
    ASSERT_TRUE(v.resize(P, false));
    EXPECT_EQ(v.getNumPages(), 1);
    EXPECT_EQ(v.getPageSizeAt(0), P);
    ASSERT_TRUE(v.resize(P + 1, false));
    EXPECT_EQ(v.getNumPages(), 2);
    EXPECT_EQ(v.getPageSizeAt(0), P);
    EXPECT_EQ(v.getPageSizeAt(1), 1);

    // The element past the first page lands at slot 0 of the second.
    v.setUndef();
    // Only the written element becomes defined; P - 1 keeps the undefined pattern, so index P maps
    // to a separate slot.
    v[P] = T(7);
    EXPECT_TRUE(v.isDefAt(P));
    EXPECT_FALSE(v.isDefAt(P - 1));
}

// Storing zero makes an element defined, so zero is never the undefined marker for any of these
// types.
TYPED_TEST(HugeVectorTyped, SetUndefWritesTheTypesUndefinedPattern) {
    using T = TypeParam;
    HugeVector<T> v;
    ASSERT_TRUE(v.resize(3, false));
    v.setUndef();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bitsOf(v[i]), Layout<T>::undefBits);
        EXPECT_FALSE(v.isDefAt(i));
    }
    v[1] = T(0);
    EXPECT_TRUE(v.isDefAt(1));
}

// For unsigned char and unsigned short the all-ones pattern is the undefined one, but an unsigned
// int with all bits set still counts as defined.
TEST(HugeVector, UnsignedIntWithAllBitsSetIsDefined) {
    HugeVector<unsigned int> v;
    ASSERT_TRUE(v.resize(1, false));
    v[0] = 0xFFFFFFFFu;
    EXPECT_TRUE(v.isDefAt(0));
}

// Both FLT_MAX and NaN read as undefined, while -FLT_MAX is an ordinary defined value.
TEST(HugeVector, FloatDefinednessFollowsTheUndefinedRule) {
    HugeVector<float> v;
    ASSERT_TRUE(v.resize(3, false));
    v[0] = FLT_MAX;
    v[1] = std::numeric_limits<float>::quiet_NaN();
    v[2] = -FLT_MAX;
    EXPECT_FALSE(v.isDefAt(0));
    EXPECT_FALSE(v.isDefAt(1));
    EXPECT_TRUE(v.isDefAt(2));
}

// resize(0) succeeds and empties the vector. A negative size returns false but also leaves the
// vector empty, not at its earlier size of 10.
TEST(HugeVector, ResizeToZeroOrBelowLeavesItEmpty) {
    HugeVector<float> v;
    ASSERT_TRUE(v.resize(10, false));
    EXPECT_TRUE(v.resize(0, false));
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.getNumPages(), 0);
    ASSERT_TRUE(v.resize(10, false));
    EXPECT_FALSE(v.resize(-1, false));
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.getNumPages(), 0);
}

// 2 * 131072 + 3 floats need three pages. assign skips pages that do not exist, and ensureBuffers
// then creates them filled with the undefined value, so the 1.0 is never seen.
TEST(HugeVector, LazyResizeLeavesPagesToEnsureBuffers) {
    HugeVector<float> v;
    ASSERT_TRUE(v.resize(2 * 131072 + 3, true));
    EXPECT_EQ(v.getNumPages(), 3);
    for (int p = 0; p < 3; ++p) EXPECT_FALSE(v.isPageAllocated(p));
    v.assign(1.0f);  // missing pages stay missing
    EXPECT_FALSE(v.isPageAllocated(0));
    v.ensureBuffers(true);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(v.isPageAllocated(p));
    EXPECT_EQ(v[0], FLT_MAX);
    EXPECT_EQ(v[2 * 131072 + 2], FLT_MAX);
}

// A fixture of three float pages: 0..262147, element i holding i.
class HugeVectorPages : public ::testing::Test {
protected:
    // P is the float page size, and n = 2P + 4 gives two full pages plus four elements on a third.
    static constexpr int P = 131072;
    static constexpr int n = 2 * P + 4;
    // Every index up to 262147 is below 2^24, so float(i) is exact and reads can be compared with
    // ==.
    void SetUp() override {
        ASSERT_TRUE(v.resize(n, false));
        for (int i = 0; i < n; ++i) v[i] = float(i);
    }
    HugeVector<float> v;
};

// Reading through P + 9 frees page 0 once its last element has been read. Page 1 stays until its
// own last element is read, and size() is unchanged throughout.
TEST_F(HugeVectorPages, SaveMemorySweepFreesEachPageAfterItsLastElement) {
    for (int i = 0; i < P + 10; ++i) ASSERT_EQ(v.getAtSaveMemory(i), float(i));
    EXPECT_FALSE(v.isPageAllocated(0));
    EXPECT_TRUE(v.isPageAllocated(1));  // stopped mid-page
    for (int i = P + 10; i < n; ++i) ASSERT_EQ(v.getAtSaveMemory(i), float(i));
    for (int p = 0; p < 3; ++p) EXPECT_FALSE(v.isPageAllocated(p));
    EXPECT_EQ(v.size(), n);
}

// Each source page is freed as it is read, while setAtSaveMemory creates target pages on demand.
// ensureBuffers is called before indexing the target so that no page is left missing.
TEST_F(HugeVectorPages, SaveMemoryPassWidensIntoAnotherBuffer) {
    HugeVector<double> wide;
    ASSERT_TRUE(wide.resize(n, true));
    for (int i = 0; i < n; ++i) wide.setAtSaveMemory(i, v.getAtSaveMemory(i));
    wide.ensureBuffers(true);
    for (int i = 0; i < n; ++i) ASSERT_EQ(wide[i], double(i));
    for (int p = 0; p < v.getNumPages(); ++p) EXPECT_FALSE(v.isPageAllocated(p));
}

// Index 262144 is the first slot of page 1, so only that page is created. Its other slots hold the
// unsigned short undefined pattern 0xFFFF.
TEST(HugeVector, SetAtSaveMemoryCreatesAMissingPageFilledUndefined) {
    HugeVector<unsigned short> v;
    ASSERT_TRUE(v.resize(262144 + 5, true));
    v.setAtSaveMemory(262144, 12);
    EXPECT_FALSE(v.isPageAllocated(0));
    ASSERT_TRUE(v.isPageAllocated(1));
    EXPECT_EQ(v[262144], 12);
    for (int i = 262145; i < 262144 + 5; ++i) EXPECT_EQ(v[i], 0xFFFF);
}

// The nextSourcePage counter follows the page of the source index, and pages before it are freed.
// At i = P + 1 the counter is 1 and page 0 is gone. The page of the last element read stays
// allocated because nothing moves past it.
TEST_F(HugeVectorPages, LazyCopyFreesSourcePagesBehindTheCopyPoint) {
    HugeVector<float> target;
    ASSERT_TRUE(target.resize(n, true));
    int nextSourcePage = 0;
    for (int i = 0; i < n; ++i) {
        target.lazyCopy(i, &v, i, nextSourcePage);
        if (i == P + 1) {
            EXPECT_FALSE(v.isPageAllocated(0));
            EXPECT_TRUE(v.isPageAllocated(1));
            EXPECT_EQ(nextSourcePage, 1);
        }
    }
    EXPECT_EQ(nextSourcePage, 2);
    EXPECT_FALSE(v.isPageAllocated(1));
    EXPECT_TRUE(v.isPageAllocated(2));  // the page of the last element read
    for (int i = 0; i < n; ++i) ASSERT_EQ(target[i], float(i));
}

// With mismatched element types, copy, lazyCopy and swap leave both vectors as they were. narrow
// returns a pointer only for the exact element type, so int and unsigned int differ.
TEST(HugeVector, OperationsAcrossElementTypesDoNothing) {
    HugeVector<float> floats;
    HugeVector<int> ints;
    ASSERT_TRUE(floats.resize(4, false));
    ASSERT_TRUE(ints.resize(2, false));
    floats.assign(1.5f);
    ints.assign(9);

    floats.copy(0, &ints, 0);
    EXPECT_EQ(floats[0], 1.5f);

    HugeVector<float> lazyTarget;
    ASSERT_TRUE(lazyTarget.resize(4, true));
    int next = 0;
    lazyTarget.lazyCopy(0, &ints, 0, next);
    EXPECT_FALSE(lazyTarget.isPageAllocated(0));
    EXPECT_EQ(next, 0);

    HugeVectorInterface* asInterface = &ints;
    floats.swap(asInterface);
    EXPECT_EQ(floats.size(), 4);
    EXPECT_EQ(ints.size(), 2);

    EXPECT_EQ(HugeVector<float>::narrow(asInterface), nullptr);
    EXPECT_EQ(HugeVector<int>::narrow(asInterface), &ints);
    EXPECT_EQ(HugeVector<unsigned int>::narrow(asInterface), nullptr);

    // create returns a new empty vector of the same element type, and unique_ptr takes ownership
    // of it.
    std::unique_ptr<HugeVectorInterface> made(floats.create());
    EXPECT_NE(HugeVector<float>::narrow(made.get()), nullptr);
    EXPECT_EQ(made->size(), 0);
}

// copy(0, &b, 4) puts b[4] into a[0], and swap exchanges both sizes and contents.
TEST(HugeVector, SameTypeSwapAndElementCopy) {
    HugeVector<int> a, b;
    ASSERT_TRUE(a.resize(3, false));
    ASSERT_TRUE(b.resize(5, false));
    a.assign(1);
    b.assign(2);
    a.copy(0, &b, 4);
    EXPECT_EQ(a[0], 2);
    a.swap(static_cast<HugeVectorInterface*>(&b));
    EXPECT_EQ(a.size(), 5);
    EXPECT_EQ(b.size(), 3);
    EXPECT_EQ(b[0], 2);
}

// A vector caught between a lazy resize and ensureBuffers: the pages that do not exist store, copy and
// read as undefined elements instead of being dereferenced.
TEST(HugeVector, MissingPagesStoreCopyAndReadAsUndefined) {
    // P + 2 floats span two pages. setAtSaveMemory creates only page 1, leaving page 0 missing.
    constexpr int P = 131072;
    HugeVector<float> v;
    ASSERT_TRUE(v.resize(P + 2, true));
    v.setAtSaveMemory(P, 5.0f);  // page 1 exists, page 0 does not
    ASSERT_FALSE(v.isPageAllocated(0));

    // A missing page is written as undefined values, so the archive still holds the 4-byte count
    // plus 4 bytes for each of the P + 2 elements.
    const Bytes bytes = storeToBytes([&](CArchive& ar) { v.serialize(ar, true); });
    ASSERT_EQ(bytes.size(), 4u + 4u * (P + 2));
    HugeVector<float> back;
    loadFromBytes(bytes, [&](CArchive& ar) { back.serialize(ar, true); });
    EXPECT_EQ(back[0], FLT_MAX);
    EXPECT_EQ(back[P - 1], FLT_MAX);
    EXPECT_EQ(back[P], 5.0f);

    // The copy constructor also turns the missing page into undefined elements.
    HugeVector<float> copy(v);
    EXPECT_EQ(copy[0], FLT_MAX);
    EXPECT_EQ(copy[P], 5.0f);

    // A read from a missing page returns the undefined value. After page 1 is freed, the 5.0
    // stored at P reads back as undefined as well.
    EXPECT_EQ(v.getAtSaveMemory(0), FLT_MAX);
    EXPECT_EQ(v.getAtSaveMemory(P + 1), FLT_MAX);  // the last element frees page 1
    EXPECT_FALSE(v.isPageAllocated(1));
    EXPECT_EQ(v.getAtSaveMemory(P), FLT_MAX);  // read again after its page is gone
}

// The copy owns separate pages, and assigning a vector to itself keeps every element.
TEST_F(HugeVectorPages, CopyIsDeep) {
    HugeVector<float> copy(v);
    v[5] = -1.0f;
    EXPECT_EQ(copy.size(), n);
    EXPECT_EQ(copy[5], 5.0f);
    EXPECT_EQ(copy[n - 1], float(n - 1));
    const HugeVector<float>& same = copy;
    copy = same;
    EXPECT_EQ(copy[n - 1], float(n - 1));
}

// The first four bytes hold the element count, followed by three 4-byte floats. Without the count,
// only the element bytes are written, and a load fills an already sized vector with size()
// elements.
TEST(HugeVectorArchive, FloatsWithAndWithoutTheCount) {
    HugeVector<float> v;
    ASSERT_TRUE(v.resize(3, false));
    v[0] = 1.0f;
    v[1] = -2.5f;
    v[2] = FLT_MAX;

    Bytes withSize = storeToBytes([&](CArchive& ar) { v.serialize(ar, true); });
    const Bytes expected = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
                            0x00, 0x00, 0x20, 0xC0, 0xFF, 0xFF, 0x7F, 0x7F};
    EXPECT_EQ(withSize, expected);
    Bytes withoutSize = storeToBytes([&](CArchive& ar) { v.serialize(ar, false); });
    EXPECT_EQ(withoutSize, Bytes(expected.begin() + 4, expected.end()));

    HugeVector<float> back;
    loadFromBytes(withSize, [&](CArchive& ar) { back.serialize(ar, true); });
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1], -2.5f);
    // FLT_MAX comes back from the archive and is still read as undefined.
    EXPECT_FALSE(back.isDefAt(2));

    HugeVector<float> sized;
    ASSERT_TRUE(sized.resize(3, true));
    loadFromBytes(withoutSize, [&](CArchive& ar) { sized.serialize(ar, false); });
    EXPECT_EQ(sized[0], 1.0f);
    EXPECT_EQ(sized[2], FLT_MAX);
}

// 2 * 65536 + 17 doubles span three pages, and the archive holds 4 + 8n bytes.
TEST(HugeVectorArchive, ManyPagesRoundTrip) {
    HugeVector<double> v;
    const int n = 2 * 65536 + 17;
    ASSERT_TRUE(v.resize(n, false));
    for (int i = 0; i < n; ++i) v[i] = i * 0.5;
    Bytes bytes = storeToBytes([&](CArchive& ar) { v.serialize(ar, true); });
    EXPECT_EQ(bytes.size(), 4u + 8u * n);
    HugeVector<double> back;
    loadFromBytes(bytes, [&](CArchive& ar) { back.serialize(ar, true); });
    ASSERT_EQ(back.size(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(back[i], i * 0.5);
}

// The first allocation is made to fail, so any allocation before the count check would surface as
// CMemoryException. A negative count gives badIndex, and a count needing more bytes than remain
// gives endOfFile. For example, three floats need 12 bytes but only 8 follow.
TEST(HugeVectorArchive, BadCountsThrowBeforeAllocating) {
    struct Case {
        const char* name;
        Bytes bytes;
        int cause;
    };
    const Case cases[] = {
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF}, CArchiveException::badIndex},
        {"more than the bytes left", {0x03, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, CArchiveException::endOfFile},
        {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HugeVector<float> v;
        // An allocation would throw CMemoryException* instead of the archive exception.
        sys::AllocationFaultInjector failing(1);
        EXPECT_EQ(archiveCause([&] { loadFromBytes(c.bytes, [&](CArchive& ar) { v.serialize(ar, true); }); }), c.cause);
    }
    // Without the count, a vector sized beyond the bytes stored fails the same way.
    HugeVector<float> sized;
    // Four floats need 16 bytes, but only 12 are supplied.
    ASSERT_TRUE(sized.resize(4, true));
    EXPECT_EQ(archiveCause([&] { loadFromBytes(Bytes(12, 0), [&](CArchive& ar) { sized.serialize(ar, false); }); }),
              CArchiveException::endOfFile);
}

// The skip count decides which allocation fails. With 0 the page table fails; with 3 the table and
// pages 0 and 1 succeed, and page 2 of the four fails. Either way the vector ends up empty and can
// be resized again.
TEST(HugeVector, FailedAllocationClearsAndThrowsMemoryException) {
    struct Case {
        const char* name;
        int skip;  // allocations that succeed first: the table, then the pages in order
    };
    for (const Case& c : {Case{"page table", 0}, Case{"third page", 3}}) {
        SCOPED_TRACE(c.name);
        HugeVector<float> v;
        ASSERT_TRUE(v.resize(10, false));
        bool thrown = false;
        {
            sys::AllocationFaultInjector failing(1, c.skip);
            try {
                v.resize(4 * 131072, false);
            } catch (CMemoryException* e) {
                e->Delete();
                thrown = true;
            }
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(v.size(), 0);
        EXPECT_EQ(v.getNumPages(), 0);
        ASSERT_TRUE(v.resize(4 * 131072, false));  // usable again
    }
}

// The page that setAtSaveMemory needs cannot be allocated, so the vector is emptied. The MFC
// exception is deleted and rethrown as an int so that EXPECT_THROW can match it.
TEST(HugeVector, FailedSaveMemoryPageClearsAndThrows) {
    HugeVector<int> v;
    ASSERT_TRUE(v.resize(5, true));
    sys::AllocationFaultInjector failing(1);
    EXPECT_THROW(
        {
            try {
                v.setAtSaveMemory(0, 1);
            } catch (CMemoryException* e) {
                e->Delete();
                throw 1;
            }
        },
        int);
    EXPECT_EQ(v.size(), 0);
}

}  // namespace
