/*
 * Checks the archive form and the undefined state of the tag types, using the storeToBytes and
 * loadFromBytes helpers. KidTag is stored as four bytes, low byte first, and UniqueTag as sixteen.
 * UniqueTagMap rewrites tags in place and reports whether anything changed.
 */
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "host/util/UniqueTagMap.h"
#include "host/util/Vectors.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <set>

TEST(KidTag, IsFourBytesAndRoundTripsThroughAnArchive) {
    static_assert(sizeof(KidTag) == 4);
    EXPECT_FALSE(KidTag().isDef());
    EXPECT_EQ(KidTag(), KidTag::undef());
    EXPECT_TRUE(KidTag::null().isDef());
    EXPECT_EQ(KidTag::null().value(), 0);

    // 0x01020304 shows the byte order, since the first stored byte is 0x04. Each read target
    // starts at 7, so a passing comparison proves the read overwrote it.
    KidTag tags[] = {KidTag(0x01020304), KidTag::undef(), KidTag(-5)};
    Bytes bytes = storeToBytes([&](CArchive& ar) {
        for (const KidTag& t : tags) ar << t;
    });
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x04, 0x03, 0x02, 0x01}));
    loadFromBytes(bytes, [&](CArchive& ar) {
        for (const KidTag& expected : tags) {
            KidTag read(7);
            ar >> read;
            EXPECT_EQ(read, expected);
        }
    });
}

TEST(UniqueTag, RoundTripsAsSixteenBytes) {
    UniqueTag tag(0x1122334455667788ull, 0x99AABBCCDDEEFF00ull);
    Bytes bytes = storeToBytes([&](CArchive& ar) { ar << tag << UniqueTag::undef(); });
    // bytes[0] and bytes[8] are the low bytes of the two 64-bit halves, so each half is written
    // low byte first.
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 0x88);
    EXPECT_EQ(bytes[8], 0x00);
    loadFromBytes(bytes, [&](CArchive& ar) {
        UniqueTag first, second(1, 1);
        ar >> first >> second;
        EXPECT_EQ(first, tag);
        EXPECT_FALSE(second.isDef());
    });
    // A truncated tag throws and leaves the target alone.
    UniqueTag target(5, 6);
    // Ten bytes end inside the second half of the tag.
    EXPECT_EQ(archiveCause([&] {
                  loadFromBytes(Bytes(bytes.begin(), bytes.begin() + 10), [&](CArchive& ar) { ar >> target; });
              }),
              CArchiveException::endOfFile);
    EXPECT_EQ(target, UniqueTag(5, 6));
}

TEST(UniqueTag, GeneratedTagsAreDefinedAndDistinct) {
    std::set<UniqueTag> seen;
    for (int i = 0; i < 1000; ++i) {
        UniqueTag tag = UniqueTag::generate();
        EXPECT_TRUE(tag.isDef());
        EXPECT_TRUE(seen.insert(tag).second);
    }
}

TEST(UniqueTagMap, ApplyRewritesMappedTagsAndReportsChanges) {
    UniqueTag a(0, 1), b(0, 2), c(0, 3), fresh(9, 9);
    UniqueTagMap map;
    map.set(a, fresh);
    map.set(b, b);                   // maps to itself: never a change
    map.set(UniqueTag::undef(), c);  // ignored

    UniqueTag tag = a;
    EXPECT_TRUE(map.apply(tag));
    EXPECT_EQ(tag, fresh);
    EXPECT_FALSE(map.apply(tag));  // fresh has no entry

    UniqueTag undefined;
    EXPECT_FALSE(map.apply(undefined));
    EXPECT_FALSE(undefined.isDef());

    // No change is reported when each tag is unmapped, self-mapped or undefined. In the second
    // vector, each occurrence of a is rewritten.
    UniqueTagVector unchanged{b, c, UniqueTag::undef()};
    EXPECT_FALSE(map.apply(unchanged));
    UniqueTagVector tags{c, a, b, a};
    EXPECT_TRUE(map.apply(tags));
    EXPECT_EQ(tags, (UniqueTagVector{c, fresh, b, fresh}));
}
