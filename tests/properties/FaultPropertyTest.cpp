/*
 * Checks FloatFaultProperty, a list of float values for the faces of one fault, and
 * FloatFaultsProperty, which maps KidTag values to such properties and aggregates over them. The
 * tests cover creation and resizing by face count, when UNDEF_FLOAT, NaN and infinity count as
 * undefined, limits, statistics, histograms and deep copies. They also check both archive records:
 * versions, a face count and raw floats for one fault, and a tag list followed by object records
 * for the map. Helpers build faults with known values and encode record heads. Broken, foreign and
 * truncated records are fed through loadFromBytes to see what a failed or odd load leaves behind.
 */
#include "celloria/properties/FaultProperty.h"
#include "celloria/properties/FaultsProperty.h"

#include "celloria/properties/UserPropertyStyle.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "tests/properties/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace settingstest;

// A float fault property of the given values (UNDEF_FLOAT for a face without value), marked unchanged.
shared::Ptr<FloatFaultProperty> makeFault(std::initializer_list<float> values) {
    // Faces start undefined. setChanged(false) afterwards lets tests see whether a later call
    // marks the property changed.
    shared::Ptr<FloatFaultProperty> p = FloatFaultProperty::create(static_cast<int>(values.size()));
    int face = 0;
    for (float v : values) p->setFloatAt(face++, v);
    p->setChanged(false);
    return p;
}

// A face counts as undefined here only when it reads exactly UNDEF_FLOAT.
bool allUndefined(const FloatFaultProperty& p) {
    for (int face = 0; face < p.getSize(); ++face)
        if (p.getFloatAt(face) != UNDEF_FLOAT) return false;
    return true;
}

// Cause of a CMemoryException* that `run` throws (deleted here).
bool throwsMemory(const std::function<void()>& run) {
    // Returns true only for a thrown CMemoryException*, which it deletes; other exceptions pass
    // through.
    try {
        run();
    } catch (CMemoryException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// The record head of a FloatFaultProperty: its version, the FaultProperty version, the Numbers part
// (version 0 and the memory-saver version 0) and the number of faces.
Bytes floatFaultHead(int faces) { return concat({i32(0), i32(0), i32(0), i32(0), i32(faces)}); }

TEST(FaultProperty, CreateGivesAFloatPropertyWithoutFaces) {
    // The plain factory gives the float kind, with no faces and not discrete.
    shared::Ptr<FaultProperty> p = FaultProperty::create();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isA(FloatFaultProperty::ID));
    EXPECT_TRUE(p->isA(FaultProperty::ID));
    EXPECT_TRUE(p->isA(Numbers::ID));
    EXPECT_EQ(p->getSize(), 0);
    EXPECT_FALSE(p->isDiscrete());

    shared::Ptr<FloatFaultProperty> three = FloatFaultProperty::create(3);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->getSize(), 3);
    EXPECT_TRUE(allUndefined(*three));
    // A negative face count gives a null pointer.
    EXPECT_FALSE(FloatFaultProperty::create(-1));
}

TEST(FaultProperty, SetNoFaultFaces) {
    shared::Ptr<FloatFaultProperty> p = makeFault({1.0f, 2.0f, 3.0f});
    // Asking for the current count changes nothing: the values stay and the property is not marked
    // changed.
    EXPECT_TRUE(p->setNoFaultFaces(3));
    EXPECT_EQ(p->getFloatAt(1), 2.0f);
    EXPECT_FALSE(p->isChanged());

    // A negative count is refused, with size and values left as they were.
    EXPECT_FALSE(p->setNoFaultFaces(-2));
    EXPECT_EQ(p->getSize(), 3);
    EXPECT_EQ(p->getFloatAt(2), 3.0f);
    EXPECT_FALSE(p->isChanged());

    // A new count rebuilds the values, so even the three old faces become undefined, and the
    // property is marked changed.
    EXPECT_TRUE(p->setNoFaultFaces(5));
    EXPECT_EQ(p->getSize(), 5);
    EXPECT_TRUE(allUndefined(*p));
    EXPECT_TRUE(p->isChanged());
}

