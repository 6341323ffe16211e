// Byte forms of the archive: scalars, compact counts, strings, direction errors, buffer boundaries.
#include "AllocationProbe.h"
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string pattern(size_t length) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// The expected bytes follow the written order, low byte first: bool true and false take one byte
// each (01, 00), int16 -2 is FE FF, WORD 0x1234 is 34 12, uint32 0x01020304 is 04 03 02 01, and
// float 1.0f is 00 00 80 3F. That totals 1+1+1+2+2+4+4+8+4+8 = 35 bytes with no padding between
// values.
TEST(CArchiveScalars, StoreLittleEndianRawWithBoolAsOneByte) {
    Bytes bytes = storeToBytes([](CArchive& ar) {
        ar << true << false << static_cast<BYTE>(0xAB) << static_cast<int16_t>(-2) << static_cast<WORD>(0x1234)
           << static_cast<int32_t>(-2) << static_cast<uint32_t>(0x01020304) << static_cast<int64_t>(-2) << 1.0f << -2.0;
    });
    const Bytes expected = {0x01, 0x00, 0xAB, 0xFE, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x04,
                            0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                            0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(bytes, expected);

    loadFromBytes(bytes, [](CArchive& ar) {
        // Each target starts at the opposite of what it should read, so a read that leaves its
        // target untouched fails the checks.
        bool t = false, f = true;
        BYTE b = 0;
        int16_t s = 0;
        WORD w = 0;
        int32_t i = 0;
        uint32_t u = 0;
        int64_t l = 0;
        float x = 0;
        double d = 0;
        ar >> t >> f >> b >> s >> w >> i >> u >> l >> x >> d;
        EXPECT_TRUE(t);
        EXPECT_FALSE(f);
        EXPECT_EQ(b, 0xAB);
        EXPECT_EQ(s, -2);
        EXPECT_EQ(w, 0x1234);
        EXPECT_EQ(i, -2);
        EXPECT_EQ(u, 0x01020304u);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(x, 1.0f);
        EXPECT_EQ(d, -2.0);
        // No bytes are left, so the ten reads took exactly the 35 bytes that were stored.
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
}

TEST(CArchiveScalars, AnyNonZeroByteReadsTrue) {
    for (BYTE stored : {0x00, 0x01, 0x02, 0xFF}) {
        // The start value is the opposite of the expected one, so a read that changed nothing
        // would fail.
        bool value = stored == 0;
        loadFromBytes({stored}, [&](CArchive& ar) { ar >> value; });
        EXPECT_EQ(value, stored != 0) << int(stored);
    }
}

// Counts up to 0xFFFE take two bytes. 0xFFFF is the escape, so 0xFFFF itself and anything larger
// are written as FF FF followed by a four-byte value. For example, 70000 = 0x00011170 becomes FF
// FF 70 11 01 00.
TEST(CArchiveCount, GoldenBytesAndRoundTrip) {
    struct Case {
        DWORD_PTR count;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes bytes = storeToBytes([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, c.bytes);
        loadFromBytes(bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

// 0x100000000 is one past the largest four-byte count. After the throw and Close the file is
// empty, so no partial escape bytes were buffered or flushed.
TEST(CArchiveCount, CountBeyondThe32BitFormThrowsInsteadOfTruncating) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_EQ(archiveCause([&] { ar.WriteCount(DWORD_PTR{0x100000000}); }), CArchiveException::genericException);
    ar.Close();
    EXPECT_TRUE(file.bytes().empty());
}

// Lengths up to 254 take one byte. 255 escapes to FF plus a WORD, so 255 becomes FF FF 00 and
// 65533 becomes FF FD FF. Both 0xFFFE and 0xFFFF as the WORD escape again to a DWORD, so 65534
// becomes FF FF FF FE FF 00 00. The text bytes follow the prefix unchanged.
TEST(CArchiveString, GoldenLengthPrefixAndRoundTrip) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text = pattern(c.length);
        Bytes bytes = storeToBytes([&](CArchive& ar) { ar << CString(text); });
        EXPECT_EQ(bytes, concat({c.prefix, textBytes(text)}));
        loadFromBytes(bytes, [&](CArchive& ar) {
            // The target starts non-empty, so the zero-length case proves the read replaces the
            // old content instead of appending to it.
            CString read("not empty");
            ar >> read;
            EXPECT_EQ(read.str(), text);
            EXPECT_EQ(ar.bytesLeft(), 0u);
        });
    }
}

// FF FE FF marks UTF-16. It is followed by the length in units, using the same byte, WORD and
// DWORD escapes, and then two bytes per unit. In the "word length" case, FF 2C 01 gives 300 units.
// A unit that does not fit one byte, here 0x20AC, reads as '?'.
TEST(CArchiveString, Utf16MarkedStringReadsAsNarrowText) {
    Bytes longUnits;
    // Each letter becomes a little-endian UTF-16 unit: the letter byte, then 0x00.
    for (char ch : pattern(300)) longUnits.insert(longUnits.end(), {static_cast<BYTE>(ch), 0x00});
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
    };
    const Case cases[] = {
        {"short", {0xFF, 0xFE, 0xFF, 0x02, 'h', 0x00, 'i', 0x00}, "hi"},
        {"empty", {0xFF, 0xFE, 0xFF, 0x00}, ""},
        {"word length", concat({{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}, longUnits}), pattern(300)},
        {"unit beyond one byte", {0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 0xAC, 0x20, 'b', 0x00}, "a?b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadFromBytes(c.bytes, [&](CArchive& ar) {
            CString read;
            ar >> read;
            EXPECT_EQ(read.str(), c.text);
            EXPECT_EQ(ar.bytesLeft(), 0u);
        });
    }
}

// Each marker used to start another nested read of the length: a file of markers overflowed the stack.
TEST(CArchiveString, RepeatedUtf16MarkerThrowsInsteadOfRecursing) {
    Bytes bytes;
    // This makes three million bytes of repeated markers ending in a zero length. The load must
    // fail with genericException rather than by exhausting the stack.
    for (int i = 0; i < 1000000; ++i) bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF});
    bytes.push_back(0x00);
    EXPECT_EQ(archiveCause([&] {
                  loadFromBytes(bytes, [](CArchive& ar) {
                      CString s;
                      ar >> s;
                  });
              }),
              CArchiveException::genericException);
}

