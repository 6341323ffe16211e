/*
 * Checks how PatchesBase stores and loads itself through an MFC CArchive. Some tests round-trip a
 * filled collection through storeToBytes and loadFromBytes. Others write a record by hand, so
 * older and malformed layouts can be loaded: a version number, the base Shape part through the
 * Patches subclass, then patch lists, counts and the attribute table. Each test then reads back
 * the loaded rows, flags, attribute columns and filters.
 */
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/PatchesBase.h"
#include "host/pillargrid/ZoneMappingStyle.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

class Patches : public PatchesBase {
public:
    Patches() = default;
    // Writes only the Shape part of the record, so a hand-built record can follow it with its own
    // lists and table.
    void storeShapePart(CArchive& ar) { Shape::Serialize(ar); }
};

shared::Ptr<Patches> makePatches() { return shared::Ptr<Patches>(new Patches); }

shared::Ptr<FaultPatch> faultPatch(float size) {
    auto p = FaultPatch::create();
    p->setValues(0.5f, 0.25f, 0.2f, size, 0.6f);
    return p;
}

// Loads into a fresh collection, so the result reflects only what went through the bytes.
shared::Ptr<Patches> roundTrip(Patches& c) {
    const Bytes bytes = storeToBytes([&](CArchive& ar) { c.Serialize(ar); });
    auto loaded = makePatches();
    loadFromBytes(bytes, [&](CArchive& ar) { loaded->Serialize(ar); });
    return loaded;
}

TEST(PatchesBaseArchive, RoundTripsEveryField) {
    auto c = makePatches();
    c->addPatch(faultPatch(3.0f).get());
    c->addPatch(faultPatch(4.0f).get());
    c->setHiddenAt(1, true);
    // Column 3 is the set-id column, as getSetIDAttrIndex confirms after loading.
    c->setIntAt(3, 0, 7);
    // New columns are appended after the four built-in ones: text is column 4 and time is column
    // 5, hence six columns after loading.
    const int text = c->addAttribute(str::STRING);
    c->setStringAt(text, 1, "north");
    const int time = c->addAttribute(str::TIME);
    c->setTimeAt(time, 0, TimeSpec(1700000000));
    c->setPropertyFilter(-2, {Window1(1.0, 2.0), Window1(5.0, 6.0)});
    c->setAngleFilter({Window2(Vertex2(0.1, 0.2), Vertex2(0.3, 0.4))});
    c->getPatchPathNameRef() = "faults.txt";
    c->setAttrFilter(-3);

    auto r = roundTrip(*c);
    ASSERT_EQ(r->getSize(), 2);
    // Built-in column -3 reads the patch size, 4.0 for the second patch.
    EXPECT_FLOAT_EQ(static_cast<float>(r->getAt(-3, 1)), 4.0f);
    EXPECT_TRUE(r->isHiddenAt(1));
    EXPECT_EQ(r->getIntAt(3, 0), 7);
    EXPECT_STREQ(r->getStringAt(text, 1), "north");
    EXPECT_EQ(r->getTimeAt(time, 0), TimeSpec(1700000000));
    EXPECT_EQ(r->getNoAttr(), 6);
    ASSERT_NE(r->getFilterRanges(-2), nullptr);
    EXPECT_EQ((*r->getFilterRanges(-2))[1].hi, 6.0);
    ASSERT_EQ(r->getAngleFilter().size(), 1u);
    EXPECT_EQ(r->getAngleFilter()[0].hi.y, 0.4);
    EXPECT_STREQ(r->getPatchPathName(), "faults.txt");
    EXPECT_EQ(r->getAttrFilter(), -3);
    EXPECT_EQ(r->getSetIDAttrIndex(), 3);
}

TEST(PatchesBaseArchive, NoTableStoresZeroByte) {
    auto c = makePatches();
    c->removeAllAttributes();
    const Bytes bytes = storeToBytes([&](CArchive& ar) { c->Serialize(ar); });
    // ... path name (empty: one length byte), table byte 0, attribute filter, set-id column.
    ASSERT_GE(bytes.size(), 9u);
    // Counting back from the end, the set-id column and the attribute filter take four bytes each.
    // After the table byte comes 4 + 4 = 8 bytes, so it is the ninth byte from the end.
    EXPECT_EQ(bytes[bytes.size() - 9], 0);
    auto r = roundTrip(*c);
    EXPECT_EQ(r->getNoAttr(), 4);  // the loading collection keeps its own columns
}