TEST(FaultProperty, FailedAllocationsReportFailure) {
    shared::Ptr<FloatFaultProperty> p = makeFault({1.0f, 2.0f});
    {
        sys::AllocationFaultInjector fail(1);
        // When the buffer allocation fails, the old values are gone and the face count drops to 0
        // to match; a later resize recovers.
        EXPECT_FALSE(p->setNoFaultFaces(10));
    }
    EXPECT_EQ(p->getSize(), 0);  // the count follows the empty buffer
    EXPECT_EQ(p->getBufferLength(), 0);
    EXPECT_TRUE(p->setNoFaultFaces(4));
    EXPECT_TRUE(allUndefined(*p));
    {
        sys::AllocationFaultInjector fail(1, 1);  // the object succeeds, its values fail
        EXPECT_FALSE(FloatFaultProperty::create(10));
    }
    {
        sys::AllocationFaultInjector fail(1, 1);
        // duplicate reports the failure as null rather than returning a property without values.
        EXPECT_EQ(p->duplicate(), nullptr);
    }
}

TEST(FaultProperty, DefinednessStatisticsAndLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Faces: the undefined marker, NaN, infinity, then the defined values 0, -2 and 4.
    shared::Ptr<FloatFaultProperty> p = makeFault({UNDEF_FLOAT, nan, inf, 0.0f, -2.0f, 4.0f});
    EXPECT_FALSE(p->isDefAt(0));
    EXPECT_FALSE(p->isDefAt(1));
    EXPECT_FALSE(p->isDefAt(2));
    // NaN and infinity count as undefined, while zero is defined.
    EXPECT_TRUE(p->isDefAt(3));
    EXPECT_EQ(p->getVirtualAt(4), -2.0f);

    const Window1 all = p->getLimit(false);
    EXPECT_EQ(all.lo, -2.0);
    EXPECT_EQ(all.hi, 4.0);
    // getLimit(true) keeps only values above zero: 0 and -2 drop out, leaving [4, 4].
    const Window1 positive = p->getLimit(true);
    EXPECT_EQ(positive.lo, 4.0);
    EXPECT_EQ(positive.hi, 4.0);
    // With no defined value, both ends stay undefined.
    const Window1 none = makeFault({UNDEF_FLOAT})->getLimit(false);
    EXPECT_FALSE(isDef(none.lo));
    EXPECT_FALSE(isDef(none.hi));

    StatDesc stats(false, true, false);
    EXPECT_TRUE(p->findStatDesc(stats));
    EXPECT_FALSE(stats.isDiscrete());
    // The offered count covers every face and the defined count covers three; the mean is (0 - 2 +
    // 4) / 3 = 2/3.
    EXPECT_EQ(stats.getOfferedCount(), 6.0);
    EXPECT_EQ(stats.getDefCount(), 3);
    EXPECT_DOUBLE_EQ(stats.getMean(), 2.0 / 3.0);

    HistogramDesc histogram;
    // Three bins of width 2 over [-2, 4] get one value each (-2, 0 and 4), with the upper end
    // counted in the last bin.
    ASSERT_TRUE(histogram.initContinuous(-2.0, 4.0, 3, false));
    EXPECT_TRUE(p->findHistogram(histogram));
    EXPECT_EQ(histogram.getBins(0), (std::vector<double>{1, 1, 1}));

    // clear keeps the face count but sets every face undefined and marks the change.
    p->clear();
    EXPECT_TRUE(allUndefined(*p));
    EXPECT_TRUE(p->isChanged());
}

