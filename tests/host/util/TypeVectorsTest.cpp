/*
 * Checks Ranges, a list of inclusive integer ranges kept in the order they were added, and
 * TypeVectors, a table of typed columns. Time columns keep TimeSpec values apart from numbers.
 * Labels are formatted by column type, and missing cells give the undefined text.
 */
#include "host/util/Ranges.h"
#include "host/util/Str.h"
#include "host/util/TypeVectors.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

TEST(Ranges, MergeBackJoinsFollowingAndOverlappingNumbers) {
    Ranges r;
    // mergeBack only looks at the last range. A number that touches or overlaps it extends it, and
    // anything else starts a new range. So (8, 12) does not join (9, 10), but (11, 20) then
    // overlaps it, giving (8, 20).
    for (int i : {2, 3, 4, 7, 9, 10}) r.mergeBack(i);
    EXPECT_EQ(r.pairs(), (Pairs{{2, 4}, {7, 7}, {9, 10}}));
    r.mergeBack(8, 12);  // starts before the last range: a range of its own
    r.mergeBack(11, 20);
    EXPECT_EQ(r.pairs(), (Pairs{{2, 4}, {7, 7}, {9, 10}, {8, 20}}));
    Ranges top;
    // Joining still works at the top of the int range.
    top.mergeBack(INT32_MAX - 1);
    top.mergeBack(INT32_MAX);
    EXPECT_EQ(top.pairs(), (Pairs{{INT32_MAX - 1, INT32_MAX}}));
}

TEST(Ranges, SetIntersectionClipsAndDropsEmptyRanges) {
    Ranges r{{-3, 1}, {4, 6}, {8, 9}, {12, 12}};
    // Each range is clipped to [0, 8]: (-3, 1) becomes (0, 1), (8, 9) becomes (8, 8), and (12, 12)
    // falls outside and is dropped.
    r.setIntersection(0, 8);
    EXPECT_EQ(r.pairs(), (Pairs{{0, 1}, {4, 6}, {8, 8}}));
    r.setIntersection(0, -1);  // an empty collection
    EXPECT_TRUE(r.empty());
}

TEST(TypeVector, TimeColumnKeepsTimesAndIsNotNumeric) {
    TypeVectors table;
    const int c = table.addColumn(str::TIME);
    table.column(c)->resize(2);
    TypeVector& column = *table.column(c);
    EXPECT_EQ(column.getType(), str::TIME);
    EXPECT_EQ(column.getTimeAt(1), TimeSpec());
    // 86400 + 3661 seconds after 1970-01-01 00:00:00 is one day, one hour, one minute and one
    // second later, which gives the label below.
    column.setTimeAt(1, TimeSpec(86400 + 3661));
    column.setAt(1, 5.0);  // ignored
    EXPECT_EQ(column.getTimeAt(1), TimeSpec(86400 + 3661));
    EXPECT_EQ(column.getAt(1), UNDEF_DOUBLE);
    EXPECT_STREQ(column.getLabelAt(1, 0, false), "1970-01-02 01:01:01");
    EXPECT_TRUE(TimeSpec(1) < TimeSpec(2));
    EXPECT_FALSE(TimeSpec(2) < TimeSpec(2));

    TypeVectors copy;
    copy.addColumn(str::TIME);
    copy.resize(1);
    copy.copyFromAt(0, table, 1);
    EXPECT_EQ(copy.column(0)->getTimeAt(0), TimeSpec(86400 + 3661));
    // Erasing row 0 moves the time from row 1 down to row 0.
    table.column(c)->eraseRanges(Ranges{{0, 0}});
    EXPECT_EQ(table.column(c)->getTimeAt(0), TimeSpec(86400 + 3661));
}

TEST(TypeVector, LabelsByType) {
    TypeVectors table;
    for (str::Type t : {str::BOOL, str::INT, str::FLOAT, str::DOUBLE, str::STRING, str::KIDTAG}) table.addColumn(t);
    table.resize(2);
    table.column(0)->setBoolAt(0, true);
    table.column(1)->setAt(0, -12.0);
    table.column(1)->setAt(1, UNDEF_DOUBLE);
    table.column(2)->setAt(0, 0.1);
    table.column(3)->setAt(0, 2.5);
    table.column(3)->setAt(1, UNDEF_DOUBLE);
    table.column(4)->setStringAt(0, "North");
    table.column(5)->setKidTagAt(0, KidTag(7));
    // Bool cells give 1 or 0. An undefined number gives str::undef() unless the last flag asks for
    // an empty text. Precision 2 gives doubles two decimals (2.50), while ints print none.
    EXPECT_STREQ(table.getLabelAt(0, 0, 2, false), "1");
    EXPECT_STREQ(table.getLabelAt(0, 1, 2, false), "0");
    EXPECT_STREQ(table.getLabelAt(1, 0, 2, false), "-12");
    EXPECT_STREQ(table.getLabelAt(1, 1, 2, false), str::undef());
    EXPECT_STREQ(table.getLabelAt(1, 1, 2, true), "");
    EXPECT_STREQ(table.getLabelAt(2, 0, str::GOOD_NO_ZEROS, false), "0.1");
    EXPECT_STREQ(table.getLabelAt(3, 0, 2, false), "2.50");
    EXPECT_STREQ(table.getLabelAt(3, 1, 2, true), "");
    EXPECT_STREQ(table.getLabelAt(4, 0, 2, false), "North");
    EXPECT_STREQ(table.getLabelAt(5, 0, 2, false), "7");
    EXPECT_STREQ(table.getLabelAt(5, 1, 2, false), str::undef());  // the undefined tag
    EXPECT_STREQ(table.getLabelAt(9, 0, 2, false), str::undef());  // no such column
    EXPECT_STREQ(table.getLabelAt(3, 5, 2, true), "");             // no such row
}

}  // namespace
