/*
 * Checks DynamicHugeVector, whose storage grows in pages of P elements. The tests trace how
 * push_back, resize and reserve move size and capacity, and show that new pages read zero while
 * kept contents survive shrinking and regrowing. They also cover what a failed page allocation
 * leaves behind, copying, and the archive record: an int32 count followed by raw values.
 * Allocation failures are forced with sys::AllocationFaultInjector, and archive bytes go through
 * storeToBytes and loadFromBytes.
 */
#include "celloria/properties/DynamicHugeVector.h"

#include "host/util/AllocationGuard.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Elements per page, as the capacity steps in these tests show.
constexpr int P = 131072;

TEST(DynamicHugeVector, PushBackGrowsTheCapacityOnePageAtATime) {
    DynamicHugeVector<int> v;
    EXPECT_EQ(v.capacity(), 0);
    // The first push on an empty vector allocates one whole page, not one element.
    ASSERT_TRUE(v.push_back(0));
    EXPECT_EQ(v.capacity(), P);
    for (int i = 1; i < P; ++i) ASSERT_TRUE(v.push_back(i));
    EXPECT_EQ(v.capacity(), P);
    ASSERT_TRUE(v.push_back(P));  // the 131073rd
    EXPECT_EQ(v.capacity(), 2 * P);
    EXPECT_EQ(v.size(), P + 1);
    for (int i = 0; i <= P; ++i) ASSERT_EQ(v[i], i);
}

TEST(DynamicHugeVector, ResizeReservesThePageBoundaryAboveTheSize) {
    DynamicHugeVector<float> v;
    // resize reserves up to the page boundary strictly above the new size, so resize(P) takes two
    // pages and resize(5) takes one.
    ASSERT_TRUE(v.resize(P));
    EXPECT_EQ(v.capacity(), 2 * P);
    EXPECT_EQ(v.size(), P);
    for (int i = 0; i < v.capacity(); ++i) ASSERT_EQ(v[i], 0.0f);  // new pages are zero

    DynamicHugeVector<float> small;
    ASSERT_TRUE(small.resize(5));
    EXPECT_EQ(small.capacity(), P);
    // A negative size is refused and leaves the size at 5.
    EXPECT_FALSE(small.resize(-1));
    EXPECT_EQ(small.size(), 5);
}

TEST(DynamicHugeVector, ShrinkingThenGrowingWithinTheCapacityKeepsTheContents) {
    DynamicHugeVector<int> v;
    ASSERT_TRUE(v.resize(P + 10));
    for (int i = 0; i < P + 10; ++i) v[i] = i + 1;
    // Shrinking only lowers the size. The pages stay and are not cleared, so growing back within
    // the capacity shows the old values.
    ASSERT_TRUE(v.resize(3));
    ASSERT_TRUE(v.resize(P + 10));
    EXPECT_EQ(v.capacity(), 2 * P);
    for (int i = 0; i < P + 10; ++i) ASSERT_EQ(v[i], i + 1);
}

TEST(DynamicHugeVector, ReserveZeroEmpties) {
    DynamicHugeVector<float> v;
    ASSERT_TRUE(v.resize(10));
    // reserve(0) frees everything, and a later push_back starts a page afresh.
    ASSERT_TRUE(v.reserve(0));
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), 0);
    ASSERT_TRUE(v.push_back(4.0f));
    EXPECT_EQ(v[0], 4.0f);
}

TEST(DynamicHugeVector, ShrinkingReserveCutsTheSizeToTheCapacity) {
    DynamicHugeVector<int> v;
    ASSERT_TRUE(v.resize(P + 10));
    v[99] = 7;
    // A reserve below the size trims the capacity to exactly 100, which is not a page multiple,
    // and cuts the size with it while keeping the first 100 values.
    ASSERT_TRUE(v.reserve(100));
    EXPECT_EQ(v.capacity(), 100);
    EXPECT_EQ(v.size(), 100);
    EXPECT_EQ(v[99], 7);
    ASSERT_TRUE(v.push_back(8));  // grows again from the trimmed page
    EXPECT_EQ(v.capacity(), P);
    EXPECT_EQ(v[99], 7);
    EXPECT_EQ(v[100], 8);
}

TEST(DynamicHugeVector, ReserveExtendsAPartialLastPage) {
    DynamicHugeVector<int> v;
    // On an empty vector, reserve takes exactly the amount asked, leaving a partial page of 100.
    ASSERT_TRUE(v.reserve(100));
    EXPECT_EQ(v.capacity(), 100);
    ASSERT_TRUE(v.resize(100));
    v[99] = 5;
    // Growing past a partial page first extends it to a full page; old values stay and the new
    // slots read zero.
    ASSERT_TRUE(v.reserve(2 * P));
    EXPECT_EQ(v.capacity(), 2 * P);
    EXPECT_EQ(v[99], 5);
    ASSERT_TRUE(v.resize(2 * P - 1));
    EXPECT_EQ(v[100], 0);
    EXPECT_EQ(v[2 * P - 2], 0);
}

