#include "celloria/calculators/TagSearch.h"

#include <gtest/gtest.h>

namespace {

TEST(TagSearch, FindLastIndexOfSearchesFromTheBack) {
    const KidTagVector tags = {KidTag(4), KidTag(0), KidTag(4), KidTag::undef(), KidTag(9)};
    struct Case {
        KidTagVector tags;
        KidTag tag;
        int expected;
    };
    const Case cases[] = {
        {tags, KidTag(4), 2},                                   // the later of two equal tags
        {tags, KidTag::null(), 1}, {tags, KidTag::undef(), 3},  // the undefined tag is a value like any other
        {tags, KidTag(9), 4},      {tags, KidTag(5), -1},      {KidTagVector(), KidTag(4), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(findLastIndexOf(c.tags, c.tag), c.expected) << c.tag.value();
}

TEST(TagSearch, FindLastIndexOfFindsTheLastEqualCell) {
    const Index3Vector cells = {Index3(1, 2, 3), Index3(0, 0, 0), Index3(1, 2, 3), Index3(3, 2, 1)};
    EXPECT_EQ(findLastIndexOf(cells, Index3(1, 2, 3)), 2);
    EXPECT_EQ(findLastIndexOf(cells, Index3(3, 2, 1)), 3);
    EXPECT_EQ(findLastIndexOf(cells, Index3(2, 1, 3)), -1);  // the same indices in another order
    EXPECT_EQ(findLastIndexOf(Index3Vector(), Index3(0, 0, 0)), -1);
}

}  // namespace