TEST(PatchesBaseArchive, VersionZeroListsAppendFlaggedPatches) {
    auto c = makePatches();
    auto a = faultPatch(1.0f);
    auto b = faultPatch(2.0f);
    auto h = faultPatch(3.0f);
    auto other = ZoneMappingStyle::create();
    const Bytes bytes = storeToBytes([&](CArchive& ar) {
        // Version 0 layout as written here: the main list, a histogram-filtered list, three zero
        // words, the hidden list, then the path name. The main list's rows come in order and
        // hidden patches are appended after them. So h becomes row 3, the total is 4, and every
        // built-in column is sized to those four rows.
        ar << int32_t(0);
        c->storeShapePart(ar);
        ar << int32_t(3);
        ar.WriteObject(a.get());
        ar.WriteObject(other.get());  // not a patch: a null entry
        ar.WriteObject(b.get());
        ar << int32_t(1);
        ar.WriteObject(other.get());  // histogram-filtered list: no row
        ar << int32_t(0) << int32_t(0) << int32_t(0);
        ar << int32_t(1);
        ar.WriteObject(h.get());
        ar << CString("old.txt");
    });
    auto r = makePatches();
    loadFromBytes(bytes, [&](CArchive& ar) { r->Serialize(ar); });
    ASSERT_EQ(r->getSize(), 4);
    EXPECT_EQ(r->getAt(1), nullptr);
    EXPECT_TRUE(r->isHiddenAt(3));
    // The non-patch in the histogram-filtered list neither adds a row nor marks any row filtered.
    EXPECT_EQ(r->getNumHistogramFiltered(), 0);
    EXPECT_EQ(r->getNoAttr(), 4);
    for (int col = 0; col < 4; ++col) EXPECT_EQ(r->getAttributes()->column(col)->size(), 4);
    r->setRebuildFlag();
    r->setChanged();
    r->rebuild();  // drops the null entry and the patches without vertices
    EXPECT_EQ(r->getSize(), 0);
}

// A stored column of the attribute table: type code and row count (values 1 for booleans, the row number else).
struct StoredPatchColumn {
    str::Type type;
    int32_t rows;
};

// A version 2 record of two patches with the given table (no columns: the table byte 1 and a count of 0).
Bytes storeTwoPatchesWithTable(const std::vector<StoredPatchColumn>& columns, int32_t setIdColumn) {
    // Version 2 layout: the Shape part, two patches, two zero words and the path name. Then come
    // the table byte true and the column count. Each column follows as type code, empty name, row
    // count and values, and last come the attribute filter and the set-id index. Row counts are
    // written as given, so a column may disagree with the two patches.
    auto shape = makePatches();
    auto a = faultPatch(1.0f);
    auto b = faultPatch(2.0f);
    return storeToBytes([&](CArchive& ar) {
        ar << int32_t(2);
        shape->storeShapePart(ar);
        ar << int32_t(2);
        ar.WriteObject(a.get());
        ar.WriteObject(b.get());
        ar << int32_t(0) << int32_t(0) << CString("misfit.txt") << true;
        ar << static_cast<int32_t>(columns.size());
        for (const StoredPatchColumn& column : columns) {
            ar << static_cast<int32_t>(column.type) << CString() << column.rows;
            for (int32_t i = 0; i < column.rows; ++i) {
                if (column.type == str::BOOL)
                    ar << true;
                else
                    ar << i;
            }
        }
        ar << int32_t(PatchesBase::NO_ATTRIBUTE) << setIdColumn;
    });
}

