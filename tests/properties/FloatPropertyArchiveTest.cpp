#include "celloria/properties/FloatProperty.h"

#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/util/NewerVersionException.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace {

using proptest::makeFloat;
using proptest::makeMap;

Bytes int32Bytes(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return {BYTE(u), BYTE(u >> 8), BYTE(u >> 16), BYTE(u >> 24)};
}

const Bytes kNumbersRecord = {0, 0, 0, 0, 0, 0, 0, 0};  // Numbers version 0, memory-saver version 0

// The Property record of version `version` with the given cell counts.
Bytes propertyRecord(int version, int ni, int nj, int nk) {
    return concat({int32Bytes(version), kNumbersRecord, int32Bytes(ni), int32Bytes(nj), int32Bytes(nk)});
}

Bytes floatBytes(std::initializer_list<float> values) {
    Bytes out;
    for (float v : values) {
        BYTE b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

shared::Ptr<FloatProperty> loadFloat(const Bytes& bytes) {
    shared::Ptr<FloatProperty> p = FloatProperty::create();
    p->setChanged(false);
    loadFromBytes(bytes, [&](CArchive& ar) { p->Serialize(ar); });
    return p;
}

TEST(FloatPropertyArchive, VersionOneLayout) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(2, 1, 1));
    p->setFloatAt(0, 1.0f);
    p->setFloatAt(1, -2.5f);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { p->Serialize(ar); });
    const Bytes expected = concat({int32Bytes(1),               // FloatProperty version
                                   int32Bytes(0),               // CellBasedProperty version
                                   propertyRecord(1, 2, 1, 1),  // Property record
                                   int32Bytes(0), Bytes{0},     // the unused int32, no cell-definition grid
                                   int32Bytes(2), floatBytes({1.0f, -2.5f})});
    EXPECT_EQ(bytes, expected);

    shared::Ptr<FloatProperty> back = loadFloat(bytes);
    EXPECT_TRUE(back->isChanged());
    EXPECT_EQ(back->getCell3Size(), Index3(2, 1, 1));
    EXPECT_EQ(proptest::valuesOf(*back), (std::vector<float>{1.0f, -2.5f}));
    EXPECT_EQ(back->getResolutionText(), CString("Per cell (uncompressed)"));
}

TEST(FloatPropertyArchive, VersionZeroSizesTheBufferFromTheCellCount) {
    const Bytes bytes = concat({int32Bytes(0), propertyRecord(0, 3, 1, 1), floatBytes({4.0f, FLT_MAX, -1.0f})});
    shared::Ptr<FloatProperty> p = loadFloat(bytes);
    EXPECT_TRUE(p->isChanged());
    EXPECT_EQ(proptest::valuesOf(*p), (std::vector<float>{4.0f, FLT_MAX, -1.0f}));
    // Regression: a version-1 Property record inside left the buffer unsized, no value read; mended in b476f12.
    const Bytes innerOne = concat({int32Bytes(0), propertyRecord(1, 3, 1, 1), floatBytes({4.0f, FLT_MAX, -1.0f})});
    EXPECT_EQ(proptest::valuesOf(*loadFloat(innerOne)), (std::vector<float>{4.0f, FLT_MAX, -1.0f}));
    // Short of values: the archive exception, nothing read past the end.
    const Bytes shortBytes = concat({int32Bytes(0), propertyRecord(0, 3, 1, 1), floatBytes({4.0f})});
    EXPECT_EQ(archiveCause([&] { loadFloat(shortBytes); }), CArchiveException::endOfFile);
}

// A compressed property stores its cell-definition grid and its slot values, loads in an unknown state
// (the map is not stored), and reads as before once the host hands it the same map again.
TEST(FloatPropertyArchive, CompressedPropertySurvivesStoreLoadAndReadoptingItsMap) {
    const Index3 size(3, 2, 1);
    shared::Ptr<Grid3IndexMap> map = makeMap(size, {0, 2, 5});
    shared::Ptr<FloatProperty> p = makeFloat(size, map.get());
    const Bytes bytes = storeToBytes([&](CArchive& ar) { ar.WriteObject(p.get()); });

    shared::Ptr<FloatProperty> back;
    loadFromBytes(bytes, [&](CArchive& ar) { back = FloatProperty::narrow(Storable::load(ar).get()); });
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isCompressed());
    EXPECT_EQ(back->getBufferLength(), 3);
    EXPECT_EQ(back->getResolutionText(), CString("Per cell (unknown status)"));
    EXPECT_EQ(back->getCompressedPercent(), 50.0f);
    for (int n = 3; n < 6; ++n) EXPECT_FALSE(back->isDefAt(n));  // beyond the short buffer: no slot

    PillarGridChangedDesc sameGrid(size, size);
    sameGrid.setIndexMap(map.get());
    ASSERT_TRUE(back->makeSizeConsistent(sameGrid));
    EXPECT_TRUE(back->isCompressed());
    EXPECT_EQ(back->getMapStamp(), map->getStamp());
    EXPECT_EQ(proptest::valuesOf(*back), proptest::valuesOf(*p));
}

