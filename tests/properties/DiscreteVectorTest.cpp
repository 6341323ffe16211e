/*
 * Checks the discrete code buffers of 8, 16 and 32 bits behind DiscreteVector. It covers which
 * integer codes each width stores or refuses, how undefined codes and float values map in and out,
 * type identity and deep copies, and the archive record of a version, an element count and raw
 * codes. makeBuffer builds a buffer of the chosen width with every element undefined, and the
 * StoreCase rows drive the parameterized store test. The archive tests go through storeToBytes and
 * loadFromBytes. An undefined element reads back as INT_MAX, which the tests name UNDEF_STORED.
 */
#include "celloria/properties/DiscreteVector.h"

#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Code that getAt reports for an undefined element in every width. The StoreCase rows show that
// storing it, or storing any negative code, makes the element undefined.
constexpr int UNDEF_STORED = INT_MAX;

// One store into a 3-element buffer: the code given, whether it is accepted and what reads back (element 1
// holds 7 beforehand, so a refused store must leave 7).
struct StoreCase {
    const char* width;
    int code;
    bool accepted;
    int readBack;
};

// gtest calls this to print a case in its output, so INT_MAX and INT_MIN show as words instead of
// digits.
void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.width << " bits code ";
    if (c.code == UNDEF_STORED)
        *os << "undefined";
    else if (c.code == INT_MIN)
        *os << "lowest";
    else
        *os << c.code;
}

// Width must be "8", "16" or "32". The buffer is resized and then set undefined, so every element
// starts as UNDEF_STORED rather than zero.
shared::Ptr<DiscreteVector> makeBuffer(const char* width, int size) {
    shared::Ptr<DiscreteVector> buffer;
    if (std::strcmp(width, "8") == 0) buffer = DiscreteByteVector::create();
    if (std::strcmp(width, "16") == 0) buffer = DiscreteUShortVector::create();
    if (std::strcmp(width, "32") == 0) buffer = DiscreteUIntVector::create();
    buffer->getData()->resize(size, false);
    buffer->getData()->setUndef();
    return buffer;
}

class DiscreteVectorStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(DiscreteVectorStore, StoresWhatFitsAndRefusesTheRest) {
    const StoreCase c = GetParam();
    shared::Ptr<DiscreteVector> buffer = makeBuffer(c.width, 3);
    // Seeds element 1 with 7, so a refused store shows as 7 surviving in readBack.
    ASSERT_TRUE(buffer->setAt(1, 7));
    EXPECT_EQ(buffer->setAt(1, c.code), c.accepted);
    int code = 0;
    buffer->getAt(1, code);
    EXPECT_EQ(code, c.readBack);
    // The save-memory twins map codes the same way.
    shared::Ptr<DiscreteVector> lazy = makeBuffer(c.width, 3);
    // Same check through setAtSaveMemory, on a fresh buffer so the first half cannot leak into it.
    ASSERT_TRUE(lazy->setAtSaveMemory(1, 7));
    EXPECT_EQ(lazy->setAtSaveMemory(1, c.code), c.accepted);
    lazy->getAt(1, code);
    EXPECT_EQ(code, c.readBack);
}

// The rows probe the edges of each width. For 8 bits, 254 is the largest code kept, and 255 is
// refused just like 1000; the archive test below writes undefined as 0xFF. For 16 bits, 65534 is
// kept and 65535 refused. Negative codes, including INT_MIN, are accepted and become undefined
// rather than being refused.
INSTANTIATE_TEST_SUITE_P(
    Widths, DiscreteVectorStore,
    ::testing::Values(StoreCase{"8", 0, true, 0}, StoreCase{"8", 254, true, 254}, StoreCase{"8", 255, false, 7},
                      StoreCase{"8", 1000, false, 7}, StoreCase{"8", UNDEF_STORED, true, UNDEF_STORED},
                      StoreCase{"8", -1, true, UNDEF_STORED}, StoreCase{"8", INT_MIN, true, UNDEF_STORED},
                      StoreCase{"16", 65534, true, 65534}, StoreCase{"16", 65535, false, 7},
                      StoreCase{"16", 300, true, 300}, StoreCase{"16", -1, true, UNDEF_STORED},
                      StoreCase{"32", 2000000000, true, 2000000000}, StoreCase{"32", 2147483646, true, 2147483646},
                      StoreCase{"32", -5, true, UNDEF_STORED}, StoreCase{"32", UNDEF_STORED, true, UNDEF_STORED}),
    fixtures::PrintedName());