TEST(FaultProperty, CopiesAreDeep) {
    shared::Ptr<FloatFaultProperty> p = makeFault({1.0f, 2.0f});
    shared::Ptr<FaultProperty> copy = FaultProperty::duplicate(p.get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isA(FloatFaultProperty::ID));
    // Writing through the copy's virtual accessor leaves the source's 1.0 in place.
    copy->setVirtualAt(0, 9.0f);
    EXPECT_EQ(p->getFloatAt(0), 1.0f);
    EXPECT_EQ(copy->getVirtualAt(1), 2.0f);
    // A non-fault object duplicates to null.
    EXPECT_FALSE(FaultProperty::duplicate(UserPropertyStyle::create().get()));
}

TEST(FaultPropertyArchive, RecordAndRoundTrip) {
    shared::Ptr<FloatFaultProperty> p = makeFault({1.5f, UNDEF_FLOAT});
    const Bytes bytes = storeToBytes([&](CArchive& ar) { p->Serialize(ar); });
    // A head of four zero versions and face count 2, then the raw floats, including the undefined
    // marker.
    EXPECT_EQ(bytes, concat({floatFaultHead(2), f32(1.5f), f32(UNDEF_FLOAT)}));

    // A target of 7 faces ends with the stored 2, and the load marks it changed.
    shared::Ptr<FloatFaultProperty> back = FloatFaultProperty::create(7);
    back->setChanged(false);
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_EQ(back->getSize(), 2);
    EXPECT_EQ(back->getFloatAt(0), 1.5f);
    EXPECT_FALSE(back->isDefAt(1));
    EXPECT_TRUE(back->isChanged());

    // Released values are stored undefined, so the record still holds what it announces.
    p->deleteBuffer();
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { p->Serialize(ar); }),
              concat({floatFaultHead(2), f32(UNDEF_FLOAT), f32(UNDEF_FLOAT)}));
}

TEST(FaultPropertyArchive, ValuesSpanPagesWithoutCount) {
    const int faces = 200000;
    shared::Ptr<FloatFaultProperty> p = FloatFaultProperty::create(faces);
    for (int face = 0; face < faces; ++face) p->setFloatAt(face, float(face));
    const Bytes bytes = storeToBytes([&](CArchive& ar) { p->Serialize(ar); });
    // A 20-byte head and four bytes for each face, with nothing between pages.
    ASSERT_EQ(bytes.size(), 20u + 800000u);
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 24), f32(0.0f));
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), f32(199999.0f));

    shared::Ptr<FloatFaultProperty> back = FloatFaultProperty::create();
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    ASSERT_EQ(back->getSize(), faces);
    // Faces on both sides of 131072 check the crossing between pages.
    for (int face : {0, 131071, 131072, 199999}) EXPECT_EQ(back->getFloatAt(face), float(face)) << face;
}

TEST(FaultPropertyArchive, UntrustedCountsAndFailedAllocations) {
    shared::Ptr<FloatFaultProperty> p = makeFault({1.0f});
    const auto loadInto = [&](const Bytes& bytes) { loadFromBytes(bytes, [&](CArchive& ar) { p->Serialize(ar); }); };
    // A negative count is refused with badIndex before the property is touched, so its one face
    // keeps 1.0.
    EXPECT_EQ(archiveCause([&] { loadInto(floatFaultHead(-1)); }), CArchiveException::badIndex);
    EXPECT_EQ(p->getSize(), 1);
    EXPECT_EQ(p->getFloatAt(0), 1.0f);
    // Three faces announced but only two given ends in endOfFile, and the old size survives.
    EXPECT_EQ(archiveCause([&] {
                  loadInto(concat({floatFaultHead(3), f32(1), f32(2)}));
              }),
              CArchiveException::endOfFile);
    EXPECT_EQ(p->getSize(), 1);
    // A huge count with no values behind it also ends in endOfFile.
    EXPECT_EQ(archiveCause([&] { loadInto(floatFaultHead(1 << 30)); }), CArchiveException::endOfFile);

    // Setting the FloatFaultProperty version to 1 must raise the newer-version error.
    Bytes newer = concat({floatFaultHead(1), f32(1)});
    newer[0] = 1;
    EXPECT_TRUE(throwsNewerVersion([&] { loadInto(newer); }));

    const Bytes good = concat({floatFaultHead(2), f32(1), f32(2)});
    {
        sys::AllocationFaultInjector fail(1);
        // A valid record whose values cannot be allocated throws CMemoryException* and leaves the
        // property at 0 faces; reloading without injection then succeeds.
        EXPECT_TRUE(throwsMemory([&] { loadInto(good); }));
    }
    EXPECT_EQ(p->getSize(), 0);
    loadInto(good);
    EXPECT_EQ(p->getFloatAt(1), 2.0f);
}

