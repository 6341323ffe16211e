// Equally spaced samples of a function over its x range.
#include "host/shapes/Function2.h"

#include <gtest/gtest.h>

namespace {

TEST(Function2, EqualSpacedValuesCoverTheRange) {
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(10.0, 0.0);
    f->addPoint(20.0, 100.0);
    FloatVector values{1.0f};
    f->findEqualSpacedYvalues(values, 5, true);
    EXPECT_EQ(values, FloatVector({0.0f, 25.0f, 50.0f, 75.0f, 100.0f}));
    f->findEqualSpacedYvalues(values, 1, true);
    EXPECT_EQ(values, FloatVector({50.0f}));
    f->findEqualSpacedYvalues(values, 4, false);
    EXPECT_EQ(values, FloatVector({12.5f, 37.5f, 62.5f, 87.5f}));
    f->findEqualSpacedYvalues(values, 0, true);
    EXPECT_TRUE(values.empty());
    f->findEqualSpacedYvalues(values, -3, true);
    EXPECT_TRUE(values.empty());

    shared::Ptr<Function2> empty = Function2::create();
    empty->findEqualSpacedYvalues(values, 3, true);
    EXPECT_EQ(values, FloatVector(3, UNDEF_FLOAT));
    // A single point: every sample is that point.
    empty->addPoint(4.0, -2.0);
    empty->findEqualSpacedYvalues(values, 2, true);
    EXPECT_EQ(values, FloatVector({-2.0f, -2.0f}));
}

}  // namespace
