/*
 * Round-trips values through in-memory MFC archives to pin down the byte layout and the load-time
 * checks of the archive record helpers: version checks, finite-value checks, vector buffers in two
 * count forms and tag vectors. storeWith runs a writer on a storing archive and returns the bytes
 * after Close. loadWith replays bytes into a loading archive whose file is named field.arc.
 * archiveCause turns a thrown CArchiveException into its cause code, or into -1 when nothing is
 * thrown. Most tests store, sometimes alter or cut the bytes, then load and compare values, causes
 * or the bytes left.
 */
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/math/Undef.h"
#include "host/util/NewerVersionException.h"
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Close flushes the archive's buffer into the memory file, so the bytes are taken only after it.
Bytes storeWith(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    return file.bytes();
}

void loadWith(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    // The path gives the loading archive a file name, which the newer-version message is expected
    // to include.
    file.SetFilePath("/projects/field.arc");
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// MFC throws exceptions by pointer, so the cause is copied before Delete frees the object.
// Exceptions of other types pass through to the test, and -1 stands for a load that threw nothing.
int archiveCause(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    try {
        loadWith(bytes, read);
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

TEST(ArchiveRecords, VersionCheckedStoresAndRefusesNewer) {
    int returned = 0;
    Bytes bytes = storeWith([&](CArchive& ar) { returned = serializeVersionChecked(ar, 2); });
    EXPECT_EQ(returned, 2);
    // Version 2 is stored as four bytes, low byte first.
    EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0}));

    // Stored versions up to the current one load and are returned as stored.
    loadWith(Bytes{1, 0, 0, 0}, [](CArchive& ar) { EXPECT_EQ(serializeVersionChecked(ar, 2), 1); });
    loadWith(Bytes{2, 0, 0, 0}, [](CArchive& ar) { EXPECT_EQ(serializeVersionChecked(ar, 2), 2); });

    // A newer version throws the host's exception naming the file; the byte after it stays unread.
    loadWith(Bytes{3, 0, 0, 0, 0x55}, [](CArchive& ar) {
        try {
            serializeVersionChecked(ar, 2);
            FAIL() << "newer version accepted";
        } catch (sys::NewerVersionException* e) {
            EXPECT_NE(e->message().Find("field.arc"), -1);
            e->Delete();
        }
        // One byte left means exactly the four version bytes were consumed before the throw.
        EXPECT_EQ(ar.bytesLeft(), 1u);
    });
    // The storable base refuses a newer version the same way.
    loadWith(Bytes{1, 0, 0, 0}, [](CArchive& ar) {
        // Storable's current version here is 0, so a stored 1 is newer. The handler frees the MFC
        // exception and rethrows an int so EXPECT_THROW can check the type.
        EXPECT_THROW(
            {
                try {
                    Storable::serializeVersion(ar, 0);
                } catch (sys::NewerVersionException* e) {
                    e->Delete();
                    throw 1;
                }
            },
            int);
    });
}

// A stored version below 0 loaded as the oldest version (mended in 26b18ff).
TEST(ArchiveRecords, RegressionVersionBelowZeroIsRefused) {
    // Both patterns hold a negative int32; the first is -1, as the signed-bytes test shows. Each
    // must fail with badSchema from either version reader.
    for (const Bytes& bytes : {Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0x00, 0x00, 0x00, 0x80}}) {
        EXPECT_EQ(archiveCause(bytes, [](CArchive& ar) { serializeVersionChecked(ar, 2); }),
                  CArchiveException::badSchema);
        EXPECT_EQ(archiveCause(bytes, [](CArchive& ar) { Storable::serializeVersion(ar, 0); }),
                  CArchiveException::badSchema);
    }
}