// Faults 1 and 2 with 10 and 5 faces; fault 1 holds values in [1, 5], fault 2 in [-2, 3].
shared::Ptr<FloatFaultsProperty> makeFaults() {
    shared::Ptr<FloatFaultsProperty> faults = FloatFaultsProperty::create();
    faults->getFaultProperty(KidTag(1), true)->setNoFaultFaces(10);
    faults->getFaultProperty(KidTag(2), true)->setNoFaultFaces(5);
    faults->setFaultPropertyValue(KidTag(1), 0, 1.0f);
    faults->setFaultPropertyValue(KidTag(1), 9, 5.0f);
    faults->setFaultPropertyValue(KidTag(2), 0, 3.0f);
    faults->setFaultPropertyValue(KidTag(2), 4, -2.0f);
    return faults;
}

TEST(FaultsProperty, LookUpCreateAndRemove) {
    shared::Ptr<FloatFaultsProperty> faults = FloatFaultsProperty::create();
    // A lookup without create returns null and adds no entry.
    EXPECT_EQ(faults->getFaultProperty(KidTag(7), false), nullptr);
    EXPECT_EQ(faults->getNoFaultProperties(), 0);
    FaultProperty* created = faults->getFaultProperty(KidTag(7), true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getSize(), 0);
    // The created property is held only by the container, so its reference count is 1.
    EXPECT_EQ(created->getRefCount(), 1);
    // A second create call returns the same entry, not a new one.
    EXPECT_EQ(faults->getFaultProperty(KidTag(7), true), created);
    EXPECT_EQ(faults->getNoFaultProperties(), 1);
    EXPECT_TRUE(faults->hasFaultProperty(KidTag(7)));
    EXPECT_FALSE(faults->hasFaultProperty(KidTag(8)));

    faults->getFaultProperty(KidTag(8), true);
    // Removing an absent tag is a no-op.
    faults->removeFaultProperty(KidTag(9));
    EXPECT_EQ(faults->getNoFaultProperties(), 2);
    faults->removeFaultProperty(KidTag(7));
    EXPECT_EQ(faults->getNoFaultProperties(), 1);
    EXPECT_FALSE(faults->hasFaultProperty(KidTag(7)));
    EXPECT_NE(faults->getFaultProperty(KidTag(8)), nullptr);
}

TEST(FaultsProperty, ValueAccessByTagAndFace) {
    shared::Ptr<FloatFaultsProperty> faults = makeFaults();
    EXPECT_EQ(faults->getFaultPropertyValue(KidTag(1), 9), 5.0f);
    // A face never set reads UNDEF_FLOAT.
    EXPECT_EQ(faults->getFaultPropertyValue(KidTag(2), 1), UNDEF_FLOAT);

    // Setting a value for an unknown tag does not create a property, and reading it gives
    // UNDEF_FLOAT.
    faults->setFaultPropertyValue(KidTag(3), 0, 1.0f);
    EXPECT_FALSE(faults->hasFaultProperty(KidTag(3)));
    EXPECT_EQ(faults->getNoFaultProperties(), 2);
    EXPECT_EQ(faults->getFaultPropertyValue(KidTag(3), 0), UNDEF_FLOAT);

    // Faces outside [0, faces) are neither written nor read.
    for (int face : {-1, 5, 1 << 20}) {
        faults->setFaultPropertyValue(KidTag(2), face, 8.0f);
        EXPECT_EQ(faults->getFaultPropertyValue(KidTag(2), face), UNDEF_FLOAT) << face;
    }
}