// Every failing case stores a length larger than the bytes that follow. For example, FF FF FF F0
// FF FF FF is a DWORD length of 0xFFFFFFF0 with 3 bytes left. The "qword length" case escapes past
// 0xFFFFFFFF into an eight-byte value. The largest-allocation check proves the length is compared
// with the bytes left before any buffer of that size is requested. A cause of -1 means nothing was
// thrown.
TEST(CArchiveString, StoredLengthBeyondTheBytesLeftThrowsBeforeAllocating) {
    struct Case {
        const char* name;
        Bytes bytes;
        int cause;
    };
    const Case cases[] = {
        {"dword length, 3 bytes left",
         {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'},
         CArchiveException::endOfFile},
        {"qword length",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x10, 'a'},
         CArchiveException::endOfFile},
        {"utf-16 length",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},
         CArchiveException::endOfFile},
        {"one byte short", {0x04, 'a', 'b', 'c'}, CArchiveException::endOfFile},
        {"exactly the bytes left", {0x03, 'a', 'b', 'c'}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemFile file(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
        CArchive ar(&file, CArchive::load);
        CString text;
        // The probe is reset per case so that one case's allocations cannot hide another's.
        probe::resetLargestAllocation();
        EXPECT_EQ(archiveCause([&] { ar >> text; }), c.cause);
        EXPECT_LT(probe::largestAllocation(), 4096u);
    }
}

TEST(CArchiveDirection, LoadingOnStoringAndStoringOnLoadingThrowWithTheFileName) {
    // This pins the numeric value of writeOnly, so the cause numbers carried by exceptions stay
    // the same.
    EXPECT_EQ(CArchiveException::writeOnly, 4);
    using Op = std::function<void(CArchive&)>;
    struct Case {
        const char* name;
        UINT mode;
        Op op;
        int cause;
    };
    // Every read-side call on a storing archive must throw writeOnly, and every write-side call on
    // a loading archive must throw readOnly. This includes bytesLeft, ReadObject and WriteObject
    // with null.
    const Case cases[] = {
        {">> int32", CArchive::store,
         [](CArchive& ar) {
             int32_t v;
             ar >> v;
         },
         CArchiveException::writeOnly},
        {">> bool", CArchive::store,
         [](CArchive& ar) {
             bool v;
             ar >> v;
         },
         CArchiveException::writeOnly},
        {">> CString", CArchive::store,
         [](CArchive& ar) {
             CString v;
             ar >> v;
         },
         CArchiveException::writeOnly},
        {"ReadCount", CArchive::store, [](CArchive& ar) { ar.ReadCount(); }, CArchiveException::writeOnly},
        {"ReadObject", CArchive::store, [](CArchive& ar) { ar.ReadObject(nullptr); }, CArchiveException::writeOnly},
        {"Read", CArchive::store,
         [](CArchive& ar) {
             char b[2];
             ar.Read(b, 2);
         },
         CArchiveException::writeOnly},
        {"bytesLeft", CArchive::store, [](CArchive& ar) { ar.bytesLeft(); }, CArchiveException::writeOnly},
        {"<< int32", CArchive::load, [](CArchive& ar) { ar << int32_t{1}; }, CArchiveException::readOnly},
        {"<< double", CArchive::load, [](CArchive& ar) { ar << 1.0; }, CArchiveException::readOnly},
        {"<< CString", CArchive::load, [](CArchive& ar) { ar << CString("x"); }, CArchiveException::readOnly},
        {"WriteCount", CArchive::load, [](CArchive& ar) { ar.WriteCount(3); }, CArchiveException::readOnly},
        {"WriteObject", CArchive::load, [](CArchive& ar) { ar.WriteObject(nullptr); }, CArchiveException::readOnly},
        {"Write", CArchive::load, [](CArchive& ar) { ar.Write("ab", 2); }, CArchiveException::readOnly},
    };
    const Bytes content = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh eight-byte file, and the check after Abort shows the failed call
        // left that content as it was.
        CMemFile file(content.data(), static_cast<UINT>(content.size()));
        file.SetFilePath("/projects/field/settings.dat");
        CArchive ar(&file, c.mode);
        try {
            c.op(ar);
            ADD_FAILURE() << "no exception";
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, c.cause);
            // The exception carries the path set on the file, not just the operation's cause.
            EXPECT_EQ(e->m_strFileName, "/projects/field/settings.dat");
            // Exceptions are thrown as pointers, and the catcher releases them with Delete.
            e->Delete();
        }
        ar.Abort();
        EXPECT_EQ(file.bytes(), content);
    }
}

