/*
 * Exercises the paged float and int simulation-grid arrays behind SimProperty: creation, index
 * checks, int/float conversion in both directions, resizing, the changed flag, archiving,
 * duplication and statistics. Most tests write a value through one access path and read it back
 * through another, such as the typed setters, the virtual float/int accessors or the
 * ISimIntPropQuery/ISimFloatPropQuery interface, so each conversion is seen from both sides. The
 * allocation fault injector forces failures to check that a failed create, resize, push_back or
 * duplicate keeps the earlier state. Archive tests run Serialize or WriteObject through the byte
 * helpers and load the bytes back.
 */
#include "celloria/properties/SimFloatProperty.h"
#include "celloria/properties/SimIntProperty.h"

#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/util/AllocationGuard.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <vector>
#include <cmath>
#include <limits>

namespace {

// The int array's page length as these tests use it. Growing past a multiple of it needs a new
// page, and that allocation is where the fault injector strikes in the resize and push_back tests.
constexpr int SIM_PAGE = 131072;
// NaN and the infinities are given as doubles. Some tests narrow them to float first, and both
// forms must end up undefined.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// create() with no size is expected to give a float array, not an int one, with size zero. It must
// not be discrete and must answer as a Numbers type.
TEST(SimProperty, CreateGivesAnEmptyFloatArray) {
    shared::Ptr<SimProperty> array = SimProperty::create();
    ASSERT_TRUE(array);
    EXPECT_NE(SimFloatProperty::narrow(array.get()), nullptr);
    EXPECT_EQ(SimIntProperty::narrow(array.get()), nullptr);
    EXPECT_EQ(array->getSize(), 0);
    EXPECT_FALSE(array->isDiscrete());
    EXPECT_TRUE(array->isA(Numbers::ID));
    // Level 1 of the base-class chain is expected to be SimProperty, one step above the concrete
    // class.
    EXPECT_STREQ(array->getBaseClassId(1), "SimProperty");
}

// Fresh float arrays are all undefined (FLT_MAX), while fresh int arrays hold 0, which counts as
// defined. So a new int array is not an all-undefined one.
TEST(SimProperty, CreateWithASizeFillsFloatsUndefinedAndIntsZero) {
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(5);
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(5);
    ASSERT_TRUE(floats && ints);
    ASSERT_EQ(floats->getSize(), 5);
    ASSERT_EQ(ints->getSize(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(floats->getFloatAt(i), FLT_MAX);
        EXPECT_FALSE(floats->isDefAt(i));
        EXPECT_EQ(ints->getIntAt(i), 0);
        EXPECT_TRUE(ints->isDefAt(i));
    }
}

TEST(SimProperty, FailedCreateGivesAnEmptyHandle) {
    // The injector fails the next allocation while it is in scope, and create must then return an
    // empty handle instead of throwing. failNextAllocations arms one more failure for the int
    // array.
    sys::AllocationFaultInjector failing(1);
    EXPECT_FALSE(SimFloatProperty::create(5));
    sys::failNextAllocations(1);
    EXPECT_FALSE(SimIntProperty::create(5));
}

TEST(SimProperty, InterfaceOperationsRefuseIndicesOutsideTheArray) {
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(5);
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(5);
    // The same checks run against both concrete arrays through the shared base pointer.
    for (SimProperty* array : {static_cast<SimProperty*>(floats.get()), static_cast<SimProperty*>(ints.get())}) {
        const Qmk::Trov::SimGrid::ISimIntPropQuery& intQuery = *array;
        const Qmk::Trov::SimGrid::ISimFloatPropQuery& floatQuery = *array;
        EXPECT_EQ(floatQuery.simGetNumPropValues(), 5);
        // 5 is one past the end of a size-5 array and -1 is below it, so both reads must fail.
        for (int i : {5, -1}) {
            int v = 42;
            double d = 4.2;
            EXPECT_FALSE(intQuery.simGetIntPropValue(i, v));
            EXPECT_FALSE(floatQuery.simGetFloatPropValue(i, d));
            // A refused read leaves the out parameter as it was, so a caller's preset default
            // survives.
            EXPECT_EQ(v, 42);
            EXPECT_EQ(d, 4.2);
            // The set calls return nothing. The test only asks that an out-of-range index is
            // harmless.
            array->simSetIntPropValue(i, 1);  // ignored
            array->simSetFloatPropValue(i, 1.0);
        }
    }
    // A deleted storage refuses too, though the size is kept.
    ints->deleteBuffer();
    // deleteBuffer frees the storage but keeps the size, so a nonzero getSize does not mean reads
    // will succeed.
    EXPECT_EQ(ints->getSize(), 5);
    int v = 42;
    EXPECT_FALSE(ints->simGetIntPropValue(0, v));
    // Without storage, push_back fails instead of allocating.
    EXPECT_FALSE(ints->push_back(1));
    // After allocateBuffer the kept size of 5 is usable again, so the last index reads once more.
    ASSERT_TRUE(ints->allocateBuffer(false));
    EXPECT_TRUE(ints->simGetIntPropValue(4, v));
}

// The six conversion points between int and float of the two arrays.
struct IntStore {
    // Case label. PrintTo makes it the name gtest shows for the instance.
    const char* name;
    // The value offered, as a double. Some routes narrow it to float before storing.
    double in;
    // The int expected back. INT_MAX is the int arrays' undefined code.
    int stored;
    friend void PrintTo(const IntStore& c, std::ostream* os) { *os << c.name; }
};

// Stores each case into an int array by the float route and by the double route. Both must give
// the same int.
class SimIntPropertyFloatStores : public testing::TestWithParam<IntStore> {};

TEST_P(SimIntPropertyFloatStores, TruncateAndKeepUndefinedUndefined) {
    const IntStore& c = GetParam();
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(2);
    // setVirtualAt takes a float, so the case value is narrowed here. simSetFloatPropValue below
    // takes the double unchanged.
    ints->setVirtualAt(0, static_cast<float>(c.in));
    EXPECT_EQ(ints->getIntAt(0), c.stored);
    ints->simSetFloatPropValue(1, c.in);
    EXPECT_EQ(ints->getIntAt(1), c.stored);
}

// Conversion truncates toward zero: 2.9 gives 2, -2.9 gives -2 and 0.5 gives 0. Undefined, NaN,
// infinite or out-of-range input becomes INT_MAX. -2^31 is exact in float and is stored as
// INT_MIN. 2147483520 is the largest float below 2^31, so it still fits.
INSTANTIATE_TEST_SUITE_P(SimIntProperty, SimIntPropertyFloatStores,
                         testing::ValuesIn(std::vector<IntStore>{
                             {"2.9", 2.9, 2},
                             {"-2.9", -2.9, -2},
                             {"0.5", 0.5, 0},
                             {"undefined float", FLT_MAX, INT_MAX},
                             {"NaN", kNaN, INT_MAX},
                             {"infinity", kInf, INT_MAX},
                             {"-infinity", -kInf, INT_MAX},
                             {"above int range", 3.0e9, INT_MAX},
                             {"below int range", -3.0e9, INT_MAX},
                             {"lowest int", -2147483648.0, INT_MIN},
                             {"largest float below 2^31", 2147483520.0, 2147483520},
                         }),
                         fixtures::CaseName());

// Between int and double range limits the double form truncates on its own.
TEST(SimIntProperty, DoubleStoresNearTheIntLimitsTruncate) {
    // 2147483646.7 lies inside the int range and truncates to 2147483646. -2147483648.9 truncates
    // toward zero to -2147483648, so it is stored as INT_MIN rather than rejected as out of range.
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(2);
    ints->simSetFloatPropValue(0, 2147483646.7);
    EXPECT_EQ(ints->getIntAt(0), 2147483646);
    ints->simSetFloatPropValue(0, -2147483648.9);
    EXPECT_EQ(ints->getIntAt(0), INT_MIN);
}

// An int INT_MAX reads as FLT_MAX through the float paths and as INT_MAX through the int paths.
// The undefined state therefore survives either view.
TEST(SimIntProperty, ReadsAsFloatKeepUndefinedUndefined) {
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(3);
    ints->setIntAt(0, INT_MAX);
    ints->setIntAt(1, -7);
    ints->simSetIntPropValue(2, INT_MAX);
    EXPECT_EQ(ints->getVirtualAt(0), FLT_MAX);
    EXPECT_EQ(ints->getVirtualAt(1), -7.0f);
    EXPECT_FALSE(ints->isDefAt(2));
    double d = 0;
    ASSERT_TRUE(ints->simGetFloatPropValue(0, d));
    EXPECT_EQ(d, double(FLT_MAX));
    ASSERT_TRUE(ints->simGetFloatPropValue(1, d));
    EXPECT_EQ(d, -7.0);
    int v = 0;
    ASSERT_TRUE(ints->simGetIntPropValue(0, v));  // undefined comes back as INT_MAX, with true
    EXPECT_EQ(v, INT_MAX);
    // The virtual int accessors pass INT_MAX through unchanged in both directions.
    EXPECT_EQ(ints->getVirtualIntAt(0), INT_MAX);
    ints->setVirtualIntAt(1, INT_MAX);
    EXPECT_EQ(ints->getIntAt(1), INT_MAX);
}

// Codes above 2^24 have no exact float: integer access must not pass through float.
// Regression: integer access passed through float and lost codes above 2^24; mended in dbd4cd6.
TEST(SimIntProperty, IntegerAccessKeepsLargeValuesExact) {
    // 16777217 is 2^24 + 1, the first integer a float cannot hold. A path through float would
    // return 16777216.
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(1);
    ints->setVirtualIntAt(0, 16777217);
    EXPECT_EQ(ints->getIntAt(0), 16777217);
    EXPECT_EQ(ints->getVirtualIntAt(0), 16777217);
}

// Reads float values back through the simulation-grid int query, which truncates toward zero like
// the int store.
class SimFloatPropertyIntReads : public testing::TestWithParam<IntStore> {};

TEST_P(SimFloatPropertyIntReads, TruncateAndNeverOverflow) {
    const IntStore& c = GetParam();
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(1);
    floats->setFloatAt(0, static_cast<float>(c.in));
    int v = 0;
    // This read succeeds even for undefined or unrepresentable values, which come back as INT_MAX.
    ASSERT_TRUE(floats->simGetIntPropValue(0, v));
    EXPECT_EQ(v, c.stored);
}

// The virtual integer read rounds (math::round, as FloatProperty::getIntAt), unlike the simulation-grid read.
class SimFloatPropertyVirtualIntReads : public testing::TestWithParam<IntStore> {};

// Examples: 2.5 and 2.7 give 3, -2.7 gives -3 and 2.2 gives 2. Undefined, NaN and out-of-range
// values still give INT_MAX.
TEST_P(SimFloatPropertyVirtualIntReads, RoundAndNeverOverflow) {
    const IntStore& c = GetParam();
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(1);
    floats->setFloatAt(0, static_cast<float>(c.in));
    EXPECT_EQ(floats->getVirtualIntAt(0), c.stored);
}

INSTANTIATE_TEST_SUITE_P(SimFloatProperty, SimFloatPropertyVirtualIntReads,
                         testing::ValuesIn(std::vector<IntStore>{
                             {"2.7", 2.7, 3},
                             {"-2.7", -2.7, -3},
                             {"2.5", 2.5, 3},
                             {"2.2", 2.2, 2},
                             {"undefined", FLT_MAX, INT_MAX},
                             {"NaN", kNaN, INT_MAX},
                             {"above int range", 3.0e9, INT_MAX},
                         }),
                         fixtures::CaseName());

// -3.0e9 narrowed to float is still below INT_MIN, so it becomes undefined. -2147483648.0 is exact
// and maps to INT_MIN.
INSTANTIATE_TEST_SUITE_P(SimFloatProperty, SimFloatPropertyIntReads,
                         testing::ValuesIn(std::vector<IntStore>{
                             {"2.9", 2.9, 2},
                             {"-2.9", -2.9, -2},
                             {"undefined", FLT_MAX, INT_MAX},
                             {"NaN", kNaN, INT_MAX},
                             {"above int range", 3.0e9, INT_MAX},
                             {"below int range", -3.0e9, INT_MAX},
                             {"lowest float of the int range", -2147483648.0, INT_MIN},
                         }),
                         fixtures::CaseName());

// An int INT_MAX stored into a float array becomes the float undefined code FLT_MAX.
TEST(SimFloatProperty, StoresKeepUndefinedUndefined) {
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(1);
    floats->simSetIntPropValue(0, INT_MAX);
    EXPECT_EQ(floats->getFloatAt(0), FLT_MAX);
    floats->simSetIntPropValue(0, -12);
    EXPECT_EQ(floats->getFloatAt(0), -12.0f);
    floats->simSetFloatPropValue(0, 1.0e300);  // beyond the float range
    // A double beyond the float range becomes undefined, not infinity.
    EXPECT_EQ(floats->getFloatAt(0), FLT_MAX);
    floats->simSetFloatPropValue(0, -2.9);
    EXPECT_EQ(floats->getFloatAt(0), -2.9f);
    double d = 0;
    ASSERT_TRUE(floats->simGetFloatPropValue(0, d));
    // The double read widens the stored float, so the result is double(-2.9f), not -2.9.
    EXPECT_EQ(d, double(-2.9f));
    // setVirtualIntAt with INT_MAX also marks the float cell undefined.
    floats->setVirtualIntAt(0, INT_MAX);
    EXPECT_FALSE(floats->isDefAt(0));
    floats->setVirtualIntAt(0, 3);
    EXPECT_EQ(floats->getVirtualIntAt(0), 3);
}

// A setSize to the current size returns true and changes nothing: the value at index 1 and the
// lowered changed flag both stay.
TEST(SimProperty, SetSizeWithTheCurrentSizeChangesNothing) {
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(3);
    floats->setFloatAt(1, 2.0f);
    floats->setChanged(false);
    EXPECT_TRUE(floats->setSize(3));
    EXPECT_EQ(floats->getFloatAt(1), 2.0f);
    EXPECT_FALSE(floats->isChanged());

    // A real resize of the float array discards every value.
    EXPECT_TRUE(floats->setSize(4));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(floats->isDefAt(i));
    // Unlike the same-size call, a real resize raises the changed flag.
    EXPECT_TRUE(floats->isChanged());
}

// Shrinking to 2 and growing again keeps index 3's value 9, because that page stays reserved.
// Growing to SIM_PAGE + 1 reserves a second page, whose first slot (index SIM_PAGE) reads 0.
TEST(SimIntProperty, ResizeKeepsValuesWithinTheCapacity) {
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(4);
    ints->setIntAt(3, 9);
    ASSERT_TRUE(ints->setSize(2));
    ASSERT_TRUE(ints->setSize(SIM_PAGE + 1));
    EXPECT_EQ(ints->getIntAt(3), 9);
    EXPECT_EQ(ints->getIntAt(SIM_PAGE), 0);  // a newly reserved page
    // clear makes every value undefined, on both pages, without changing the size.
    ints->clear();
    for (int i : {0, 3, SIM_PAGE}) EXPECT_FALSE(ints->isDefAt(i));
}

TEST(SimProperty, FailedSetSizeKeepsSizeAndValues) {
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(3);
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(3);
    ints->setIntAt(2, 5);
    floats->setFloatAt(2, 5.0f);
    ints->setChanged(false);
    floats->setChanged(false);
    {
        sys::AllocationFaultInjector failing(1, 1);  // the first new page fails
        EXPECT_FALSE(ints->setSize(2 * SIM_PAGE));
    }
    {
        sys::AllocationFaultInjector failing(1);
        EXPECT_FALSE(floats->setSize(2 * SIM_PAGE));
    }
    // A negative size is refused as well. Like the allocation failures, it must leave the arrays
    // as they were.
    EXPECT_FALSE(ints->setSize(-1));
    EXPECT_FALSE(floats->setSize(-1));
    // After each failure, both arrays must still have size 3, hold 5 at index 2 and keep the
    // changed flag down. Index 3 must stay out of range.
    for (SimProperty* array : {static_cast<SimProperty*>(ints.get()), static_cast<SimProperty*>(floats.get())}) {
        EXPECT_EQ(array->getSize(), 3);
        EXPECT_EQ(array->getVirtualAt(2), 5.0f);
        EXPECT_FALSE(array->isChanged());
        double d = 0;
        EXPECT_FALSE(array->simGetFloatPropValue(3, d));
    }
    // Usable again: the int array keeps its values within the capacity.
    EXPECT_TRUE(ints->setSize(2 * SIM_PAGE));
    EXPECT_TRUE(floats->setSize(2 * SIM_PAGE));
    EXPECT_EQ(ints->getIntAt(2), 5);
    // Only the float array's size is checked, since a real resize of a float array discards its
    // values.
    EXPECT_EQ(floats->getSize(), 2 * SIM_PAGE);
}

// In this sequence, value writes, push_back and clear leave the flag down. deleteBuffer,
// allocateBuffer and a real setSize raise it.
TEST(SimProperty, OnlyTheBufferOperationsRaiseTheChangedFlag) {
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create();
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create();
    EXPECT_FALSE(ints->isChanged());
    EXPECT_TRUE(ints->push_back(1));
    EXPECT_TRUE(floats->push_back(1.0f));
    ints->setIntAt(0, 2);
    ints->setVirtualAt(0, 3.0f);
    ints->simSetIntPropValue(0, 4);
    floats->simSetFloatPropValue(0, 4.0);
    ints->clear();
    floats->clear();
    EXPECT_FALSE(ints->isChanged());
    EXPECT_FALSE(floats->isChanged());

    for (SimProperty* array : {static_cast<SimProperty*>(ints.get()), static_cast<SimProperty*>(floats.get())}) {
        array->deleteBuffer();
        EXPECT_TRUE(array->isChanged());
        array->setChanged(false);
        // allocateBuffer(true) raises the flag even though it was just lowered after deleteBuffer,
        // and it leaves index 0 undefined in both arrays.
        EXPECT_TRUE(array->allocateBuffer(true));
        EXPECT_TRUE(array->isChanged());
        EXPECT_FALSE(array->isDefAt(0));
        array->setChanged(false);
    }
    // 7 differs from the current size 1, so this is a real resize.
    EXPECT_TRUE(ints->setSize(7));
    EXPECT_TRUE(ints->isChanged());
}

// Exactly one page of values is pushed, so the next push needs a new page. While that allocation
// fails, push_back returns false and keeps size and contents. A retry without the injector
// succeeds.
TEST(SimProperty, PushBackPastAPageAllocatesTheNextOrKeepsTheArray) {
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create();
    for (int i = 0; i < SIM_PAGE; ++i) ASSERT_TRUE(ints->push_back(i));
    {
        sys::AllocationFaultInjector failing(1);
        EXPECT_FALSE(ints->push_back(-1));
    }
    EXPECT_EQ(ints->getSize(), SIM_PAGE);
    EXPECT_EQ(ints->getIntAt(SIM_PAGE - 1), SIM_PAGE - 1);
    ASSERT_TRUE(ints->push_back(-1));
    EXPECT_EQ(ints->getSize(), SIM_PAGE + 1);
    EXPECT_EQ(ints->getIntAt(SIM_PAGE), -1);
}

// Serialize writes a version, the Numbers part and a count, then one 4-byte float per index. Index
// 2 is never set, so its undefined value is written too.
TEST(SimFloatProperty, ArchiveHoldsVersionNumbersPartCountAndValues) {
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(3);
    floats->setFloatAt(0, 1.0f);
    floats->setFloatAt(1, -2.5f);
    Bytes bytes = storeToBytes([&](CArchive& ar) { floats->Serialize(ar); });
    const Bytes expected = {
        0,    0,    0,    0,                          // version 0
        0,    0,    0,    0,    0,    0,    0,    0,  // the Numbers part: its version 0 and the memory-saver part
        3,    0,    0,    0,                          // count
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0, 0xFF, 0xFF, 0x7F, 0x7F,
    };
    EXPECT_EQ(bytes, expected);

    // Loading into a size-7 array replaces its size with the archived count of 3, so index 3 is
    // out of range afterwards.
    shared::Ptr<SimFloatProperty> back = SimFloatProperty::create(7);
    back->setChanged(false);
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    ASSERT_EQ(back->getSize(), 3);
    EXPECT_EQ(back->getFloatAt(1), -2.5f);
    EXPECT_FALSE(back->isDefAt(2));
    int v = 0;
    EXPECT_FALSE(back->simGetIntPropValue(3, v));
}

// SIM_PAGE + 2 values span two pages, so the round trip crosses the page boundary. Index n holds n
// - 1.
TEST(SimIntProperty, ArchiveRoundTripsAsAnObjectRecord) {
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create();
    for (int i = 0; i < SIM_PAGE + 2; ++i) ASSERT_TRUE(ints->push_back(i - 1));
    Bytes bytes = storeToBytes([&](CArchive& ar) { ar.WriteObject(ints.get()); });
    shared::Ptr<SimIntProperty> back;
    // Storable::load reads the class record that WriteObject wrote. narrow gives an empty handle
    // if the loaded object is not an int array.
    loadFromBytes(bytes, [&](CArchive& ar) { back = SimIntProperty::narrow(Storable::load(ar).get()); });
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getSize(), SIM_PAGE + 2);
    EXPECT_EQ(back->getIntAt(0), -1);
    EXPECT_EQ(back->getIntAt(SIM_PAGE + 1), SIM_PAGE);
}

TEST(SimProperty, ArchiveWithABadCountThrowsAndKeepsTheArray) {
    // Twelve zero bytes: the version and the Numbers part, laid out as in the float test above.
    // Each case's count is appended after them.
    const Bytes header = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes count;
        int cause;
    };
    // A count of -1 must fail with badIndex. A count of 2 followed by only one 4-byte value must
    // fail with endOfFile.
    const Case cases[] = {
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF}, CArchiveException::badIndex},
        {"more than the bytes left", {0x02, 0x00, 0x00, 0x00, 1, 2, 3, 4}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared::Ptr<SimIntProperty> ints = SimIntProperty::create(4);
        shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(4);
        const Bytes bytes = concat({header, c.count});
        EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { ints->Serialize(ar); }); }), c.cause);
        EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { floats->Serialize(ar); }); }), c.cause);
        // After the throw, both arrays still report their earlier size of 4.
        EXPECT_EQ(ints->getSize(), 4);
        EXPECT_EQ(floats->getSize(), 4);
    }
}

