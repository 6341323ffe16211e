/*
 * Checks that SimPtr copies take a reference through their holder, a move hands over the existing
 * one without adding, and destruction releases it, with the counting fixture's refs field showing
 * the count.
 */
#include "host/simgrid/SimPtr.h"
#include "tests/fixtures/CountingSimHolder.h"

#include <gtest/gtest.h>

namespace {

using Qmk::Trov::SimGrid::SimPtr;
using CountingHolder = fixtures::CountingSimHolder;

TEST(SimPtr, CopiesAddAndDestructionReleasesThroughTheHolder) {
    SimPtr<int> empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_EQ(empty.holder(), nullptr);

    int value = 3;
    CountingHolder holder;
    {
        SimPtr<int> a(&value, &holder);
        {
            SimPtr<int> b = a;
            EXPECT_EQ(holder.refs, 2);
            EXPECT_EQ(*b.get(), 3);
        }
        EXPECT_EQ(holder.refs, 1);
        SimPtr<int> moved = std::move(a);
        EXPECT_EQ(holder.refs, 1);
    }
    EXPECT_EQ(holder.refs, 0);
}

}  // namespace