TEST(FaultsProperty, InfoLimitsAndStatistics) {
    shared::Ptr<FloatFaultsProperty> faults = makeFaults();
    StringVector lines{CString("before")};
    faults->findInfo(lines, false);
    // findInfo appends after the existing lines: an empty line, then the total face count 10 + 5 =
    // 15. With true it appends the label instead of the number.
    EXPECT_EQ(lines, (StringVector{CString("before"), CString(""), CString("15")}));
    lines.clear();
    faults->findInfo(lines, true);
    EXPECT_EQ(lines, (StringVector{CString(""), CString("Total number of fault faces")}));

    Window1 limit = faults->getLimit(false);
    EXPECT_EQ(limit.lo, -2.0);
    EXPECT_EQ(limit.hi, 5.0);
    // The positive-only limit takes 1..5 from fault 1, adds 3 from fault 2, and drops -2.
    limit = faults->getLimit(true);
    EXPECT_EQ(limit.lo, 1.0);
    EXPECT_EQ(limit.hi, 5.0);
    faults->getFaultProperty(KidTag(4), true)->setNoFaultFaces(3);  // no defined value
    // A fault whose faces are all undefined leaves the union of limits unchanged.
    limit = faults->getLimit(false);
    EXPECT_EQ(limit.lo, -2.0);
    EXPECT_EQ(limit.hi, 5.0);

    const Window1 empty = FloatFaultsProperty::create()->getLimit(false);
    EXPECT_FALSE(isDef(empty.lo));
    EXPECT_FALSE(isDef(empty.hi));

    StatDesc stats;
    EXPECT_TRUE(faults->findStatDesc(stats));
    EXPECT_EQ(stats.getDefCount(), 4);
    // The offered count covers all 10 + 5 + 3 faces of the three faults; the defined count covers
    // the four set values.
    EXPECT_EQ(stats.getOfferedCount(), 18.0);
    StatDesc none;
    // With no faults there are no statistics.
    EXPECT_FALSE(FloatFaultsProperty::create()->findStatDesc(none));
    HistogramDesc histogram;
    // Seven bins of width 1 over [-2, 5]: -2 lands in the first, 1 in the fourth, 3 in the sixth
    // and 5 in the last.
    ASSERT_TRUE(histogram.initContinuous(-2.0, 5.0, 7, false));
    EXPECT_TRUE(faults->findHistogram(histogram));
    EXPECT_EQ(histogram.getBins(0), (std::vector<double>{1, 0, 0, 1, 0, 1, 1}));
}

TEST(FaultsProperty, CopiesAreDeep) {
    shared::Ptr<FloatFaultsProperty> faults = makeFaults();
    shared::Ptr<FloatFaultsProperty> copy = FloatFaultsProperty::duplicate(faults.get());
    ASSERT_TRUE(copy);
    // Each child property is copied, not shared: the pointers differ and each copy has reference
    // count 1.
    EXPECT_NE(copy->getFaultProperty(KidTag(1), false), faults->getFaultProperty(KidTag(1), false));
    copy->setFaultPropertyValue(KidTag(1), 0, 42.0f);
    EXPECT_EQ(faults->getFaultPropertyValue(KidTag(1), 0), 1.0f);
    EXPECT_EQ(copy->getFaultPropertyValue(KidTag(2), 4), -2.0f);
    EXPECT_EQ(copy->getFaultProperty(KidTag(2), false)->getRefCount(), 1);
    // The float container refuses to duplicate a plain FaultsProperty, while the base duplicate
    // accepts the float one.
    EXPECT_FALSE(FloatFaultsProperty::duplicate(FaultsProperty::create().get()));
    EXPECT_TRUE(FaultsProperty::duplicate(faults.get()));
}