// An object record whose value count runs past the end of the archive: the array the archive created is
// released with the exception (the sanitizer run checks that nothing leaks).
TEST(SimProperty, ObjectRecordWithACutCountThrowsAndLeaksNothing) {
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(3);
    Bytes bytes = storeToBytes([&](CArchive& ar) { ar.WriteObject(floats.get()); });
    bytes.resize(bytes.size() - 4);  // the last value is missing
    // archiveCause runs the load and reports the CArchiveException cause it catches. Here it must
    // be endOfFile.
    EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { Storable::load(ar); }); }),
              CArchiveException::endOfFile);
}

// The copy owns its values, so a later write to the source leaves the copy at 8. Duplicating a
// float array as an int array gives an empty handle, and so does a duplicate whose allocation
// fails.
TEST(SimProperty, DuplicateIsDeepAndFailsCleanly) {
    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(3);
    floats->setFloatAt(0, 8.0f);
    shared::Ptr<SimProperty> copy = SimProperty::duplicate(floats.get());
    ASSERT_TRUE(copy);
    floats->setFloatAt(0, 1.0f);
    EXPECT_EQ(copy->getVirtualAt(0), 8.0f);
    EXPECT_EQ(copy->getSize(), 3);
    EXPECT_FALSE(SimIntProperty::duplicate(floats.get()));

    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(3);
    sys::AllocationFaultInjector failing(1);
    EXPECT_FALSE(SimIntProperty::duplicate(ints.get()));
}