TEST(DiscreteVector, UndefinedBufferReadsIntMaxAndDescribesItsWidth) {
    const std::pair<const char*, const char*> widths[] = {{"8", "8 bits"}, {"16", "16 bits"}, {"32", "32 bits"}};
    for (const auto& [width, desc] : widths) {
        // 600000 elements per width; the sampled indices cover both ends and both sides of 524288.
        shared::Ptr<DiscreteVector> buffer = makeBuffer(width, 600000);
        EXPECT_EQ(buffer->getResolutionDesc(), CString(desc));
        for (unsigned i : {0u, 524287u, 524288u, 599999u}) {
            int code = 0;
            buffer->getAt(i, code);
            EXPECT_EQ(code, UNDEF_STORED) << width << " " << i;
            float value = 0.0f;
            buffer->getFloatAt(i, value);
            // An undefined element reads as FLT_MAX through the float accessor, matching INT_MAX
            // for codes.
            EXPECT_EQ(value, FLT_MAX);
        }
    }
}

TEST(DiscreteVector, FloatStoresRoundOrBecomeUndefined) {
    shared::Ptr<DiscreteVector> buffer = makeBuffer("8", 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Floats round to the nearest code with halves going up, so 2.5 gives 3. -0.4 rounds to code 0
    // rather than going negative and becoming undefined. FLT_MAX, NaN and infinity are still
    // accepted, but they store as undefined.
    const std::pair<float, int> cases[] = {{2.5f, 3},           {2.4f, 2},           {FLT_MAX, UNDEF_STORED},
                                           {nan, UNDEF_STORED}, {inf, UNDEF_STORED}, {-0.4f, 0}};
    for (const auto& [value, expected] : cases) {
        ASSERT_TRUE(buffer->setFloatAt(0, value));
        int code = 0;
        buffer->getAt(0, code);
        EXPECT_EQ(code, expected) << value;
    }
    EXPECT_FALSE(buffer->setFloatAt(0, 300.0f));  // does not fit 8 bits
    float value = 0.0f;
    // The refused 300 leaves the previous code 0, which reads back as float 0.
    buffer->getFloatAt(0, value);
    EXPECT_EQ(value, 0.0f);
}

TEST(DiscreteVector, IdentityCreationAndCopies) {
    shared::Ptr<DiscreteByteVector> bytes = DiscreteByteVector::create();
    EXPECT_TRUE(bytes->isA(DiscreteVector::ID));
    EXPECT_TRUE(bytes->isA(Shared::ID));
    EXPECT_STREQ(bytes->getBaseClassId(1), "DiscreteVector");
    // narrow returns null across sibling widths: a byte buffer is not a 16-bit buffer.
    EXPECT_EQ(DiscreteUShortVector::narrow(bytes.get()), nullptr);
    EXPECT_STREQ(bytes->GetRuntimeClass()->m_lpszClassName, "DiscreteByteVector");
    // The MFC runtime class names Storable as the base, not DiscreteVector.
    EXPECT_EQ(bytes->GetRuntimeClass()->baseClass(), RUNTIME_CLASS(Storable));
    // Both wider classes are registered by name, which lets an archive class record be resolved
    // back to them.
    EXPECT_NE(CRuntimeClass::FromName("DiscreteUShortVector"), nullptr);
    EXPECT_NE(CRuntimeClass::FromName("DiscreteUIntVector"), nullptr);
    shared::Ptr<Shared> asShared = DiscreteUIntVector::createShared();
    EXPECT_NE(DiscreteUIntVector::narrow(asShared.get()), nullptr);

    bytes->resize(3, false);
    bytes->setAt(0, 1);
    bytes->setAt(1, 2);
    bytes->setAt(2, UNDEF_STORED);
    // duplicate keeps the dynamic type, checked by narrowing the copy back to DiscreteByteVector.
    shared::Ptr<DiscreteVector> copy = DiscreteVector::duplicate(bytes.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(DiscreteByteVector::narrow(copy.get()), nullptr);
    bytes->setAt(0, 9);  // the copy is deep
    int code = 0;
    copy->getAt(0, code);
    EXPECT_EQ(code, 1);
    copy->getAt(2, code);
    EXPECT_EQ(code, UNDEF_STORED);
    // A null source gives a null pointer rather than an empty buffer.
    EXPECT_FALSE(DiscreteVector::duplicate(nullptr));
}

TEST(DiscreteVector, ByteBufferArchivesVersionCountAndRawCodes) {
    shared::Ptr<DiscreteByteVector> buffer = DiscreteByteVector::create();
    buffer->resize(10, false);
    for (unsigned i = 0; i < 10; ++i) buffer->setAt(i, int(i) == 4 ? UNDEF_STORED : int(i) * 20);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { buffer->Serialize(ar); });
    // Four bytes of version 0, then the little-endian count 10, then one byte per element: i*20 as
    // is, and 0xFF for the undefined element 4.
    const Bytes expected = {0, 0, 0, 0, 10, 0, 0, 0, 0, 20, 40, 60, 0xFF, 100, 120, 140, 160, 180};
    EXPECT_EQ(bytes, expected);

    shared::Ptr<DiscreteByteVector> loaded = DiscreteByteVector::create();
    loadFromBytes(bytes, [&](CArchive& ar) { loaded->Serialize(ar); });
    ASSERT_EQ(loaded->size(), 10);
    int code = 0;
    loaded->getAt(4, code);
    EXPECT_EQ(code, UNDEF_STORED);
    loaded->getAt(9, code);
    EXPECT_EQ(code, 180);
}

TEST(DiscreteVector, WiderBuffersArchiveTheirWidthAndRoundTripAsObjects) {
    shared::Ptr<DiscreteUShortVector> shorts = DiscreteUShortVector::create();
    shorts->resize(2, false);
    shorts->setAt(0, 65534);
    shorts->setAt(1, -1);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { shorts->Serialize(ar); });
    // Version, count 2, then two bytes per element: 65534 as FE FF, and the -1 store as FF FF, the
    // undefined code.
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

    shared::Ptr<DiscreteUIntVector> ints = DiscreteUIntVector::create();
    ints->resize(1, false);
    ints->setAt(0, 2000000000);
    // WriteObject adds a class record, so Storable::load can rebuild the 32-bit type without the
    // reader naming it.
    const Bytes object = storeToBytes([&](CArchive& ar) { ar.WriteObject(ints.get()); });
    shared::Ptr<Storable> read;
    loadFromBytes(object, [&](CArchive& ar) { read = Storable::load(ar); });
    const DiscreteVector* back = DiscreteVector::narrow(read.get());
    ASSERT_NE(DiscreteUIntVector::narrow(read.get()), nullptr);
    int code = 0;
    back->getAt(0, code);
    EXPECT_EQ(code, 2000000000);
}

TEST(DiscreteVector, CorruptArchivesThrowAndOutOfRangeElementsReadUndefined) {
    // Count larger than the bytes left, a negative count and a truncated version.
    const Bytes cases[] = {{0, 0, 0, 0, 10, 0, 0, 0, 1, 2}, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0}};
    for (const Bytes& bytes : cases) {
        shared::Ptr<DiscreteByteVector> buffer = DiscreteByteVector::create();
        // A cause other than -1 means the load threw an archive exception.
        EXPECT_NE(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { buffer->Serialize(ar); }); }), -1);
    }
    // A 32-bit element beyond INT_MAX has no code: it reads as undefined, never as a negative code.
    shared::Ptr<DiscreteUIntVector> ints = DiscreteUIntVector::create();
    loadFromBytes(Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, [&](CArchive& ar) { ints->Serialize(ar); });
    int code = 0;
    ints->getAt(0, code);
    EXPECT_EQ(code, UNDEF_STORED);
}

}  // namespace