// Parts of the float property records below.
const Bytes noGrid = {0};
const Bytes unused = int32Bytes(0);
// A cell-definition grid of 3 x 1 x 1 marking two cells.
const Bytes cellDefs =
    concat({Bytes{1}, int32Bytes(0), int32Bytes(3), int32Bytes(1), int32Bytes(1), Bytes{1}, Bytes{0x05}});

struct MisfitCase {
    const char* name;
    Bytes bytes;
    int cause;
    friend void PrintTo(const MisfitCase& c, std::ostream* os) { *os << c.name; }
};

class FloatPropertyMisfitRecords : public testing::TestWithParam<MisfitCase> {};

TEST_P(FloatPropertyMisfitRecords, Throw) {
    EXPECT_EQ(archiveCause([&] { loadFloat(GetParam().bytes); }), GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(
    FloatPropertyArchive, FloatPropertyMisfitRecords,
    testing::ValuesIn(std::vector<MisfitCase>{
        {"count other than the cell count",
         concat({int32Bytes(1), int32Bytes(0), propertyRecord(1, 3, 1, 1), unused, noGrid, int32Bytes(2),
                 floatBytes({1, 2})}),
         CArchiveException::badIndex},
        {"count other than the marked cells",
         concat({int32Bytes(1), int32Bytes(0), propertyRecord(1, 3, 1, 1), unused, cellDefs, int32Bytes(3),
                 floatBytes({1, 2, 3})}),
         CArchiveException::badIndex},
        {"negative count",
         concat({int32Bytes(1), int32Bytes(0), propertyRecord(1, 0, 0, 0), unused, noGrid, int32Bytes(-1)}),
         CArchiveException::badIndex},
        {"negative cell count", concat({int32Bytes(1), int32Bytes(0), propertyRecord(1, -3, 1, 1)}),
         CArchiveException::badIndex},
        {"cell count beyond int32", concat({int32Bytes(1), int32Bytes(0), propertyRecord(1, 65536, 65536, 1)}),
         CArchiveException::badIndex},
        // Regression: the product of the three counts overflowed 64 bits before it was compared; mended in b476f12.
        {"cell counts whose product overflows",
         concat({int32Bytes(1), int32Bytes(0), propertyRecord(1, 2147483646, 2147483646, 2147483646)}),
         CArchiveException::badIndex},
        {"count beyond the bytes left",
         concat({int32Bytes(1), int32Bytes(0), propertyRecord(1, 3, 1, 1), unused, noGrid, int32Bytes(3),
                 floatBytes({1})}),
         CArchiveException::endOfFile},
        {"version-0 cell count beyond the bytes left",
         concat({int32Bytes(0), propertyRecord(0, 1000, 1000, 1000), floatBytes({1})}), CArchiveException::endOfFile},
        {"truncated record", concat({int32Bytes(1), int32Bytes(0), int32Bytes(1)}), CArchiveException::endOfFile},
    }),
    fixtures::CaseName());

// The marked-cells count is the one a compressed record holds.
TEST(FloatPropertyArchive, CompressedRecordHoldsTheMarkedCellsCount) {
    shared::Ptr<FloatProperty> ok = loadFloat(concat({int32Bytes(1), int32Bytes(0), propertyRecord(1, 3, 1, 1), unused,
                                                      cellDefs, int32Bytes(2), floatBytes({1, 2})}));
    EXPECT_EQ(ok->getBufferLength(), 2);
}

// Regression: a property without buffer stored a count of 0, a record that failed to load; mended in b476f12.
TEST(FloatPropertyArchive, PropertyWithoutBufferStoresALoadableRecord) {
    const Index3 size(3, 2, 1);
    shared::Ptr<Grid3IndexMap> map = makeMap(size, {0, 2, 5});
    for (shared::Ptr<FloatProperty> p : {makeFloat(size), makeFloat(size, map.get())}) {
        p->deleteBuffer();
        const Bytes bytes = storeToBytes([&](CArchive& ar) { p->Serialize(ar); });
        shared::Ptr<FloatProperty> back = loadFloat(bytes);
        EXPECT_EQ(back->getCell3Size(), size);
        EXPECT_EQ(back->getBufferLength(), p->isCompressed() ? 3 : 6);
        EXPECT_EQ(proptest::valuesOf(*back), std::vector<float>(6, FLT_MAX));
    }
}

TEST(FloatPropertyArchive, NewerVersionThrows) {
    bool thrown = false;
    try {
        loadFloat(int32Bytes(2));
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

}  // namespace