// Loading refuses non-finite floating settings and keeps the field; the finite undefined value passes.
TEST(ArchiveRecords, FiniteValuesRefuseNonFiniteOnLoading) {
    // The value is written in its own type, so a double gives eight bytes and a float four,
    // matching the overload serializeFiniteValue picks on load.
    const auto bytesOf = [](auto value) { return storeWith([&](CArchive& ar) { ar << value; }); };
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        double d = 1.0;
        EXPECT_EQ(archiveCause(bytesOf(bad), [&](CArchive& ar) { serializeFiniteValue(ar, d); }),
                  CArchiveException::genericException);
        // The refused load leaves the target at its old value.
        EXPECT_EQ(d, 1.0);
        float f = 2.0f;
        EXPECT_EQ(archiveCause(bytesOf(static_cast<float>(bad)), [&](CArchive& ar) { serializeFiniteValue(ar, f); }),
                  CArchiveException::genericException);
        EXPECT_EQ(f, 2.0f);
    }
    double d = 0.0;
    // UNDEF_DOUBLE is a finite number, so it loads like any other value.
    loadWith(bytesOf(UNDEF_DOUBLE), [&](CArchive& ar) { serializeFiniteValue(ar, d); });
    EXPECT_EQ(d, UNDEF_DOUBLE);
    float f = 0.0f;
    loadWith(bytesOf(UNDEF_FLOAT), [&](CArchive& ar) { serializeFiniteValue(ar, f); });
    EXPECT_EQ(f, UNDEF_FLOAT);
}

TEST(ArchiveRecords, ValuesRoundTripInTheirWidths) {
    bool b = true;
    int i = -2;
    unsigned u = 0xA0B0C0D0u;
    // f is the largest finite float, so its trip shows the four-byte float is carried without
    // loss.
    float f = 3.4028235e38f;
    double d = 0.5;
    Bytes bytes = storeWith([&](CArchive& ar) {
        serializeValue(ar, b);
        serializeValue(ar, i);
        serializeValue(ar, u);
        serializeValue(ar, f);
        serializeValue(ar, d);
    });
    // bool takes one byte, int, unsigned and float four each, and double eight: 21 bytes.
    ASSERT_EQ(bytes.size(), 1u + 4 + 4 + 4 + 8);
    EXPECT_EQ(bytes[0], 1);
    // Any nonzero byte must load as true, not only 1.
    bytes[0] = 2;  // another writer's true
    bool b2 = false;
    int i2 = 0;
    unsigned u2 = 0;
    float f2 = 0;
    double d2 = 0;
    loadWith(bytes, [&](CArchive& ar) {
        serializeValue(ar, b2);
        serializeValue(ar, i2);
        serializeValue(ar, u2);
        serializeValue(ar, f2);
        serializeValue(ar, d2);
    });
    EXPECT_TRUE(b2);
    EXPECT_EQ(i2, -2);
    EXPECT_EQ(u2, 0xA0B0C0D0u);
    EXPECT_EQ(f2, 3.4028235e38f);
    EXPECT_EQ(d2, 0.5);
}