TEST(DynamicHugeVector, FailedAllocationKeepsSizeAndCountsOnlyExistingPages) {
    DynamicHugeVector<float> v;
    ASSERT_TRUE(v.resize(7));
    v[6] = 6.0f;
    {
        // resize(3P) reserves 4 pages: the page table, page 0 (exists), pages 1, 2, 3. Page 2 fails.
        sys::AllocationFaultInjector failing(1, 2);
        EXPECT_FALSE(v.resize(3 * P));
    }
    EXPECT_EQ(v.size(), 7);
    // Pages 0 and 1 were in place before the failure, so the capacity counts those two and no
    // more, and the size and data are untouched.
    EXPECT_EQ(v.capacity(), 2 * P);
    EXPECT_EQ(v[6], 6.0f);
    // Retried without injection, the missing pages are added; by the boundary rule, 3P needs four
    // pages.
    ASSERT_TRUE(v.resize(3 * P));
    EXPECT_EQ(v.capacity(), 4 * P);
    EXPECT_EQ(v[6], 6.0f);
    v[3 * P - 1] = 1.0f;

    DynamicHugeVector<int> pushed;
    {
        // Even when the very first page fails, the vector is left empty and still usable.
        sys::AllocationFaultInjector failing(1);
        EXPECT_FALSE(pushed.push_back(1));
    }
    EXPECT_EQ(pushed.size(), 0);
    EXPECT_EQ(pushed.capacity(), 0);
    EXPECT_TRUE(pushed.push_back(1));
}

TEST(DynamicHugeVector, CopyTakesTheOthersElements) {
    DynamicHugeVector<int> source;
    for (int i = 0; i < P + 3; ++i) ASSERT_TRUE(source.push_back(i));
    DynamicHugeVector<int> target;
    ASSERT_TRUE(target.resize(3 * P));
    target[2 * P] = 77;
    // copy overwrites the leading elements and sets the size, but it keeps the target's surplus
    // pages and their contents.
    ASSERT_TRUE(target.copy(source));
    EXPECT_EQ(target.size(), P + 3);
    for (int i = 0; i < P + 3; ++i) ASSERT_EQ(target[i], i);
    ASSERT_TRUE(target.resize(2 * P + 1));
    EXPECT_EQ(target[2 * P], 77);  // further pages untouched

    DynamicHugeVector<int> failing;
    // The injector stays active to the end of the test, and a failed copy into an empty vector
    // leaves it empty.
    sys::AllocationFaultInjector inject(1);
    EXPECT_FALSE(failing.copy(source));
    EXPECT_EQ(failing.size(), 0);
}

TEST(DynamicHugeVectorArchive, CountThenRawValues) {
    DynamicHugeVector<float> empty;
    // An empty vector stores only its count, four zero bytes.
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { empty.serialize(ar); }), Bytes({0, 0, 0, 0}));

    DynamicHugeVector<int> v;
    ASSERT_TRUE(v.push_back(1));
    ASSERT_TRUE(v.push_back(-2));
    // Count 2, then each int little-endian; -2 is FE FF FF FF.
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { v.serialize(ar); }),
              Bytes({2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(DynamicHugeVectorArchive, RoundTripsAcrossPagesAndReadsExactlyTheStoredCount) {
    DynamicHugeVector<float> v;
    const int n = 2 * P + 5;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(v.push_back(i * 0.25f));
    Bytes bytes = storeToBytes([&](CArchive& ar) { v.serialize(ar); });
    // Four bytes of count plus four per value, with no marker at page boundaries.
    EXPECT_EQ(bytes.size(), 4u + 4u * n);
    bytes.push_back(0xAB);  // a byte of the next record

    // Into an empty vector and into one that is larger than the stored count.
    DynamicHugeVector<float> empty, larger;
    ASSERT_TRUE(larger.resize(3 * P));
    for (DynamicHugeVector<float>* back : {&empty, &larger}) {
        loadFromBytes(bytes, [&](CArchive& ar) {
            back->serialize(ar);
            BYTE next = 0;
            // Reading the extra byte checks that the load consumed exactly n values and left the
            // archive at the next record.
            ar >> next;
            EXPECT_EQ(next, 0xAB);
        });
        // The loaded size is the stored count, even for the vector that held 3P elements.
        ASSERT_EQ(back->size(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ((*back)[i], i * 0.25f);
    }
}

TEST(DynamicHugeVectorArchive, BadCountsThrowBeforeAllocating) {
    struct Case {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // Any allocation fails under the injector. Getting an archive cause instead of
    // CMemoryException* therefore shows the count is checked before any page is taken. A negative
    // count gives badIndex; a count beyond the bytes left, or a cut count, gives endOfFile.
    const Case cases[] = {
        {"negative", {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, CArchiveException::badIndex},
        {"more than the bytes left", {0x03, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, CArchiveException::endOfFile},
        {"truncated count", {0x03, 0x00}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicHugeVector<int> v;
        sys::AllocationFaultInjector failing(1);  // an allocation would throw CMemoryException* instead
        EXPECT_EQ(archiveCause([&] { loadFromBytes(c.bytes, [&](CArchive& ar) { v.serialize(ar); }); }), c.cause);
        EXPECT_EQ(v.size(), 0);
    }
}

TEST(DynamicHugeVectorArchive, PagesThatCannotBeAllocatedFailTheLoad) {
    DynamicHugeVector<int> v;
    ASSERT_TRUE(v.push_back(3));
    Bytes bytes = storeToBytes([&](CArchive& ar) { v.serialize(ar); });
    DynamicHugeVector<int> back;
    // A valid record whose page cannot be allocated throws CMemoryException*, which the catcher
    // must Delete; the vector stays empty.
    sys::AllocationFaultInjector failing(1);
    bool thrown = false;
    try {
        loadFromBytes(bytes, [&](CArchive& ar) { back.serialize(ar); });
    } catch (CMemoryException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(back.size(), 0);
}

}  // namespace
