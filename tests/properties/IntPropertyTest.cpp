/*
 * Checks IntProperty, which keeps one integer code per cell in a buffer of 8, 16 or 32 bits and
 * reads INT_MAX as undefined. Stores widen the buffer straight to the width a code needs.
 * saveMemory and archiving narrow it to the largest defined code, while clearing, reallocating or
 * resizing keep the width. Further tests cover float-to-code rounding, cells without volume, the
 * versioned archive format and its load failures, assignment and code filters, factories and
 * copies, and an allocation failure part-way through widening. The helpers build properties, read
 * the width from the first findInfo line and round-trip a property through an in-memory archive.
 */
#include "celloria/properties/IntProperty.h"

#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/base/NumberFilterStyle.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/Grid3IndexMap.h"
#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/util/AllocationGuard.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Value every query returns for a cell without a code.
constexpr int INT_UNDEF = INT_MAX;

// The width line of findInfo: "8 bits", "16 bits" or "32 bits".
std::string widthOf(const IntProperty& property) {
    StringVector lines;
    property.findInfo(lines, false);
    return std::string(lines.at(0).GetString());
}

// Creates a property of the given size and marks the current test failed, without stopping it, if
// none was made.
shared::Ptr<IntProperty> makeIntProperty(const Index3& cells) {
    shared::Ptr<IntProperty> property = IntProperty::createByCellSize(cells);
    EXPECT_TRUE(property);
    return property;
}