// Regression, mended in 2e4c294: a 0-byte block was copied with memcpy from its null pointer.
TEST(CArchiveBuffer, RegressionEmptyBlockFromNullPointerWritesNothing) {
    const Bytes bytes = storeToBytes([](CArchive& ar) {
        ar << static_cast<BYTE>(1);
        // The zero-length block sits between two single bytes, so any stray byte it wrote would
        // show up between 1 and 2.
        ar.Write(nullptr, 0);
        ar << static_cast<BYTE>(2);
    });
    EXPECT_EQ(bytes, (Bytes{1, 2}));
    loadFromBytes(bytes, [](CArchive& ar) {
        // A zero-length Read returns 0, and a zero-length readExact does not throw. Neither
        // consumes anything, so both stored bytes remain.
        EXPECT_EQ(ar.Read(nullptr, 0), 0u);
        ar.readExact(nullptr, 0);
        EXPECT_EQ(ar.bytesLeft(), 2u);
    });
}

// Values written one by one across many buffer refills, with a block larger than the buffer between them.
TEST(CArchiveBuffer, MixedScalarsAndLargeBlockCrossBufferBoundaries) {
    // At 100 KiB the block is far larger than the 16- and 700-byte buffers. Adding i / 251 to i *
    // 7 breaks the 256-byte period, so a chunk landing at the wrong offset would not compare
    // equal.
    Bytes block(100 * 1024);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7 + i / 251);
    auto write = [&](CArchive& ar) {
        for (int i = 0; i < 10000; ++i) {
            // The six scalar types rotate by i % 6, so neighbouring values have different widths
            // and cross buffer edges at varying offsets.
            switch (i % 6) {
            case 0: ar << static_cast<BYTE>(i); break;
            case 1: ar << static_cast<int16_t>(-i); break;
            case 2: ar << static_cast<int32_t>(i * 1000); break;
            case 3: ar << static_cast<double>(i) / 3.0; break;
            case 4: ar << (i % 4 == 0); break;
            case 5: ar << static_cast<float>(i) * 0.5f; break;
            }
            // The block follows value 5003, which is a float because 5003 % 6 is 5.
            if (i == 5003) ar.Write(block.data(), static_cast<UINT>(block.size()));
            // A string follows every 997th value, with length i % 300. So i = 0 stores an empty
            // string and i = 997 stores 97 letters.
            if (i % 997 == 0) ar << CString(pattern(static_cast<size_t>(i % 300)));
        }
    };
    const Bytes smallBuffer = storeToBytes(write, 16);
    // Identical output with a 16-byte and a 1 MiB buffer shows that buffer size has no effect on
    // the stored bytes.
    EXPECT_EQ(smallBuffer, storeToBytes(write, 1 << 20));

    for (int bufferSize : {16, 700, 1 << 20}) {
        SCOPED_TRACE(bufferSize);
        loadFromBytes(smallBuffer, [&](CArchive& ar) {
            // Mismatches are counted and checked once, so a misaligned read reports one failure
            // instead of thousands.
            int mismatches = 0;
            for (int i = 0; i < 10000; ++i) {
                bool ok = true;
                switch (i % 6) {
                case 0: {
                    BYTE v;
                    ar >> v;
                    ok = v == static_cast<BYTE>(i);
                    break;
                }
                case 1: {
                    int16_t v;
                    ar >> v;
                    ok = v == static_cast<int16_t>(-i);
                    break;
                }
                case 2: {
                    int32_t v;
                    ar >> v;
                    ok = v == i * 1000;
                    break;
                }
                case 3: {
                    double v;
                    ar >> v;
                    // Exact equality holds because the same division is repeated and the eight
                    // bytes round-trip unchanged.
                    ok = v == static_cast<double>(i) / 3.0;
                    break;
                }
                case 4: {
                    bool v;
                    ar >> v;
                    ok = v == (i % 4 == 0);
                    break;
                }
                case 5: {
                    float v;
                    ar >> v;
                    ok = v == static_cast<float>(i) * 0.5f;
                    break;
                }
                }
                if (i == 5003) {
                    Bytes read(block.size());
                    // Read returns the number of bytes it copied, and here all of them must arrive
                    // in one call.
                    EXPECT_EQ(ar.Read(read.data(), static_cast<UINT>(read.size())), read.size());
                    ok = ok && read == block;
                }
                if (i % 997 == 0) {
                    CString text;
                    ar >> text;
                    ok = ok && text.str() == pattern(static_cast<size_t>(i % 300));
                }
                mismatches += ok ? 0 : 1;
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_EQ(ar.bytesLeft(), 0u);
        });
    }
}

}  // namespace
