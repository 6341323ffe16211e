/*
 * Tests the raw-buffer archive helpers. sys::serializeBuffer copies bytes straight between a
 * CArchive and memory, and the vector types write a count followed by their elements, using either
 * the compact MFC count or a four-byte count. NewerVersionException builds a message that names
 * the file. Bytes travel through storeToBytes and loadFromBytes from the test support.
 * archiveCause yields the CArchiveException cause a run threw; the tests read -1 from it as
 * "nothing thrown".
 */
#include "host/util/NewerVersionException.h"
#include "host/util/SerializeBuffer.h"
#include "host/util/Vectors.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(SerializeBuffer, WritesRawBytesAndReadsThemBack) {
    int32_t values[3] = {1, -2, INT32_MAX};
    Bytes bytes = storeToBytes([&](CArchive& ar) { sys::serializeBuffer(ar, values, sizeof(values)); });
    // Three int32 values with no count prefix: 3 * 4 = 12 bytes.
    ASSERT_EQ(bytes.size(), 12u);
    int32_t back[3] = {};
    loadFromBytes(bytes, [&](CArchive& ar) { sys::serializeBuffer(ar, back, sizeof(back)); });
    EXPECT_EQ(std::memcmp(values, back, sizeof(values)), 0);
}

TEST(SerializeBuffer, ShortReadAndBadCountsThrowWithoutTouchingTheBuffer) {
    Bytes seven(7, 0xAB);
    BYTE buffer[8] = {};
    // Seven bytes cannot fill eight, so the load ends with endOfFile, and buffer[0] still being 0
    // shows nothing was copied in part.
    EXPECT_EQ(archiveCause([&] { loadFromBytes(seven, [&](CArchive& ar) { sys::serializeBuffer(ar, buffer, 8); }); }),
              CArchiveException::endOfFile);
    EXPECT_EQ(buffer[0], 0);
    // A negative byte count is refused before any reading.
    EXPECT_EQ(archiveCause([&] { loadFromBytes(seven, [&](CArchive& ar) { sys::serializeBuffer(ar, buffer, -1); }); }),
              CArchiveException::genericException);
    // A null buffer with a non-zero count is refused when storing too.
    EXPECT_EQ(archiveCause([&] { storeToBytes([&](CArchive& ar) { sys::serializeBuffer(ar, nullptr, 4); }); }),
              CArchiveException::genericException);
    // A null buffer with zero bytes is nothing to do, so nothing is thrown.
    EXPECT_EQ(archiveCause([&] { loadFromBytes(seven, [&](CArchive& ar) { sys::serializeBuffer(ar, nullptr, 0); }); }),
              -1);
}

TEST(NewerVersionException, MessageNamesTheFile) {
    try {
        // MFC style: the exception is heap-allocated, thrown by pointer and caught as its
        // CException base.
        throw new sys::NewerVersionException("project.dat");
    } catch (CException* e) {
        char text[256];
        ASSERT_TRUE(e->GetErrorMessage(text, sizeof(text)));
        // The message quotes the file name in double quotes.
        EXPECT_NE(std::strstr(text, "\"project.dat\""), nullptr) << text;
        EXPECT_NE(std::strstr(text, "newer version"), nullptr) << text;
        e->Delete();
    }
}

TEST(BaseVector, BufferFormRoundTripsInBothCountForms) {
    UniqueTagVector tags{UniqueTag(1, 2), UniqueTag::undef(), UniqueTag(3, 4)};
    // Each round trip runs once with the compact MFC count and once with the four-byte count.
    for (bool mfcCount : {true, false}) {
        Bytes bytes = storeToBytes([&](CArchive& ar) { tags.serializeBuffer(ar, mfcCount); });
        // Three 16-byte tags follow the count: 2 + 48 = 50 bytes with the compact count, 4 + 48 =
        // 52 with the four-byte count.
        EXPECT_EQ(bytes.size(), (mfcCount ? 2u : 4u) + 3 * 16);
        // back starts with a different element, so equality shows that a load replaces the
        // contents rather than appending to them.
        UniqueTagVector back{UniqueTag(7, 7)};
        loadFromBytes(bytes, [&](CArchive& ar) { back.serializeBuffer(ar, mfcCount); });
        EXPECT_EQ(back, tags);
    }
    KidTagVector empty;
    Bytes bytes = storeToBytes([&](CArchive& ar) { empty.serializeBuffer(ar, false); });
    // An empty vector writes only a four-byte zero count.
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0}));
}

TEST(BaseVector, CorruptCountsThrowAndKeepTheOldContents) {
    // Each case holds a count the loader cannot honour; the vector starts as {5, 6}, so a failed
    // load that had changed it would show.
    struct Case {
        const char* name;
        Bytes bytes;
        bool mfcCount;
    } cases[] = {
        {"negative int32 count", {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"count beyond the bytes left", {0x10, 0, 0, 0, 1, 2, 3, 4}, false},
        {"huge compact count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true},
        {"short block", {2, 0, 1, 0, 0, 0, 2, 0}, true},
    };
    for (const Case& c : cases) {
        IntVector values{5, 6};
        int cause = archiveCause(
            [&] { loadFromBytes(c.bytes, [&](CArchive& ar) { values.serializeBuffer(ar, c.mfcCount); }); });
        // Any cause is accepted; the test only requires that something was thrown.
        EXPECT_NE(cause, -1) << c.name;
        EXPECT_EQ(values, (IntVector{5, 6})) << c.name;
    }
}

TEST(BaseVector, BoolVectorIsOneBytePerElementAndReadsNonZeroAsTrue) {
    BoolVector flags(3, false);
    flags[1] = true;
    Bytes bytes = storeToBytes([&](CArchive& ar) { flags.serializeBuffer(ar, false); });
    // One byte per element follows the four-byte count of 3.
    EXPECT_EQ(bytes, (Bytes{3, 0, 0, 0, 0, 1, 0}));
    BoolVector back;
    // The loaded bytes 2 and 0xFF both read as true; only zero reads as false.
    loadFromBytes(Bytes{3, 0, 0, 0, 2, 0, 0xFF}, [&](CArchive& ar) { back.serializeBuffer(ar, false); });
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(back[0]);
    EXPECT_FALSE(back[1]);
    EXPECT_TRUE(back[2] == true);
}
