#include "host/util/Bools.h"

#include <gtest/gtest.h>

TEST(Bools, BitNIsBitNMod8OfByteNDiv8) {
    Bools bits(16);
    bits.set(0);
    bits.set(9);
    bits.set(15);
    ASSERT_EQ(bits.byteCount(), 2);
    EXPECT_EQ(bits.data()[0], 0x01);
    EXPECT_EQ(bits.data()[1], 0x82);
    EXPECT_EQ(bits.count(), 3);
    EXPECT_TRUE(bits[9]);
    EXPECT_FALSE(bits[8]);
    EXPECT_FALSE(bits.get(16));  // outside: false, and set there does nothing
    bits.set(-1);
    bits.set(16);
    EXPECT_EQ(bits.count(), 3);
}

TEST(Bools, ResizeFillsNewBitsAndKeepsTheTailClear) {
    Bools bits(3, true);
    EXPECT_EQ(bits.data()[0], 0x07);
    bits.resize(11, true);
    EXPECT_EQ(bits.count(), 11);
    EXPECT_EQ(bits.data()[1], 0x07);
    bits.resize(2);
    EXPECT_EQ(bits.count(), 2);
    bits.resize(5);
    EXPECT_EQ(bits.count(), 2);  // bits cut off by shrinking come back cleared

    Bools a(5), b(5);
    a.data()[0] = 0xE1;  // bits past the length are not part of the set
    b.set(0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.count(), 1);
}
