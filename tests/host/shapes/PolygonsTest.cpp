// Point sets as polylines: unique appends, sorting along a direction with attributes, and the polygon set's
// inside test in x and y.
#include "host/shapes/Points3.h"
#include "host/shapes/Polygons3.h"

#include <gtest/gtest.h>

namespace {

TEST(Points3Order, PushBackUniqueSkipsAPresentPoint) {
    auto p = Points3::create();
    EXPECT_TRUE(p->push_back_unique(Vertex3(1, 2, 3)));
    EXPECT_TRUE(p->push_back_unique(Vertex3(1, 2, 4)));
    EXPECT_FALSE(p->push_back_unique(Vertex3(1, 2, 3)));
    EXPECT_EQ(p->getSize(), 2);
}

TEST(Points3Order, SortAlongVectorMovesAttributesAndKeepsTies) {
    auto p = Points3::create();
    const int a = p->addAttribute("a");
    const Vertex3 points[] = {{0, 0, 5}, {9, 0, 1}, {1, 0, 3}, {UNDEF_DOUBLE, 0, 0}, {5, 5, 3}};
    for (int i = 0; i < 5; ++i) {
        p->push_back(points[i]);
        p->setAt(a, i, i);
    }
    p->sortAlongVector(Vertex3::unitZ());
    const double expected[] = {1, 2, 4, 0, 3};  // z 1, 3 (first of the tie), 3, 5, then the undefined point
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->getAt(a, i), expected[i]) << i;
    EXPECT_EQ(p->getAt(0), Vertex3(9, 0, 1));
}

shared::Ptr<Polygon3> outline(std::initializer_list<Vertex3> points) {
    auto p = Polygon3::create();
    for (const Vertex3& v : points) p->push_back(v);
    return p;
}

TEST(Polygons3Set, ContainsInXAndYWithinAnyOutline) {
    auto set = Polygons3::create();
    EXPECT_FALSE(set->contains(Vertex2(0, 0)));
    set->add(outline({{1e6, 1e6, 0}, {1e6 + 10, 1e6, 50}, {1e6 + 10, 1e6 + 10, 0}, {1e6, 1e6 + 10, -9}}));
    set->add(outline({{0, 0, 0}, {1, 1, 0}}));  // two points contain nothing
    set->add(shared::Ptr<Polygon3>());
    EXPECT_EQ(set->getSize(), 2);
    EXPECT_TRUE(set->contains(Vertex2(1e6 + 5, 1e6 + 5)));
    EXPECT_FALSE(set->contains(Vertex2(1e6 + 11, 1e6 + 5)));
    EXPECT_FALSE(set->contains(Vertex2(0.5, 0.5)));
    EXPECT_FALSE(set->contains(Vertex2()));
    // A concave outline: the notch is outside.
    set->add(outline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1, 0}, {0, 4, 0}}));
    EXPECT_TRUE(set->contains(Vertex2(1, 0.5)));
    EXPECT_FALSE(set->contains(Vertex2(2, 3)));
    EXPECT_FALSE(set->getAt(5));
}

}  // namespace
