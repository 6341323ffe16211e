/*
 * Tests DsEstimation, a record of an estimation type, an input tag and a factor holding a value
 * and an expression. The tests cover its defaults and setters that report whether anything
 * changed, plus localReset and tag remapping through a UniqueTagMap. They also pin its exact
 * archive layout and check that truncated records and a newer version are refused.
 */
#include "host/grid2d/DsEstimation.h"

#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DsEstimation, DefaultsSettersAndReset) {
    DsEstimation e;
    EXPECT_EQ(e.getEstimationType(), 0);
    EXPECT_FALSE(e.getInputTag().isDef());
    EXPECT_EQ(e.getFactor().get(), 1.0);
    EXPECT_TRUE(e.getFactor().getExpr().IsEmpty());

    // Each setter returns true only when the stored value changes, so repeating the same call
    // returns false.
    EXPECT_TRUE(e.setEstimationType(3));
    EXPECT_FALSE(e.setEstimationType(3));
    EXPECT_TRUE(e.setInputTag(UniqueTag(1, 2)));
    EXPECT_FALSE(e.setInputTag(UniqueTag(1, 2)));
    e.getFactor().setExpr("f");
    e.localReset();
    EXPECT_EQ(e.getEstimationType(), 0);
    EXPECT_FALSE(e.getInputTag().isDef());
    EXPECT_TRUE(e.getFactor().getExpr().IsEmpty());
}

TEST(DsEstimation, RemapsItsTag) {
    DsEstimation e;
    UniqueTagMap map;
    map.set(UniqueTag(1, 2), UniqueTag(3, 4));
    // An undefined tag is left alone and reports no change. Once (1, 2) becomes (3, 4), the map
    // has no entry for (3, 4), so a second pass returns false too.
    EXPECT_FALSE(e.applyUniqueTagMap(map));  // undefined stays undefined
    e.setInputTag(UniqueTag(1, 2));
    EXPECT_TRUE(e.applyUniqueTagMap(map));
    EXPECT_EQ(e.getInputTag(), UniqueTag(3, 4));
    EXPECT_FALSE(e.applyUniqueTagMap(map));
}

TEST(DsEstimation, ArchiveLayoutAndBadRecords) {
    DsEstimation e;
    e.setEstimationType(2);
    e.setInputTag(UniqueTag(0x0102, 0x0304));
    e.getFactor().set(0.5);
    e.getFactor().setExpr("w");
    const Bytes bytes = storeToBytes([&](CArchive& ar) { e.serialize(ar); });
    // The layout is a leading 0, the type, then the tag as UniqueTag writes itself, another 0, the
    // factor's double and its text. The check below shows that a leading 1 is refused as a newer
    // version.
    const Bytes expected = fixtures::ByteWriter()
                               .i32(0)
                               .i32(2)
                               .append(storeToBytes([](CArchive& ar) { ar << UniqueTag(0x0102, 0x0304); }))
                               .i32(0)
                               .f64(0.5)
                               .text("w")
                               .bytes();
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(storeToBytes([](CArchive& ar) { DsEstimation().serialize(ar); }).size(), 37u);

    DsEstimation back;
    loadFromBytes(bytes, [&](CArchive& ar) { back.serialize(ar); });
    EXPECT_EQ(back.getEstimationType(), 2);
    EXPECT_EQ(back.getInputTag(), UniqueTag(0x0102, 0x0304));
    EXPECT_EQ(back.getFactor().getExpr(), CString("w"));

    // Every short prefix throws and leaves the record as it was.
    for (size_t n = 0; n < bytes.size(); ++n) {
        DsEstimation kept;
        EXPECT_EQ(archiveCause([&] {
                      loadFromBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)),
                                    [&](CArchive& ar) { kept.serialize(ar); });
                  }),
                  CArchiveException::endOfFile)
            << n;
        EXPECT_EQ(kept.getEstimationType(), 0) << n;
    }
    bool newer = false;
    try {
        // A stream holding only the version 1 is refused with a thrown NewerVersionException
        // pointer. Following the MFC exception convention, it is freed with Delete.
        loadFromBytes(fixtures::ByteWriter().i32(1).bytes(), [&](CArchive& ar) { back.serialize(ar); });
    } catch (sys::NewerVersionException* ex) {
        ex->Delete();
        newer = true;
    }
    EXPECT_TRUE(newer);
}

}  // namespace