// Stores the container through Serialize into a fresh byte buffer.
Bytes storeFault(FaultsProperty& faults) {
    return storeToBytes([&](CArchive& ar) { faults.Serialize(ar); });
}

TEST(FaultsPropertyArchive, Record) {
    shared::Ptr<FloatFaultsProperty> faults = FloatFaultsProperty::create();
    faults->getFaultProperty(KidTag(5), true)->setNoFaultFaces(1);
    faults->setFaultPropertyValue(KidTag(5), 0, 2.5f);
    // Three versions, the tag list as a count and raw tags, then the property count and each
    // property as a full object record: class record, fault head and value.
    EXPECT_EQ(storeFault(*faults),
              concat({i32(0), i32(0), i32(0),  // FloatFaults, Faults, MemorySaver versions
                      i32(1), i32(5),          // the tags: plain count, raw int32
                      i32(1), newClassRecord("FloatFaultProperty"), floatFaultHead(1), f32(2.5f)}));
}

TEST(FaultsPropertyArchive, RoundTripKeepsOrderAndValues) {
    shared::Ptr<FloatFaultsProperty> faults = makeFaults();
    faults->getFaultProperty(KidTag(-3), true);  // a fault without faces
    shared::Ptr<FloatFaultsProperty> back = FloatFaultsProperty::create();
    // An entry the load must drop, since loading replaces the whole map.
    back->getFaultProperty(KidTag(99), true);
    loadFromBytes(storeFault(*faults), [&](CArchive& ar) { back->Serialize(ar); });
    // Storing what was loaded gives the same bytes, so order and values survive, including the
    // negative tag.
    EXPECT_EQ(storeFault(*back), storeFault(*faults));
    ASSERT_EQ(back->getNoFaultProperties(), 3);
    EXPECT_FALSE(back->hasFaultProperty(KidTag(99)));
    EXPECT_EQ(back->getFaultPropertyValue(KidTag(1), 9), 5.0f);
    EXPECT_EQ(back->getFaultPropertyValue(KidTag(2), 4), -2.0f);
    for (int t : {1, 2, -3}) {
        const FaultProperty* property = back->getFaultProperty(KidTag(t));
        ASSERT_NE(property, nullptr);
        // Loaded properties come back marked changed and owned only by the container.
        EXPECT_TRUE(property->isChanged());
        EXPECT_EQ(property->getRefCount(), 1);
    }
}