// Copies the four bytes of v in host byte order.
Bytes intPropertyInt32Bytes(int32_t v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// Property record (version 1, Numbers and MemorySaver versions 0, the cell counts).
Bytes intPropertyRecord(const Index3& cells) {
    return concat({intPropertyInt32Bytes(1), intPropertyInt32Bytes(0), intPropertyInt32Bytes(0),
                   intPropertyInt32Bytes(cells.i), intPropertyInt32Bytes(cells.j), intPropertyInt32Bytes(cells.k)});
}

// CellBasedProperty record without a cell-definition grid.
Bytes cellBasedRecord(const Index3& cells) {
    return concat({intPropertyInt32Bytes(0), intPropertyRecord(cells), intPropertyInt32Bytes(0), Bytes{0}});
}

Bytes store(IntProperty& property) {
    // Serializes the property into a byte buffer through an archive opened for storing.
    return storeToBytes([&](CArchive& ar) { property.Serialize(ar); });
}

// Creates an empty property and fills it from the bytes by calling Serialize on a loading archive.
shared::Ptr<IntProperty> load(const Bytes& bytes) {
    shared::Ptr<IntProperty> property = IntProperty::create();
    loadFromBytes(bytes, [&](CArchive& ar) { property->Serialize(ar); });
    return property;
}

// More cells than one 8-bit page (524288), so every width change crosses pages of both widths.
const Index3 kLarge(1000, 600, 1);

TEST(IntProperty, WidensOnDemandAndKeepsEveryCode) {
    shared::Ptr<IntProperty> p = makeIntProperty(kLarge);
    EXPECT_EQ(widthOf(*p), "8 bits");
    // Cells on both sides of the 524288 boundary; n % 250 keeps every first code below 250 (599999
    // gives 249), so all of them fit 8 bits.
    const int cells[] = {0, 131071, 262144, 524287, 524288, 599999};
    for (int n : cells) p->setIntAt(n, n % 250);
    // 300 does not fit 8 bits and forces 16; 70000 then forces 32.
    p->setIntAt(1, 300);
    EXPECT_EQ(widthOf(*p), "16 bits");
    p->setIntAt(2, 70000);
    EXPECT_EQ(widthOf(*p), "32 bits");
    // Each code must survive both moves, including those on the second page.
    for (int n : cells) EXPECT_EQ(p->getIntAt(n), n % 250) << n;
    EXPECT_EQ(p->getIntAt(1), 300);
    EXPECT_EQ(p->getIntAt(2), 70000);
    EXPECT_EQ(p->getIntAt(3), INT_UNDEF);  // untouched cells stay undefined through both moves
    EXPECT_EQ(p->getIntAt(599998), INT_UNDEF);
}

struct WideningCase {
    const char* name;
    int first;  // stored first (INT_UNDEF: nothing)
    int code;
    const char* width;
    friend void PrintTo(const WideningCase& c, std::ostream* os) { *os << c.name; }
};

class IntPropertyWidening : public testing::TestWithParam<WideningCase> {};

TEST_P(IntPropertyWidening, GoesStraightToTheWidthTheCodeNeeds) {
    const WideningCase& c = GetParam();
    shared::Ptr<IntProperty> p = makeIntProperty(Index3(4, 3, 2));
    // Cell 0 gets an earlier code only when the case has one, to show that the code is kept across
    // the widening.
    if (c.first != INT_UNDEF) p->setIntAt(0, c.first);
    p->setIntAt(5, c.code);
    EXPECT_EQ(widthOf(*p), c.width) << c.code;
    EXPECT_EQ(p->getIntAt(5), c.code < 0 ? INT_UNDEF : c.code);
    if (c.first != INT_UNDEF) { EXPECT_EQ(p->getIntAt(0), c.first); }
}

// The cases show that 255 and 65535 need the next width while 254 and 65534 still fit; a negative
// code reads back undefined and does not widen.
INSTANTIATE_TEST_SUITE_P(IntProperty, IntPropertyWidening,
                         testing::Values(WideningCase{"70000 alone", INT_UNDEF, 70000, "32 bits"},
                                         WideningCase{"65535 after 300", 300, 65535, "32 bits"},
                                         WideningCase{"65534 after 300", 300, 65534, "16 bits"},
                                         WideningCase{"254 alone", INT_UNDEF, 254, "8 bits"},
                                         WideningCase{"255 alone", INT_UNDEF, 255, "16 bits"},
                                         WideningCase{"negative alone", INT_UNDEF, -7, "8 bits"}),
                         fixtures::CaseName());

TEST(IntProperty, SaveMemoryNarrowsToTheLargestDefinedCode) {
    shared::Ptr<IntProperty> p = makeIntProperty(kLarge);
    p->setIntAt(7, 70000);
    // 524290 lies on the second 8-bit page, so narrowing must rewrite more than one page.
    p->setIntAt(524290, 12);
    ASSERT_EQ(widthOf(*p), "32 bits");
    p->setIntAt(7, 300);
    // With 300 as the largest code, saveMemory moves the buffer to 16 bits and reports true.
    EXPECT_TRUE(p->saveMemory());
    EXPECT_EQ(widthOf(*p), "16 bits");
    p->setIntAt(7, 3);
    // The return value is not checked here; with only 3 and 12 left the buffer drops to 8 bits.
    p->saveMemory();
    EXPECT_EQ(widthOf(*p), "8 bits");
    EXPECT_EQ(p->getIntAt(7), 3);
    EXPECT_EQ(p->getIntAt(524290), 12);
    EXPECT_EQ(p->getIntAt(0), INT_UNDEF);
    EXPECT_FALSE(p->saveMemory());  // already narrowest

    // Undefined cells do not count: an all-undefined wide property narrows to 8 bits.
    shared::Ptr<IntProperty> q = makeIntProperty(Index3(4, 3, 2));
    // 70000 widens the buffer to 32 bits, and the cell is then made undefined again.
    q->setIntAt(0, 70000);
    q->setIntAt(0, INT_UNDEF);
    q->saveMemory();
    EXPECT_EQ(widthOf(*q), "8 bits");
}

TEST(IntProperty, ClearAllocateAndDeleteKeepTheWidth) {
    shared::Ptr<IntProperty> p = makeIntProperty(Index3(4, 3, 2));
    p->setIntAt(0, 300);
    // clear makes every cell undefined but keeps the 16-bit buffer.
    p->clear();
    EXPECT_EQ(p->getIntAt(0), INT_UNDEF);
    EXPECT_EQ(widthOf(*p), "16 bits");
    p->deleteBuffer();
    EXPECT_EQ(p->getBufferLength(), 0);
    EXPECT_EQ(p->getIntAt(0), INT_UNDEF);  // no slot left: undefined, no crash
    // Reallocation gives back one slot per cell, 4 × 3 × 2 = 24, at the width the property had.
    ASSERT_TRUE(p->allocateBuffer(true));
    EXPECT_EQ(p->getBufferLength(), 24);
    EXPECT_EQ(widthOf(*p), "16 bits");
    EXPECT_EQ(p->getIntAt(23), INT_UNDEF);

    // Adds one layer: 4 × 3 × 3 = 36 cells, and the code at (1, 2, 1) keeps its place.
    PillarGridChangedDesc change(Index3(4, 3, 2), Index3(4, 3, 3));
    p->setIntAt(Index3(1, 2, 1), 400);
    ASSERT_TRUE(p->makeSizeConsistent(change));
    EXPECT_EQ(p->getNoCells(), 36);
    EXPECT_EQ(widthOf(*p), "16 bits");
    EXPECT_EQ(p->getIntAt(Index3(1, 2, 1)), 400);
}

struct ConversionCase {
    const char* name;
    int (*store)(IntProperty&);  // stores into cell 0 and returns the code read back
    // Code expected back, or INT_UNDEF where the store must write undefined.
    int expected;
    friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

// setFloatAt rounds to nearest (2.5 and 2.6 both give 3), while simSetFloatPropValue truncates
// (2.6 gives 2). NaN, infinity, FLT_MAX, negative values and values beyond the int range all read
// back undefined.
const ConversionCase kConversions[] = {
    {"setFloatAt FLT_MAX",
     [](IntProperty& p) {
         p.setFloatAt(0, FLT_MAX);
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"setFloatAt NaN",
     [](IntProperty& p) {
         p.setFloatAt(0, std::numeric_limits<float>::quiet_NaN());
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"setFloatAt inf",
     [](IntProperty& p) {
         p.setFloatAt(0, std::numeric_limits<float>::infinity());
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"setFloatAt 2.6",
     [](IntProperty& p) {
         p.setFloatAt(0, 2.6f);
         return p.getIntAt(0);
     },
     3},
    {"setFloatAt 2.5",
     [](IntProperty& p) {
         p.setFloatAt(0, 2.5f);
         return p.getIntAt(0);
     },
     3},
    {"setFloatAt 1e10",
     [](IntProperty& p) {
         p.setFloatAt(0, 1e10f);
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"setVirtualAt 7.4",
     [](IntProperty& p) {
         p.setVirtualAt(0, 7.4f);
         return p.getIntAt(0);
     },
     7},
    {"simSetFloatPropValue 2.6",
     [](IntProperty& p) {
         p.simSetFloatPropValue(0, 2.6);
         return p.getIntAt(0);
     },
     2},
    {"simSetFloatPropValue -2.6",
     [](IntProperty& p) {
         p.simSetFloatPropValue(0, -2.6);
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"simSetFloatPropValue NaN",
     [](IntProperty& p) {
         p.simSetFloatPropValue(0, std::numeric_limits<double>::quiet_NaN());
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"simSetFloatPropValue 1e12",
     [](IntProperty& p) {
         p.simSetFloatPropValue(0, 1e12);
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"simSetFloatPropValue -1e12",
     [](IntProperty& p) {
         p.simSetFloatPropValue(0, -1e12);
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"simSetFloatPropValue FLT_MAX",
     [](IntProperty& p) {
         p.simSetFloatPropValue(0, FLT_MAX);
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"simSetIntPropValue 9",
     [](IntProperty& p) {
         p.simSetIntPropValue(0, 9);
         return p.getIntAt(0);
     },
     9},
    {"setIntAt -3",
     [](IntProperty& p) {
         p.setIntAt(0, -3);
         return p.getIntAt(0);
     },
     INT_UNDEF},
    {"setVirtualIntAt 70000",
     [](IntProperty& p) {
         p.setVirtualIntAt(0, 70000);
         return p.getIntAt(0);
     },
     70000},
};

class IntPropertyConversions : public testing::TestWithParam<ConversionCase> {};

TEST_P(IntPropertyConversions, NeverTurnUndefinedIntoACode) {
    shared::Ptr<IntProperty> p = makeIntProperty(Index3(2, 1, 1));
    // Cell 0 holds 1 first, so an undefined result shows the store wrote undefined rather than
    // being ignored.
    p->setIntAt(0, 1);
    EXPECT_EQ(GetParam().store(*p), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(IntProperty, IntPropertyConversions, testing::ValuesIn(kConversions), fixtures::CaseName());

TEST(IntProperty, UndefinedCodesReadUndefinedThroughEveryQuery) {
    shared::Ptr<IntProperty> p = makeIntProperty(Index3(2, 1, 1));
    p->setIntAt(0, -3);
    // An undefined code reads as FLT_MAX through the float getter.
    EXPECT_EQ(p->getFloatAt(0), FLT_MAX);
    EXPECT_FALSE(p->isDefAt(0));
    int code = 42;
    double value = 4.2;
    // Both sim getters return false and set their output to zero instead of leaving 42 and 4.2.
    EXPECT_FALSE(p->simGetIntPropValue(0, code));
    EXPECT_FALSE(p->simGetFloatPropValue(0, value));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(value, 0.0);
    p->setIntAt(1, 12);
    EXPECT_TRUE(p->simGetFloatPropValue(1, value));
    EXPECT_EQ(value, 12.0);
    // (1, 0, 0) is linear cell 1, so getAtCell returns its code as a float.
    EXPECT_EQ(p->getAtCell(Index3(1, 0, 0)), 12.0f);
}

TEST(IntProperty, CellsWithoutVolumeReadUndefinedAndIgnoreStores) {
    shared::Ptr<DefGrid3> volume = DefGrid3::create(Index3(4, 3, 2));
    volume->setCellDefAt(Index3(1, 1, 0), false);
    volume->setCellDefAt(Index3(3, 2, 1), false);
    // Index map over the volume grid: only cells with volume get a buffer slot.
    shared::Ptr<Grid3IndexMap> map = Grid3IndexMap::create(*volume);
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(Index3(4, 3, 2), map.get());
    ASSERT_TRUE(p);
    // The 24 cells less the two without volume.
    EXPECT_EQ(p->getBufferLength(), 22);
    const Index3 dry(1, 1, 0);
    p->setIntAt(Index3(2, 1, 0), 5);
    // Reset so the test can see whether any store to the dry cell marks the property changed.
    p->setChanged(false);
    // Every store route to the dry cell is dropped: 70000 causes no width change, and the change
    // flag stays false.
    p->setIntAt(dry, 70000);
    p->setFloatAt(dry, 3.0f);
    p->setAtCell(dry, 3.0f);
    p->simSetIntPropValue(p->getCellIndex(dry), 3);
    EXPECT_FALSE(p->isChanged());
    EXPECT_EQ(widthOf(*p), "8 bits");
    EXPECT_EQ(p->getIntAt(dry), INT_UNDEF);
    EXPECT_FALSE(p->isDefAt(p->getCellIndex(dry)));
    EXPECT_FALSE(p->isCellDefAt(dry));
    EXPECT_EQ(p->getIntAt(Index3(2, 1, 0)), 5);
    // A store to a cell with volume does set the flag.
    p->setIntAt(Index3(2, 1, 0), 6);
    EXPECT_TRUE(p->isChanged());
}

TEST(IntProperty, ArchiveIsAlwaysVersionTwoWithTheNarrowestBuffer) {
    shared::Ptr<IntProperty> p = makeIntProperty(Index3(3, 2, 1));
    // 70000 widens the buffer to 32 bits; replacing it with 300 leaves the width at 32 until the
    // store narrows it.
    p->setIntAt(0, 70000);
    p->setIntAt(0, 300);
    p->setIntAt(4, 1);
    ASSERT_EQ(widthOf(*p), "32 bits");
    const Bytes bytes = store(*p);
    const char name[] = "DiscreteUShortVector";
    // Version 2 and the cell-based record, then the buffer object named DiscreteUShortVector with
    // a count of 6 and two bytes per cell; the whole record is compared byte for byte.
    const Bytes expected =
        concat({intPropertyInt32Bytes(2), cellBasedRecord(Index3(3, 2, 1)), Bytes{0xFF, 0xFF, 1, 0, 20, 0},
                Bytes(name, name + 20), intPropertyInt32Bytes(0), intPropertyInt32Bytes(6),
                Bytes{0x2C, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0xFF, 0xFF}});
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(widthOf(*p), "16 bits");  // narrowed by the store

    shared::Ptr<IntProperty> back = load(bytes);
    EXPECT_EQ(widthOf(*back), "16 bits");
    EXPECT_EQ(back->getIntAt(0), 300);
    EXPECT_EQ(back->getIntAt(4), 1);
    EXPECT_EQ(back->getIntAt(5), INT_UNDEF);
    // A freshly loaded property reports itself changed.
    EXPECT_TRUE(back->isChanged());
}

// A property whose buffer was deleted still stores a record that loads: every code undefined.
// Regression: a property whose buffer was deleted stored a record that failed to load; mended in 7d58b48.
TEST(IntProperty, RegressionDeletedBufferStoresALoadableRecord) {
    shared::Ptr<IntProperty> p = makeIntProperty(Index3(3, 2, 1));
    p->setIntAt(1, 7);
    p->deleteBuffer();
    // Round-trips through store and load in one step.
    shared::Ptr<IntProperty> back = load(store(*p));
    ASSERT_EQ(back->getSize(), 6);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(back->getIntAt(n), INT_UNDEF);
}

TEST(IntProperty, OlderArchivesLoadAsBytes) {
    const Index3 cells(3, 2, 1);
    const Bytes codes{0, 1, 254, 0xFF, 7, 3};
    // Version 1: the cell-based record, then a count of 6 and one byte per cell.
    const Bytes v1 = concat({intPropertyInt32Bytes(1), cellBasedRecord(cells), intPropertyInt32Bytes(6), codes});
    // Version 0: only the property record, then the bytes with no count.
    const Bytes v0 = concat({intPropertyInt32Bytes(0), intPropertyRecord(cells), codes});
    for (const Bytes* bytes : {&v1, &v0}) {
        shared::Ptr<IntProperty> p = load(*bytes);
        EXPECT_EQ(widthOf(*p), "8 bits");
        EXPECT_EQ(p->getCell3Size(), cells);
        const int expected[] = {0, 1, 254, INT_UNDEF, 7, 3};
        // Byte 0xFF reads back undefined, while 254 stays a code, the largest an 8-bit buffer
        // holds.
        for (int n = 0; n < 6; ++n) EXPECT_EQ(p->getIntAt(n), expected[n]) << n;
        EXPECT_TRUE(p->isChanged());
    }
}

TEST(IntProperty, ArchivesThatDoNotFitThePropertyThrow) {
    const Index3 cells(3, 2, 1);
    const char name[] = "DiscreteByteVector";
    // Wraps a buffer record in a version 2 header for the 6-cell property.
    const auto v2 = [&](const Bytes& object) {
        return concat({intPropertyInt32Bytes(2), cellBasedRecord(cells), object});
    };
    // A byte buffer object of 5 codes, one short of the 6 cells.
    const Bytes byteObjectOf5 = concat({Bytes{0xFF, 0xFF, 1, 0, 18, 0}, Bytes(name, name + 18),
                                        intPropertyInt32Bytes(0), intPropertyInt32Bytes(5), Bytes{1, 2, 3, 4, 5}});
    // A DefGrid3 written as an archive object, so the loader meets an object of another class
    // where the buffer should be.
    const Bytes defGrid = storeToBytes([](CArchive& ar) {
        shared::Ptr<DefGrid3> grid = DefGrid3::create(Index3(3, 2, 1));
        ar.WriteObject(grid.get());
    });
    // The v1 counts of 5 and 7 both miss the 6 cells.
    const Bytes cases[] = {
        concat({intPropertyInt32Bytes(1), cellBasedRecord(cells), intPropertyInt32Bytes(5),
                Bytes{1, 2, 3, 4, 5}}),  // short v1 count
        concat(
            {intPropertyInt32Bytes(1), cellBasedRecord(cells), intPropertyInt32Bytes(7), Bytes{1, 2, 3, 4, 5, 6, 7}}),
        v2(byteObjectOf5),  // v2 buffer of another size
        v2(Bytes{0, 0}),    // v2 without buffer object
        v2(defGrid),        // v2 with an object that is no code buffer
        concat({intPropertyInt32Bytes(0), intPropertyRecord(cells), Bytes{1, 2}}),  // v0 cut short
    };
    for (const Bytes& bytes : cases) {
        // Loading each broken record must end in an archive error, so archiveCause must not return
        // -1.
        EXPECT_NE(archiveCause([&] { load(bytes); }), -1);
    }
}

// Regression: a buffer record referring back to one already read shared that buffer; mended in f146c5e.
TEST(IntProperty, BufferRecordReferringBackLoadsAsACopyNotASharedBuffer) {
    // The same property stored twice into one archive: the second buffer record is an object back-reference.
    shared::Ptr<IntProperty> p = makeIntProperty(kLarge);
    p->setIntAt(5, 7);
    const Bytes bytes = storeToBytes([&](CArchive& ar) {
        p->Serialize(ar);
        p->Serialize(ar);
    });
    // Loaded into two properties in the order they were stored.
    shared::Ptr<IntProperty> a = IntProperty::create(), b = IntProperty::create();
    loadFromBytes(bytes, [&](CArchive& ar) {
        a->Serialize(ar);
        b->Serialize(ar);
    });
    a->setIntAt(0, 300);  // widening a once freed the pages that b still read from
    // b stays at 8 bits and its change does not show in a, so the two have separate buffers.
    b->setIntAt(6, 3);
    EXPECT_EQ(a->getIntAt(5), 7);
    EXPECT_EQ(b->getIntAt(5), 7);
    EXPECT_EQ(b->getIntAt(0), INT_UNDEF);
    EXPECT_EQ(a->getIntAt(6), INT_UNDEF);
    EXPECT_EQ(widthOf(*b), "8 bits");
}

TEST(IntProperty, AssignFromAPropertyOrAValue) {
    const Index3 cells(4, 3, 2);
    shared::Ptr<IntProperty> source = makeIntProperty(cells);
    // Codes 300 to 323 need 16 bits.
    for (int n = 0; n < 24; ++n) source->setIntAt(n, n + 300);
    shared::Ptr<DefGrid3> mask = DefGrid3::create(cells);
    mask->setAllCellDefs(false);
    // The mask selects only cells 2, 5 and 6.
    for (int n : {2, 5, 6}) mask->setCellDefAt(n, true);
    PropertyFilter filter(mask.get());

    // inside = false writes the rest of the index range and leaves the selected cells.
    shared::Ptr<IntProperty> p = makeIntProperty(cells);
    EXPECT_TRUE(p->assign(source.get(), filter, false));
    // The three selected cells stay undefined, every other cell copies n + 300, and p widens to 16
    // bits to hold them.
    for (int n = 0; n < 24; ++n) EXPECT_EQ(p->getIntAt(n), (n == 2 || n == 5 || n == 6) ? INT_UNDEF : n + 300) << n;
    EXPECT_EQ(widthOf(*p), "16 bits");

    // A null source, a 36-cell source and an 8-cell mask each make assign fail.
    EXPECT_FALSE(p->assign(static_cast<const VirtualProperty*>(nullptr), filter, true));
    shared::Ptr<IntProperty> other = makeIntProperty(Index3(4, 3, 3));
    EXPECT_FALSE(p->assign(other.get(), PropertyFilter(), true));  // source of another size
    shared::Ptr<DefGrid3> wrongMask = DefGrid3::create(Index3(2, 2, 2));
    EXPECT_FALSE(p->assign(source.get(), PropertyFilter(wrongMask.get()), true));

    // A float source goes through the base: rounded codes.
    shared::Ptr<FloatProperty> floats = FloatProperty::createByCellSize(cells);
    floats->setFloatAt(2, 4.6f);
    // Cell 2's 4.6 rounds to 5; cell 5 has no float value, so it becomes undefined.
    EXPECT_TRUE(p->assign(floats.get(), filter, true));
    EXPECT_EQ(p->getIntAt(2), 5);
    EXPECT_EQ(p->getIntAt(5), INT_UNDEF);

    // A value, by the index range and by a cell list.
    EXPECT_TRUE(p->assign(9.6f, filter, true));
    EXPECT_EQ(p->getIntAt(6), 10);
    const Index3Vector list{Index3(1, 1, 0), Index3(0, 0, 0)};
    // With a list set, only the listed cells are written: (1, 1, 0) is index 1 + 1 × 4 = 5 and is
    // made undefined by FLT_MAX, while cell 6 keeps 10.
    filter.setCells(&list);
    EXPECT_TRUE(p->assign(FLT_MAX, filter, true));
    EXPECT_EQ(p->getIntAt(5), INT_UNDEF);
    EXPECT_EQ(p->getIntAt(6), 10);
}

TEST(IntProperty, CodeSetFilterAndSingleCodeMask) {
    const Index3 cells(6, 1, 1);
    shared::Ptr<IntProperty> p = makeIntProperty(cells);
    const int codes[] = {1, 2, 3, INT_UNDEF, 9, 3};
    for (int n = 0; n < 6; ++n) p->setIntAt(n, codes[n]);
    shared::Ptr<NumberFilterStyle> style = NumberFilterStyle::create();
    style->setActive(true);
    // Four discrete values, with codes 1 and 3 selected.
    style->setNoDiscreteValues(4);
    style->selectCode(1);
    style->selectCode(3);
    shared::Ptr<DefGrid3> mask = DefGrid3::create(cells);
    // Cells 0, 2 and 5, holding 1, 3 and 3, stay; codes 2 and 9 and the undefined cell are
    // removed, and the call returns true for the change.
    EXPECT_TRUE(p->filterCells(mask.get(), style.get()));
    const bool kept[] = {true, false, true, false, false, true};
    for (int n = 0; n < 6; ++n) EXPECT_EQ(mask->isCellDefAt(n), kept[n]) << n;
    EXPECT_FALSE(p->filterCells(mask.get(), style.get()));  // nothing left to remove

    // No cell holds 42, so every cell is removed.
    p->filterOutAllExceptCode(mask.get(), 42);
    EXPECT_EQ(mask->getNoDefCells(), 0);
    // The mask had no cells left, yet cell 3 comes back: the call sets each cell by whether it
    // holds the code, here INT_UNDEF.
    p->filterOutAllExceptCode(mask.get(), INT_UNDEF);
    EXPECT_TRUE(mask->isCellDefAt(3));
    EXPECT_EQ(mask->getNoDefCells(), 1);
    // Codes are not converted to logarithms: the call returns false and the codes stay as they
    // were.
    EXPECT_FALSE(p->convertToLogarithm(PropertyFilter()));
    EXPECT_EQ(p->getIntAt(4), 9);
}

TEST(IntProperty, FactoriesAndCopies) {
    const Index3 cells(4, 3, 2);
    // With true, the factory makes a discrete property that narrows to IntProperty; create and
    // createBySameSize do the same below.
    shared::Ptr<Property> made = Property::createByCellSize(cells, true, nullptr);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isDiscrete());
    EXPECT_NE(IntProperty::narrow(made.get()), nullptr);
    EXPECT_NE(IntProperty::narrow(Property::create(true).get()), nullptr);
    EXPECT_NE(IntProperty::narrow(Property::createBySameSize(made.get(), true).get()), nullptr);
    // The runtime class chain goes straight to Storable, while the base class id at level 1 names
    // CellBasedProperty.
    EXPECT_EQ(made->GetRuntimeClass()->baseClass(), RUNTIME_CLASS(Storable));
    EXPECT_STREQ(made->getBaseClassId(1), "CellBasedProperty");

    shared::Ptr<FloatProperty> floats = FloatProperty::createByCellSize(cells);
    floats->setFloatAt(3, 2.6f);
    // Copying from a float property rounds 2.6 to 3 and leaves cells without a value undefined.
    shared::Ptr<IntProperty> fromFloats = IntProperty::createByVirtual(floats.get());
    ASSERT_TRUE(fromFloats);
    EXPECT_EQ(fromFloats->getIntAt(3), 3);
    EXPECT_EQ(fromFloats->getIntAt(0), INT_UNDEF);
    IntProperty* codes = IntProperty::narrow(made.get());
    codes->setIntAt(1, 70000);
    // Copying an IntProperty through the Property factory keeps the 32-bit code.
    shared::Ptr<Property> copied = Property::createByVirtual(codes, nullptr);
    ASSERT_NE(IntProperty::narrow(copied.get()), nullptr);
    EXPECT_EQ(IntProperty::narrow(copied.get())->getIntAt(1), 70000);
    EXPECT_FALSE(IntProperty::createBySameSize(nullptr));

    // duplicate keeps the 32-bit width and the codes, and later changes to codes do not reach the
    // copy.
    shared::Ptr<IntProperty> dup = IntProperty::duplicate(codes);
    ASSERT_TRUE(dup);
    EXPECT_EQ(widthOf(*dup), "32 bits");
    codes->setIntAt(1, 5);
    EXPECT_EQ(dup->getIntAt(1), 70000);

    sys::AllocationFaultInjector failing(1, 1);  // the copy's object succeeds, its codes do not
    EXPECT_FALSE(IntProperty::duplicate(codes));
}

TEST(IntProperty, CorrelationHonoursTheCodeFilter) {
    const Index3 cells(6, 1, 1);
    shared::Ptr<FloatProperty> a = FloatProperty::createByCellSize(cells);
    shared::Ptr<FloatProperty> b = FloatProperty::createByCellSize(cells);
    shared::Ptr<IntProperty> codes = makeIntProperty(cells);
    const float av[] = {1, 2, 3, 4, 5, 6};
    const float bv[] = {1, 2, 3, 9, 1, 5};  // rises with a on code 1, not on the rest
    for (int n = 0; n < 6; ++n) {
        a->setFloatAt(n, av[n]);
        b->setFloatAt(n, bv[n]);
        codes->setIntAt(n, n < 3 ? 1 : 2);
    }
    Index3Vector list;
    for (int i = 0; i < 6; ++i) list.push_back(Index3(i, 0, 0));
    double coefficient = 0.0;
    // Only cells with code 1, where a and b both run 1, 2, 3, enter the correlation, giving
    // exactly 1.
    ASSERT_TRUE(VirtualProperty::findCorrCoeff(&coefficient, *a, *b, list, codes.get(), 1, false, false, false));
    EXPECT_NEAR(coefficient, 1.0, 1e-12);
}

TEST(IntProperty, WideningThatRunsOutOfMemoryLeavesEveryCellReadable) {
    shared::Ptr<IntProperty> p = makeIntProperty(kLarge);
    // Code 17 in every thousandth cell, spread over both 8-bit pages.
    for (int n = 0; n < kLarge.i * kLarge.j; n += 1000) p->setIntAt(n, 17);
    // The 16-bit buffer gets its object, page table and first two pages; its third page, which comes after
    // the old buffer freed its first page, fails.
    bool thrown = false;
    {
        sys::AllocationFaultInjector failing(1, 4);
        try {
            // 300 forces a move to 16 bits, which fails part-way through.
            p->setIntAt(3, 300);
        } catch (CMemoryException* e) {
            e->Delete();
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    // The property stays on its 8-bit buffer after the failure.
    EXPECT_EQ(widthOf(*p), "8 bits");
    int kept = 0;
    for (int n = 0; n < kLarge.i * kLarge.j; n += 1000) kept += p->getIntAt(n) == 17;
    EXPECT_GT(kept, 0);                    // the codes not yet moved are still there
    EXPECT_EQ(p->getIntAt(0), INT_UNDEF);  // those of the freed page are lost
    EXPECT_EQ(p->getIntAt(599000), 17);
    // Storing again widens the buffer successfully and keeps cell 599000's code.
    p->setIntAt(3, 300);  // and the property still works
    EXPECT_EQ(p->getIntAt(3), 300);
    EXPECT_EQ(p->getIntAt(599000), 17);
}

}  // namespace