// INT_MAX counts as undefined, so the statistics see 1, 3, 3: three defined values with mean 7/3.
// The discrete histogram over 1..3 then counts 1, 0 and 2.
TEST(SimProperty, StatisticsAndHistogramSeeEveryStoredValue) {
    shared::Ptr<SimIntProperty> ints = SimIntProperty::create(4);
    ints->setIntAt(0, 1);
    ints->setIntAt(1, 3);
    ints->setIntAt(2, INT_MAX);
    ints->setIntAt(3, 3);
    StatDesc stats(false, true, false);
    ASSERT_TRUE(ints->findStatDesc(stats));
    EXPECT_FALSE(stats.isDiscrete());
    EXPECT_EQ(stats.getDefCount(), 3);
    EXPECT_DOUBLE_EQ(stats.getMean(), 7.0 / 3.0);

    HistogramDesc histogram;
    ASSERT_TRUE(histogram.initDiscrete(1, 3));
    ASSERT_TRUE(ints->findHistogram(histogram));
    EXPECT_EQ(histogram.getBins(0), std::vector<double>({1.0, 0.0, 2.0}));

    shared::Ptr<SimFloatProperty> floats = SimFloatProperty::create(3);
    floats->setFloatAt(0, -1.0f);
    floats->setFloatAt(1, 4.0f);
    // The float statistics see -1 and 4, a mean of 1.5. Index 2 stays undefined and is skipped.
    StatDesc floatStats(false, false, false);
    ASSERT_TRUE(floats->findStatDesc(floatStats));
    EXPECT_EQ(floatStats.getDefCount(), 2);
    EXPECT_DOUBLE_EQ(floatStats.getMean(), 1.5);
    EXPECT_EQ(floats->getMin(), -1.0);
    EXPECT_EQ(floats->getMax(), 4.0);
    EXPECT_EQ(floats->getMin(true), 4.0);
    // getStringAt prints 4.0f as "4" and an undefined value as "Undefined".
    EXPECT_EQ(floats->getStringAt(1), "4");
    EXPECT_EQ(floats->getStringAt(2), "Undefined");
}

}  // namespace
