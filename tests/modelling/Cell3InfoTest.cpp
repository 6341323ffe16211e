/*
 * Checks the per-cell record and its array. A new record starts undefined with well index 0. Each
 * setter returns true only when the stored value changes. The float and int values convert into
 * each other without an undefined value becoming a number. The array's limit and mean skip
 * undefined and NaN entries. recordsOf sets only the float value of each record, so every other
 * field keeps its default.
 */
#include "celloria/modelling/Cell3Info.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// The undefined float as the record reports it; the checks compare it with ==, so it must match
// exactly.
constexpr float undefFloat = 3.4028235e38f;
// The array treats NaN like the undefined value, as the limit and mean checks below show.
const float nan = std::numeric_limits<float>::quiet_NaN();

// One record per value, in the given order; an empty list gives an empty array.
Cell3InfoArray recordsOf(std::initializer_list<float> values) {
    Cell3InfoArray records;
    for (float v : values) {
        Cell3Info record;
        record.setFloatValue(v);
        records.push_back(record);
    }
    return records;
}

TEST(Cell3Info, NewRecordIsUndefinedWithWellZero) {
    const Cell3Info record;
    EXPECT_FALSE(record.getCell().isDef());
    EXPECT_FALSE(isDef(record.getCenter().x));
    EXPECT_FALSE(isDef(record.getCenter().y));
    EXPECT_FALSE(isDef(record.getCenter().z));
    EXPECT_EQ(record.getFloatValue(), undefFloat);
    EXPECT_EQ(record.getIntValue(), INT_MAX);
    EXPECT_EQ(record.getWellIndex(), 0);
}

TEST(Cell3Info, SettersReportOnlyAChange) {
    Cell3Info record;
    EXPECT_TRUE(record.setCell(Index3(1, 2, 3)));
    EXPECT_FALSE(record.setCell(Index3(1, 2, 3)));
    EXPECT_TRUE(record.setCell(Index3(1, 2, 4)));
    EXPECT_TRUE(record.setCenter(Vertex3(1.0, 2.0, 3.0)));
    EXPECT_FALSE(record.setCenter(Vertex3(1.0, 2.0, 3.0)));
    EXPECT_TRUE(record.setCenter(Vertex3(1.0, 2.0, 3.5)));
    EXPECT_TRUE(record.setFloatValue(1.5f));
    EXPECT_FALSE(record.setFloatValue(1.5f));
    EXPECT_TRUE(record.setIntValue(7));
    EXPECT_FALSE(record.setIntValue(7));
    // A new record already holds well index 0, so setting 0 changes nothing and returns false.
    EXPECT_FALSE(record.setWellIndex(0));
    EXPECT_TRUE(record.setWellIndex(2));
    EXPECT_TRUE(record.setValue(3));
    EXPECT_FALSE(record.setValue(3));
    // setValue(3) stored the float 3.0 as well, so setting 3.0f afterwards changes neither value
    // and returns false.
    EXPECT_FALSE(record.setValue(3.0f));
}

// The two values stay in step; an undefined value never turns into a number on the way (the int UNDEF_INT
// gives the undefined float, not 2147483648.0).
TEST(Cell3Info, SetValueConvertsBothWays) {
    struct Case {
        float in;
        int expectInt;
    };
    // 2.6 rounds to 3 and -2.5 to -3, so halves go away from zero. The undefined float, NaN and
    // 3.0e9 (beyond INT_MAX) all give INT_MAX rather than a wrapped or truncated number.
    for (const Case& c :
         {Case{2.6f, 3}, Case{-2.5f, -3}, Case{undefFloat, INT_MAX}, Case{nan, INT_MAX}, Case{3.0e9f, INT_MAX}}) {
        Cell3Info record;
        record.setValue(c.in);
        EXPECT_EQ(record.getIntValue(), c.expectInt) << c.in;
    }
    Cell3Info record;
    record.setValue(7);
    EXPECT_EQ(record.getFloatValue(), 7.0f);
    EXPECT_EQ(record.getIntValue(), 7);
    // INT_MAX is the undefined integer, so the float side becomes the undefined float and the
    // whole record counts as undefined.
    record.setValue(INT_MAX);
    EXPECT_EQ(record.getFloatValue(), undefFloat);
    EXPECT_FALSE(record.isDefined());
}

TEST(Cell3InfoArray, LimitAndMeanSkipUndefinedValues) {
    Window1 limit;
    // Only 1 and 5 are defined, so they alone bound the limit; the undefined float and NaN are
    // skipped.
    EXPECT_TRUE(recordsOf({1.0f, undefFloat, 5.0f, nan}).findLimit(limit));
    EXPECT_EQ(limit.lo, 1.0);
    EXPECT_EQ(limit.hi, 5.0);
    // With no defined value, findLimit returns false and sets both ends to the undefined float.
    EXPECT_FALSE(recordsOf({undefFloat, nan}).findLimit(limit));
    EXPECT_EQ(limit.lo, double(undefFloat));
    EXPECT_EQ(limit.hi, double(undefFloat));

    // The mean of 1 and 2 only. An empty array, or one holding only undefined values, gives the
    // undefined float rather than dividing by zero.
    EXPECT_EQ(recordsOf({1.0f, 2.0f, undefFloat}).findMean(), 1.5f);
    EXPECT_EQ(recordsOf({}).findMean(), undefFloat);
    EXPECT_EQ(recordsOf({undefFloat}).findMean(), undefFloat);
}

TEST(Cell3InfoArray, EraseAtRemovesOnePosition) {
    Cell3InfoArray records = recordsOf({1.0f, 2.0f, 3.0f});
    // Indices 5 and -1 are out of range and leave the array untouched, so only the middle record
    // is removed.
    records.eraseAt(1);
    records.eraseAt(5);
    records.eraseAt(-1);
    ASSERT_EQ(records.getSize(), 2);
    EXPECT_EQ(records[0].getFloatValue(), 1.0f);
    EXPECT_EQ(records[1].getFloatValue(), 3.0f);
}

}  // namespace
