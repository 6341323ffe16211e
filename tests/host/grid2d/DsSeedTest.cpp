/*
 * Loads a fixed DsSeed archive record and checks the value, the used and enabled switches, and the
 * expression it yields. It then stores a copy back byte for byte and clears its expression, which
 * must leave the value 42. Finally it checks that a record whose leading version byte is 1 is
 * refused.
 */
#include "host/grid2d/DsSeed.h"

#include <gtest/gtest.h>

#include "host/util/NewerVersionException.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

namespace {

// version 0, the seed record (version 0, value, expression), two switch bytes
const Bytes kRecord = {0, 0, 0, 0, 0, 0, 0, 0, 42, 0, 0, 0, 3, 's', '+', '1', 1, 0};

TEST(DsSeed, ArchiveRecordAndExpression) {
    DsSeed seed;
    EXPECT_EQ(seed.get(), 1);
    loadFromBytes(kRecord, [&](CArchive& ar) { seed.serialize(ar); });
    EXPECT_EQ(seed.get(), 42);  // no active variable set: the stored value
    EXPECT_TRUE(seed.isUsed());
    EXPECT_FALSE(seed.isEnabled());
    StringVector texts;
    seed.getVariableExpr(texts);
    EXPECT_EQ(texts, StringVector{CString("s+1")});
    DsSeed copy = seed;
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { copy.serialize(ar); }), kRecord);
    copy.clearVariableExpr();
    EXPECT_TRUE(copy.getSeed().getExpr().IsEmpty());
    EXPECT_EQ(copy.get(), 42);

    // Only the first byte, the outer version, is changed, so the throw comes from the version
    // check alone.
    Bytes newer = kRecord;
    newer[0] = 1;
    bool thrown = false;
    try {
        loadFromBytes(newer, [&](CArchive& ar) { seed.serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

}  // namespace