TEST(FaultsPropertyArchive, ForeignAndNullEntriesLoadAsNullAndAreSkipped) {
    shared::Ptr<FloatFaultProperty> fault = makeFault({4.0f, 6.0f});
    shared::Ptr<UserPropertyStyle> foreign = UserPropertyStyle::create();
    const Bytes bytes = storeToBytes([&](CArchive& ar) {
        // A hand-written record: three zero versions, tags 1, 2 and 3, then three objects, which
        // are a UserPropertyStyle, a null and a fault.
        ar << int32_t(0) << int32_t(0) << int32_t(0) << int32_t(3) << int32_t(1) << int32_t(2) << int32_t(3)
           << int32_t(3);
        ar.WriteObject(foreign.get());
        ar.WriteObject(nullptr);
        ar.WriteObject(fault.get());
    });
    shared::Ptr<FloatFaultsProperty> faults = FloatFaultsProperty::create();
    loadFromBytes(bytes, [&](CArchive& ar) { faults->Serialize(ar); });
    // The foreign object and the null keep their tags as null entries, and all three entries
    // count.
    ASSERT_EQ(faults->getNoFaultProperties(), 3);
    EXPECT_TRUE(faults->hasFaultProperty(KidTag(1)));
    // create does not replace a null entry, and the entry count stays 3.
    EXPECT_EQ(faults->getFaultProperty(KidTag(1), true), nullptr);
    EXPECT_EQ(faults->getFaultProperty(KidTag(2)), nullptr);
    EXPECT_EQ(faults->getNoFaultProperties(), 3);
    EXPECT_EQ(faults->getFaultPropertyValue(KidTag(1), 0), UNDEF_FLOAT);
    // Writing to a null entry is ignored rather than creating a property there.
    faults->setFaultPropertyValue(KidTag(2), 0, 1.0f);

    StringVector lines;
    faults->findInfo(lines, false);
    // Totals, limits and statistics skip the null entries and see only the two faces under tag 3.
    EXPECT_EQ(lines.back(), "2");
    const Window1 limit = faults->getLimit(false);
    EXPECT_EQ(limit.lo, 4.0);
    EXPECT_EQ(limit.hi, 6.0);
    StatDesc stats;
    EXPECT_TRUE(faults->findStatDesc(stats));
    EXPECT_EQ(stats.getDefCount(), 2);
    EXPECT_FALSE(faults->saveMemory());
    // Duplicating carries the null entries along with the real fault.
    shared::Ptr<FloatFaultsProperty> copy = FloatFaultsProperty::duplicate(faults.get());
    EXPECT_EQ(copy->getNoFaultProperties(), 3);
    EXPECT_EQ(copy->getFaultPropertyValue(KidTag(3), 1), 6.0f);
}

TEST(FaultsPropertyArchive, BrokenRecordsChangeNothing) {
    shared::Ptr<FloatFaultsProperty> faults = makeFaults();
    const auto loadInto = [&](const Bytes& bytes) {
        loadFromBytes(bytes, [&](CArchive& ar) { faults->Serialize(ar); });
    };
    // Two tags, one property: the lists would not pair up.
    shared::Ptr<FloatFaultProperty> fault = makeFault({1.0f});
    const Bytes mismatched = storeToBytes([&](CArchive& ar) {
        // Versions, two tags, but a property count of 1.
        ar << int32_t(0) << int32_t(0) << int32_t(0) << int32_t(2) << int32_t(1) << int32_t(2) << int32_t(1);
        ar.WriteObject(fault.get());
    });
    // The tag and property lists must pair up, so the mismatch fails the load.
    EXPECT_NE(archiveCause([&] { loadInto(mismatched); }), -1);
    // A negative tag count gives badIndex.
    EXPECT_EQ(archiveCause([&] { loadInto(concat({i32(0), i32(0), i32(0), i32(-1)})); }), CArchiveException::badIndex);
    EXPECT_EQ(archiveCause([&] {
                  // 1000 tags announced with only one present runs out of bytes.
                  loadInto(concat({i32(0), i32(0), i32(0), i32(1000), i32(1)}));
              }),
              CArchiveException::endOfFile);
    EXPECT_EQ(archiveCause([&] {
                  // No tags and a negative property count give badIndex.
                  loadInto(concat({i32(0), i32(0), i32(0), i32(0), i32(-4)}));
              }),
              CArchiveException::badIndex);
    // A version of 1 in the second slot or the first must raise the newer-version error.
    EXPECT_TRUE(throwsNewerVersion([&] { loadInto(concat({i32(0), i32(1)})); }));
    EXPECT_TRUE(throwsNewerVersion([&] { loadInto(concat({i32(1)})); }));

    const Bytes full = storeFault(*makeFaults());
    // Every seventh-byte cut of a valid record, starting with the empty one, must fail with an
    // archive exception.
    for (size_t n = 0; n < full.size(); n += 7) {
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_NE(archiveCause([&] { loadInto(cut); }), -1) << n;
    }
    // After all these failed loads, the container still holds its two faults and their values.
    ASSERT_EQ(faults->getNoFaultProperties(), 2);
    EXPECT_EQ(faults->getFaultPropertyValue(KidTag(1), 9), 5.0f);
}

}  // namespace