TEST(ArchiveRecords, SignedBytesLoadIntoUnsignedAndDirectionsAreChecked) {
    int minusOne = -1;
    const Bytes bytes = storeWith([&](CArchive& ar) { serializeValue(ar, minusOne); });
    // -1 is written as four 0xFF bytes, low byte first.
    EXPECT_EQ(bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    unsigned u = 0;
    loadWith(bytes, [&](CArchive& ar) { serializeValue(ar, u); });
    // The same bytes read as unsigned give 4294967295: the layout is shared and only the type read
    // decides the sign.
    EXPECT_EQ(u, 4294967295u);

    // A read on a storing archive, a write on a loading one.
    int cause = -1;
    try {
        storeWith([](CArchive& ar) {
            int32_t value = 0;
            // Reading from a storing archive throws writeOnly, and writing to a loading one throws
            // readOnly; MFC names the cause after the archive's mode.
            ar >> value;
        });
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::writeOnly);
    EXPECT_EQ(archiveCause(bytes, [](CArchive& ar) { ar << int32_t(1); }), CArchiveException::readOnly);
}

TEST(ArchiveRecords, VectorBufferCountForms) {
    IntVector values = {1, 2, 3};
    Bytes mfc = storeWith([&](CArchive& ar) { serializeVectorBuffer(ar, values, true); });
    // The compact form writes the count 3 in two bytes and the plain form in four; in both, the
    // elements follow as four-byte ints.
    EXPECT_EQ(mfc, (Bytes{3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    Bytes plain = storeWith([&](CArchive& ar) { serializeVectorBuffer(ar, values, false); });
    EXPECT_EQ(plain, (Bytes{3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));

    IntVector back;
    loadWith(mfc, [&](CArchive& ar) { serializeVectorBuffer(ar, back, true); });
    EXPECT_EQ(back, values);
    loadWith(plain, [&](CArchive& ar) { serializeVectorBuffer(ar, back, false); });
    EXPECT_EQ(back, values);

    IntVector empty;
    EXPECT_EQ(storeWith([&](CArchive& ar) { serializeVectorBuffer(ar, empty, false); }), (Bytes{0, 0, 0, 0}));
    // back starts full, so the emptiness check below shows that an empty record clears the target
    // instead of leaving old elements.
    back = values;
    loadWith(Bytes{0, 0, 0, 0}, [&](CArchive& ar) {
        serializeVectorBuffer(ar, back, false);
        // The four count bytes are all that an empty record consumes.
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    EXPECT_TRUE(back.empty());

    // The count form belongs to the layout: a compact-count record does not read as an int32-count one.
    DoubleVector doubles = {1.5, 2.5};
    Bytes compact = storeWith([&](CArchive& ar) { serializeVectorBuffer(ar, doubles, true); });
    DoubleVector wrong;
    // The compact record must not load as a plain one: any CArchiveException cause passes, but a
    // load that returns fails the test.
    EXPECT_NE(archiveCause(compact, [&](CArchive& ar) { serializeVectorBuffer(ar, wrong, false); }), -1);
}

TEST(ArchiveRecords, UntrustedCountsThrowBeforeAllocating) {
    IntVector v;
    // Here the count is -1. Each further case announces more elements, tags or items than the
    // bytes after it hold, and every load must throw a CArchiveException.
    EXPECT_NE(archiveCause(Bytes{0xFF, 0xFF, 0xFF, 0xFF}, [&](CArchive& ar) { serializeVectorBuffer(ar, v, false); }),
              -1);
    EXPECT_NE(
        archiveCause(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, [&](CArchive& ar) { serializeVectorBuffer(ar, v, false); }),
        -1);
    EXPECT_NE(archiveCause(Bytes{0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F},
                           [&](CArchive& ar) { serializeVectorBuffer(ar, v, true); }),
              -1);
    UniqueTagVector tags;
    EXPECT_NE(archiveCause(Bytes{0, 0, 0, 0x40}, [&](CArchive& ar) { ar >> tags; }), -1);
    PtrVector<Storable> items;
    EXPECT_NE(archiveCause(Bytes{0xFE, 0xFF, 0xFF, 0xFF}, [&](CArchive& ar) { ar >> items; }), -1);
}

// The library's catch sites see exhausted memory while a record loads as the host's memory exception.
// Regression: exhausted memory while a record loaded escaped as std::bad_alloc; mended in fa1357d.
TEST(ArchiveRecords, FailedAllocationWhileLoadingIsAMemoryException) {
    IntVector values = {1, 2, 3};
    UniqueTagVector tags = {UniqueTag(1, 2)};
    const Bytes bytes = storeWith([&](CArchive& ar) {
        serializeVectorBuffer(ar, values, false);
        ar << tags;
    });
    // Two settings of the injector, skip 0 and 1. Under each, the load of the int buffer and tag
    // vector must end in a CMemoryException, which is freed with Delete; any other exception type
    // fails the test.
    for (int skip : {0, 1}) {
        IntVector back;
        UniqueTagVector backTags;
        bool memoryException = false;
        {
            sys::AllocationFaultInjector inject(1, skip);
            try {
                loadWith(bytes, [&](CArchive& ar) {
                    serializeVectorBuffer(ar, back, false);
                    ar >> backTags;
                });
            } catch (CMemoryException* e) {
                memoryException = true;
                e->Delete();
            }
        }
        EXPECT_TRUE(memoryException) << "allocation " << skip;
    }
}

TEST(ArchiveRecords, TruncationAtEveryByteThrows) {
    IntVector values = {1, 2, 3};
    DoubleVector doubles = {1.0, -2.0};
    Bytes bytes = storeWith([&](CArchive& ar) {
        serializeVersionChecked(ar, 1);
        serializeVectorBuffer(ar, values, true);
        serializeVectorBuffer(ar, doubles, false);
    });
    // The record is 4 version bytes, 2 + 12 for the compact int buffer and 4 + 16 for the doubles,
    // 38 bytes in all. Every prefix from 0 to 37 bytes must end in endOfFile, whichever field the
    // cut falls in.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        IntVector a;
        DoubleVector b;
        EXPECT_EQ(archiveCause(prefix,
                               [&](CArchive& ar) {
                                   serializeVersionChecked(ar, 1);
                                   serializeVectorBuffer(ar, a, true);
                                   serializeVectorBuffer(ar, b, false);
                               }),
                  CArchiveException::endOfFile)
            << "prefix of " << n << " bytes";
    }
}

// A vector whose size the int32 count cannot carry (only its size is real).
struct OversizedVector {
    using value_type = int32_t;
    int32_t first = 0;
    // One more than INT32_MAX, 2147483648, the smallest size no int32 count holds.
    size_t size() const { return size_t(INT32_MAX) + 1; }
    int32_t* data() { return &first; }
    // resize does nothing, since only the store direction is exercised.
    void resize(size_t) {}
};

// Regression: the count was cut to 32 bits, writing a record whose count and block disagree; mended in fa1357d.
TEST(ArchiveRecords, VectorBufferTooLongForItsCountThrowsBeforeWriting) {
    OversizedVector values;
    for (bool mfcCount : {true, false}) {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        try {
            serializeVectorBuffer(ar, values, mfcCount);
            ADD_FAILURE() << "oversized vector stored";
        } catch (CArchiveException* e) { e->Delete(); }
        ar.Close();
        // The throw comes before the count is written, so after Close the file is empty in both
        // count forms.
        EXPECT_TRUE(file.bytes().empty());
    }
}

// A tag count is checked against the full width of a tag: a count the bytes left cannot hold throws
// before any tag is read.
// Regression: a tag count was checked against less than a tag's full width; mended in fa1357d.
TEST(ArchiveRecords, UniqueTagCountBeyondTheBytesLeftReadsNoTag) {
    UniqueTagVector tags(2, UniqueTag(1, 2));
    Bytes bytes = storeWith([&](CArchive& ar) { ar << tags; });
    // Each tag takes 16 bytes, as the round-trip test's size shows, so the altered record
    // announces 3 tags but carries 32 bytes.
    bytes[0] = 3;  // three tags announced, two stored
    UniqueTagVector back(1, UniqueTag(5, 5));
    loadWith(bytes, [&](CArchive& ar) {
        try {
            ar >> back;
            ADD_FAILURE() << "short tag vector accepted";
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
            e->Delete();
        }
        // Exactly the four count bytes were read and both tags are still unread; the target keeps
        // its old single tag.
        EXPECT_EQ(ar.bytesLeft(), 32u);
    });
    EXPECT_EQ(back, UniqueTagVector(1, UniqueTag(5, 5)));
}

TEST(ArchiveRecords, UniqueTagVectorRoundTrips) {
    // A generated tag, the undefined tag and a fixed one must all come back unchanged.
    UniqueTagVector tags = {UniqueTag::generate(), UniqueTag::undef(), UniqueTag(0x0102, 0x0304)};
    Bytes bytes = storeWith([&](CArchive& ar) { ar << tags; });
    EXPECT_EQ(bytes.size(), 4u + 3 * 16);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{3, 0, 0, 0}));
    UniqueTagVector back;
    loadWith(bytes, [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back, tags);
}

}  // namespace