// Regression: a stored table that did not fit the collection loaded as it was and changed at every store and
// load. It is mended once: the flag columns, one row per patch, an integer set-id column inside the table.
TEST(PatchesBaseArchive, MisfitTableIsMendedOnceOnLoading) {
    // expected* is what mending leaves. With the four built-in columns and a set id of 9 or -1, an
    // integer column is appended at index 4, giving five columns.
    struct MisfitTableCase {
        const char* name;
        std::vector<StoredPatchColumn> columns;
        int32_t setIdColumn;
        int expectedColumns;
        int expectedSetIdColumn;
    };
    const std::vector<StoredPatchColumn> builtIn = {{str::BOOL, 2}, {str::BOOL, 2}, {str::BOOL, 2}, {str::INT, 2}};
    const MisfitTableCase cases[] = {
        {"no columns", {}, 3, 4, 3},
        {"fewer rows than patches", {{str::BOOL, 1}, {str::BOOL, 0}, {str::BOOL, 1}, {str::INT, 1}}, 3, 4, 3},
        {"more rows than patches", {{str::BOOL, 5}, {str::BOOL, 5}, {str::BOOL, 5}, {str::INT, 5}}, 3, 4, 3},
        {"set id beyond the table", builtIn, 9, 5, 4},
        {"negative set id", builtIn, -1, 5, 4},
        {"one integer column", {{str::INT, 2}}, 0, 3, 0},
    };
    for (const MisfitTableCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = makePatches();
        loadFromBytes(storeTwoPatchesWithTable(c.columns, c.setIdColumn), [&](CArchive& ar) { r->Serialize(ar); });
        ASSERT_EQ(r->getSize(), 2);
        ASSERT_EQ(r->getNoAttr(), c.expectedColumns);
        EXPECT_EQ(r->getSetIDAttrIndex(), c.expectedSetIdColumn);
        EXPECT_EQ(r->getAttrTypeAt(r->getSetIDAttrIndex()), str::INT);
        // Every column ends with exactly two rows, one per patch, whether it was stored shorter or
        // longer.
        for (int col = 0; col < r->getNoAttr(); ++col) EXPECT_EQ(r->getAttributes()->column(col)->size(), 2) << col;
        // Mending on load does not mark the collection changed.
        EXPECT_FALSE(r->isChanged());

        const Bytes once = storeToBytes([&](CArchive& ar) { r->Serialize(ar); });
        auto again = roundTrip(*r);
        const Bytes twice = storeToBytes([&](CArchive& ar) { again->Serialize(ar); });
        // Byte-equal stores before and after a further round trip show that the mended table loads
        // back unaltered.
        EXPECT_EQ(once, twice);
    }
}

// Regression: an object back-reference in a patch list loaded as the same patch in two rows.
TEST(PatchesBaseArchive, BackReferenceInPatchListLoadsAsACopy) {
    auto shape = makePatches();
    auto a = faultPatch(1.0f);
    const Bytes bytes = storeToBytes([&](CArchive& ar) {
        // Same version 0 layout as above, but the histogram-filtered list is empty, giving four
        // zero words. a is written three times, so the archive holds it once and refers back to it
        // twice.
        ar << int32_t(0);
        shape->storeShapePart(ar);
        ar << int32_t(2);
        ar.WriteObject(a.get());
        ar.WriteObject(a.get());  // a back-reference
        ar << int32_t(0) << int32_t(0) << int32_t(0) << int32_t(0);
        ar << int32_t(1);
        ar.WriteObject(a.get());  // the hidden list: a further back-reference
        ar << CString("old.txt");
    });
    auto r = makePatches();
    loadFromBytes(bytes, [&](CArchive& ar) { r->Serialize(ar); });
    ASSERT_EQ(r->getSize(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(r->getAt(i), nullptr) << i;
        // Each row holds its own patch with size 1.0, and no two rows share a pointer.
        EXPECT_FLOAT_EQ(static_cast<float>(r->getAt(-3, i)), 1.0f) << i;
        for (int j = 0; j < i; ++j) EXPECT_NE(r->getAt(i), r->getAt(j)) << i << " " << j;
    }
    EXPECT_TRUE(r->isHiddenAt(2));
    EXPECT_FALSE(r->isHiddenAt(0));
}

TEST(PatchesBaseArchive, BadCountsThrowBeforeAllocating) {
    auto c = makePatches();
    for (int32_t count : {-1, 1000000}) {
        const Bytes bytes = storeToBytes([&](CArchive& ar) {
            ar << int32_t(2);
            c->storeShapePart(ar);
            // The record ends right after the count. A negative count and a count of a million,
            // more than the bytes can hold, must both end the load with an archive exception
            // rather than -1.
            ar << count;
        });
        auto r = makePatches();
        EXPECT_NE(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { r->Serialize(ar); }); }), -1);
    }
}

}  // namespace
