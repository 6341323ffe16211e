/*
 * Checks MakePropertyStyle: its defaults, the mapping between method names and numbers, its zone
 * and segment value table, and its archive format. Stored records are loaded back through an MFC
 * CArchive over a CMemFile. Hand-built byte records of versions 4, 10 and 11 to 16 are loaded the
 * same way, and each load compares the bytes consumed with the record's size, so a reader that
 * takes too much or too little fails. The remaining tests resolve well traces through a map-backed
 * DataLocator and check copying, expression lists and tag maps.
 */
#include "celloria/calculators/MakePropertyStyle.h"
#include "host/base/DataLocator.h"
#include "host/math/Undef.h"
#include "host/util/NewerVersionException.h"
#include "host/util/RecordingSink.h"
#include "host/util/UniqueTagMap.h"
#include "host/wells/WellTrace3.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Little-endian record builder for hand-made archives.
struct Rec {
    // Bytes are appended in the order the loader reads them.
    Bytes b;
    template <class T>
    Rec& raw(T v) {
        const size_t at = b.size();
        b.resize(at + sizeof(T));
        std::memcpy(b.data() + at, &v, sizeof(T));
        return *this;
    }
    Rec& i32(int32_t v) { return raw(v); }
    Rec& u32(uint32_t v) { return raw(v); }
    Rec& f32(float v) { return raw(v); }
    Rec& f64(double v) { return raw(v); }
    Rec& byte(BYTE v) { return raw(v); }
    // A tag written as two zero 64-bit words.
    Rec& tag() { return raw(uint64_t(0)).raw(uint64_t(0)); }
    // A string written as a single zero length byte.
    Rec& str() { return byte(0); }
    // A length byte followed by one character, as used for the one-letter expression "e".
    Rec& byte(BYTE length, char c) { return byte(length).byte(BYTE(c)); }
};

// Reads the record through Serialize and takes the consumed count before Close; any exception from
// the reader passes to the caller.
shared::Ptr<MakePropertyStyle> load(const Bytes& bytes, size_t* consumed = nullptr) {
    shared::Ptr<MakePropertyStyle> s = MakePropertyStyle::create();
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    s->Serialize(ar);
    if (consumed) *consumed = static_cast<size_t>(ar.bytesConsumed());
    ar.Close();
    return s;
}

Bytes store(MakePropertyStyle& s) {
    return storeToBytes([&](CArchive& ar) { s.Serialize(ar); });
}

// Items 1 to 10 of an old record up to and including item 8's counts (version 4..10 layout).
Rec oldHead(int version, int zones, int segments, const std::vector<double>& values) {
    Rec r;
    r.i32(version).i32(0);  // version, style part
    // The value count is a 16-bit word at bytes 8 and 9, which UntrustedCountsThrow overwrites.
    r.raw(WORD(values.size()));
    for (double v : values) r.f64(v);
    // With an empty value list this number starts at byte 10, where
    // OldGenericMethodResolvedByPropertyType writes other numbers.
    r.u32(6);                                       // old method number: VALUE_ZONES_SEGMENTS
    r.f32(2).f32(3).f32(4).f32(5).f64(-50).f32(7);  // min, max, mean, stdDev, contact, constant
    r.i32(3).i32(1).i32(0);                         // zone level, angle plane, angle type
    r.byte(1).tag();                                // useFilter, seismic tag
    if (version == 4) r.i32(9).i32(0).i32(0);       // seismic style's first member, two dropped
    r.i32(zones).i32(segments).byte(0).byte(0);     // counts, equal flags false
    return r;
}

// Each condition appends what a later version adds on top of the earlier ones, so one builder
// serves versions 5 to 10; the 77, 11.5 and 6 come back in Version10ValuesBecomeZoneMajorEntries
// as contact hierarchy tag, insideValue and insideOutSteps.
Rec& v5to10Tail(Rec& r, int version) {
    if (version >= 5) r.byte(0).tag().i32(1).i32(4).byte(1).i32(77).i32(1).tag().i32(2).byte(1).byte(0);
    if (version >= 8) r.tag().i32(1).f64(11.5).i32(2).f64(-3.0).byte(1);
    if (version >= 9) r.i32(6);
    if (version >= 10) r.i32(1);
    return r;
}

TEST(MakePropertyStyle, Defaults) {
    auto s = MakePropertyStyle::create();
    EXPECT_EQ(s->getMethodId(), CString("VALUE_CONSTANT"));
    EXPECT_EQ(s->constantValue.get(), 0.0f);
    EXPECT_EQ(s->minValue.get(), 0.0f);
    EXPECT_EQ(s->maxValue.get(), 1.0f);
    EXPECT_EQ(s->meanValue.get(), 0.0f);
    EXPECT_EQ(s->stdDevValue.get(), 1.0f);
    EXPECT_EQ(s->contactValue.get(), -1000.0);
    EXPECT_EQ(s->getCellAngleType(), MakePropertyStyle::ANGLE_MAX);
    EXPECT_EQ(s->numberLimit.get(), 10u);
    EXPECT_EQ(s->sizeLimit.get(), 1.0e7);
    EXPECT_EQ(s->insideValue.get(), 1.0);
    EXPECT_EQ(s->outsideValue.get(), 0.0);
    EXPECT_EQ(s->getObjectInsideType(), 1);
    EXPECT_EQ(s->getObjectOutsideType(), 2);
    EXPECT_TRUE(s->useWholeCell() && s->equalZones() && s->equalSegments() && s->isDepthPositive() &&
                s->indexConnected() && s->overlapTruncate());
    EXPECT_EQ(s->getZoneLevel(), -1);
    EXPECT_EQ(s->getNoZones(), UNDEF_INT);
    // The completion time defaults to the current day, so it is compared with Time::today at run
    // time.
    EXPECT_EQ(s->getCompletionTime(), Time::today());
    EXPECT_STREQ(s->getClassId(), "MakePropertyStyle");
    EXPECT_TRUE(s->isA(Style::ID));
}

TEST(MakePropertyStyle, MethodTexts) {
    // Numbers outside the table, above or below it, give "UNDEF".
    EXPECT_STREQ(MakePropertyStyle::getString(23), "UNDEF");
    EXPECT_STREQ(MakePropertyStyle::getString(-1), "UNDEF");
    EXPECT_STREQ(MakePropertyStyle::getString(21), "VALUE_WELL_INDEX");
    EXPECT_EQ(MakePropertyStyle::getPropertyMethod("VALUE_WELL_REGION"), 22u);
    // Name lookup ignores case.
    EXPECT_EQ(MakePropertyStyle::getPropertyMethod("value_constant"), 0u);
    // Unknown and null names both give UNDEF_INT, compared as unsigned.
    EXPECT_EQ(MakePropertyStyle::getPropertyMethod("VALUE_NOTHING"), static_cast<unsigned>(UNDEF_INT));
    EXPECT_EQ(MakePropertyStyle::getPropertyMethod(nullptr), static_cast<unsigned>(UNDEF_INT));
}

TEST(MakePropertyStyle, ZoneAndSegmentTable) {
    auto s = MakePropertyStyle::create();
    // While the counts are undefined the table is empty, so any lookup gives null.
    EXPECT_EQ(s->getSinglePropertyStyle(0, 0), nullptr);  // undefined counts: no entry
    // Three zones of five segments each (the equal-segment check below reads segments 0 to 4) make
    // 15 zone-major entries: zone 2, segment 1 is entry 2 × 5 + 1 = 11.
    s->setGridDividedSize(4, 3, false, false, false);
    ASSERT_EQ(s->gridDividedValues.size(), 15u);
    EXPECT_EQ(s->getSinglePropertyStyle(2, 1), &s->gridDividedValues[11]);
    // Zone 3 lies past the three zones.
    EXPECT_EQ(s->getSinglePropertyStyle(3, 0), nullptr);
    SinglePropertyStyle v;
    v.getPropVariable().set(4.5f);
    // setGridDividedValue writes into the same entry that getSinglePropertyStyle returns.
    s->setGridDividedValue(2, 1, v);
    EXPECT_EQ(s->gridDividedValues[11].getPropValue(), 4.5f);

    // With the first flag set, the table keeps one entry per zone and every segment of zone 2
    // resolves to entry 2.
    s->setGridDividedSize(4, 3, true, false, false);
    ASSERT_EQ(s->gridDividedValues.size(), 3u);
    for (int seg = 0; seg <= 4; ++seg) EXPECT_EQ(s->getSinglePropertyStyle(2, seg), &s->gridDividedValues[2]);
    // Under zones-only expansion only segment 0 of a zone resolves.
    s->setTableExpansion(MakePropertyStyle::EXPANSION_ZONES_ONLY);
    EXPECT_NE(s->getSinglePropertyStyle(1, 0), nullptr);
    EXPECT_EQ(s->getSinglePropertyStyle(1, 1), nullptr);
}

TEST(MakePropertyStyle, CurrentRecordRoundTrips) {
    auto s = MakePropertyStyle::create();
    // Six entries; entries 4 and 5 get an expression and a surface tag so that the table's
    // contents are part of the round trip.
    s->setGridDividedSize(2, 2, false, false, true);
    s->gridDividedValues[4].getPropVariable().setExpr("$a*2");
    s->gridDividedValues[5].useSurface(true);
    s->gridDividedValues[5].setSurfaceUniqueTag(UniqueTag(1, 2));
    s->setMethodId("VALUE_WELL_REGION");
    s->setUserStyle(MakePropertyStyle::create());
    s->minValue.set(0.25f);
    s->contactValue.setExpr("$c");
    s->insideValue.set(0.1);
    s->outsideValue.set(1e300);
    s->insideOutSteps.set(4);
    s->setZoneLevel(2);
    s->setCellAnglePlane(compass::PLANE_JK);
    s->useFilter(true);
    s->setSeismicUniqueTag(UniqueTag(3, 4));
    ResamplingStyle rs;
    rs.setWindow(5);
    s->setSeismicStyle(rs);
    s->setContactHierarchyTag(KidTag(8));
    s->setCellHeightAlong(geoEnums::HEIGHT_ALONG_PILLAR);
    s->setDepthType(MakePropertyStyle::DEPTH_BELOW_REFERENCE);
    s->faciesCode.set(3);
    s->setPropertyTag(KidTag(12));
    s->setDomainType(wellEnums::DEPTH_TWT);
    s->setWellTags({UniqueTag(5, 6), UniqueTag(7, 8)});
    s->setCompletionTime(TimeSpec(123456));
    s->numberLimit.set(99);
    s->sizeLimit.set(2.5e6);
    s->overlapTruncate(false);
    s->connectedSectionsOnly(true);
    s->regionDistance.set(3);
    s->mergeLaterals(true);
    const Bytes bytes = store(*s);
    size_t consumed = 0;
    auto t = load(bytes, &consumed);
    EXPECT_EQ(consumed, bytes.size());
    // Storing, loading and storing again must give the same bytes, which covers every field
    // without a separate check per field.
    EXPECT_EQ(store(*t), bytes);  // every stored field came back
    EXPECT_EQ(t->gridDividedValues.size(), 6u);
    EXPECT_EQ(t->gridDividedValues[4].getPropVariable().getExpr(), CString("$a*2"));
    // The segments-per-zone count is not part of the record, so a table read back needs
    // setSegmentsInTable before lookups.
    EXPECT_EQ(t->getSegmentsInTable(), UNDEF_INT);  // not stored
    ASSERT_TRUE(t->getUserStyle());
    EXPECT_TRUE(t->getUserStyle()->isA(MakePropertyStyle::ID));
    // 1e300 is beyond float range, so getting it back exactly shows this field is stored at double
    // width.
    EXPECT_EQ(t->outsideValue.get(), 1e300);
    EXPECT_EQ(t->getWellTags().size(), 2u);
    EXPECT_TRUE(t->mergeLaterals());

    Bytes newer = bytes;
    // Byte 0 is the low byte of the version; 21 is above the version the store wrote, so the load
    // throws.
    newer[0] = 21;
    bool threw = false;
    try {
        load(newer);
    } catch (sys::NewerVersionException* e) {
        threw = true;
        // MFC exceptions are thrown as heap pointers and freed with Delete.
        e->Delete();
    }
    EXPECT_TRUE(threw);
}

// A stored inside-out step count above the bound was set to the bound on load, so a project saved again held
// another count than the user's; the run refuses it instead. Every count loads as stored, without a word, and is
// saved again as it was.
TEST(MakePropertyStyle, RegressionAStoredStepCountAboveTheBoundWasRewrittenOnLoad) {
    auto s = MakePropertyStyle::create();
    s->minValue.set(0.25f);
    // The bound itself, one above it and a much larger count.
    for (const int steps :
         {MakePropertyStyle::MAX_INSIDE_OUT_STEPS, MakePropertyStyle::MAX_INSIDE_OUT_STEPS + 1, 2560}) {
        s->insideOutSteps.set(steps);
        // Installed for each step, so the empty-lines check covers only that step's store and
        // load.
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        const Bytes stored = store(*s);
        auto t = load(stored);
        EXPECT_EQ(t->insideOutSteps.get(), steps);
        // minValue still reading 0.25 shows that the fields around the count stay aligned.
        EXPECT_EQ(t->minValue.get(), 0.25f);
        EXPECT_EQ(store(*t), stored) << steps;
        EXPECT_TRUE(sink.lines().empty()) << ::testing::PrintToString(sink.lines());
    }
}

TEST(MakePropertyStyle, Version10ValuesBecomeZoneMajorEntries) {
    Rec r = oldHead(10, 2, 3, {1, 2, 3, 4, 5, 6});
    v5to10Tail(r, 10);
    size_t consumed = 0;
    auto s = load(r.b, &consumed);
    EXPECT_EQ(consumed, r.b.size());
    EXPECT_EQ(s->getMethodId(), CString("VALUE_ZONES_SEGMENTS"));
    ASSERT_EQ(s->gridDividedValues.size(), 6u);
    for (int n = 0; n < 6; ++n) {
        // Each value lands in entry n in order, with no expression.
        EXPECT_EQ(s->gridDividedValues[size_t(n)].getPropValue(), float(n + 1));
        EXPECT_TRUE(s->gridDividedValues[size_t(n)].getPropVariable().getExpr().IsEmpty());
    }
    // With three segments per zone, zone 1 segment 0 is entry 3, which holds the value 4.
    s->setSegmentsInTable(3);
    EXPECT_EQ(s->getSinglePropertyStyle(1, 0)->getPropValue(), 4.0f);
    // -50 is the contact double written by oldHead.
    EXPECT_EQ(s->contactValue.get(), -50.0);
    EXPECT_EQ(s->insideValue.get(), 11.5);
    EXPECT_EQ(s->insideOutSteps.get(), 6);
    EXPECT_EQ(s->getContactHierarchyTag(), KidTag(77));
    EXPECT_EQ(s->getCellHeightAlong(), geoEnums::HEIGHT_ALONG_PILLAR);
}

TEST(MakePropertyStyle, ShortOrOversizedOldValueListsAreSafe) {
    // Fewer values than pairs: one entry per value; more: the surplus is dropped.
    for (auto [values, expected] : {std::pair<std::vector<double>, size_t>{{1, 2}, 2}, {{1, 2, 3, 4, 5, 6, 7}, 6}}) {
        Rec r = oldHead(10, 2, 3, values);
        v5to10Tail(r, 10);
        EXPECT_EQ(load(r.b)->gridDividedValues.size(), expected);
    }
    // Undefined counts give no entry; values beyond float narrow to the undefined value.
    Rec u = oldHead(10, UNDEF_INT, UNDEF_INT, {1, 2});
    v5to10Tail(u, 10);
    EXPECT_TRUE(load(u.b)->gridDividedValues.empty());
    Rec big = oldHead(10, 1, 1, {1e300});
    v5to10Tail(big, 10);
    // Both counts are 1, so the entry exists and takes UNDEF_FLOAT in place of 1e300.
    EXPECT_EQ(load(big.b)->gridDividedValues[0].getPropValue(), UNDEF_FLOAT);
}

TEST(MakePropertyStyle, Version4ReadsTheSeismicWordAndDropsTwo) {
    // Version 4 stops after oldHead: it has none of the v5to10Tail fields.
    Rec r = oldHead(4, 1, 1, {8});
    size_t consumed = 0;
    auto s = load(r.b, &consumed);
    EXPECT_EQ(consumed, r.b.size());
    // The 9 comes from the version-4 branch, and the consumed count still matching the size shows
    // that the two words after it are read.
    EXPECT_EQ(s->getSeismicStyle().getMethod(), 9);
    // The zone level 3 comes from oldHead.
    EXPECT_EQ(s->getZoneLevel(), 3);
    ASSERT_EQ(s->gridDividedValues.size(), 1u);
}

// A record of version 11..16 (variable records, old method number, item 10 as unsigned records).
Rec recordV11to16(int version, uint32_t inside) {
    // A float record: a leading int, the value and a zero-length string.
    auto f32rec = [](Rec& r, float v) { r.i32(0).f32(v).str(); };
    Rec r;
    r.i32(version).i32(0).i32(0).u32(2);  // no entries; old method 2: VALUE_RANDOM
    f32rec(r, 0);
    f32rec(r, 1);
    f32rec(r, 0);
    f32rec(r, 1);
    r.i32(0).f64(-1000).str();
    f32rec(r, 0);
    r.tag().tag().tag();
    r.i32(-1).i32(0).i32(2).byte(0).tag();
    r.i32(UNDEF_INT).i32(UNDEF_INT).byte(1).byte(1);
    r.byte(1).tag().i32(0).i32(1).byte(0).i32(UNDEF_INT).i32(0).tag().i32(0).byte(0).byte(1);
    // inside is read back as insideValue, and the one-letter string after it becomes its
    // expression.
    r.tag().i32(1).i32(0).u32(inside).byte(1, 'e').i32(2).i32(0).u32(0).str().byte(0);
    r.i32(0).i32(1).str();  // insideOutSteps
    r.i32(0);               // cell height direction
    if (version >= 12) r.byte(0);
    if (version >= 13) r.i32(0).i32(1).str().byte(0).byte(0).i32(UNDEF_INT);
    if (version >= 14) r.byte(0).i32(1).i32(0).byte(0).byte(0).byte(1).byte(0).tag().byte(0).raw(int64_t(86400));
    if (version >= 15) r.byte(1).byte(1).i32(0).u32(10).str();
    if (version == 15) r.i32(0).i32(5).str();  // the trailing record that is dropped
    if (version >= 16) r.i32(0).f64(1e7).str();
    return r;
}

TEST(MakePropertyStyle, Versions11To16) {
    for (int version : {11, 13, 15, 16}) {
        auto s = MakePropertyStyle::create();
        // Set before loading, so the check afterwards shows these records leave it true.
        s->overlapTruncate(true);
        const Rec r = recordV11to16(version, version == 13 ? UNDEF_INT : 42u);
        size_t consumed = 0;
        // Loads by hand rather than through load() because the style must be the one made above,
        // with overlapTruncate already set.
        CMemFile file(r.b.data(), static_cast<UINT>(r.b.size()));
        CArchive ar(&file, CArchive::load);
        s->Serialize(ar);
        consumed = static_cast<size_t>(ar.bytesConsumed());
        ar.Close();
        EXPECT_EQ(consumed, r.b.size()) << version;
        EXPECT_EQ(s->getMethodId(), CString("VALUE_RANDOM"));
        // An undefined unsigned (UNDEF_INT) comes back as UNDEF_DOUBLE.
        EXPECT_EQ(s->insideValue.get(), version == 13 ? UNDEF_DOUBLE : 42.0) << version;
        EXPECT_EQ(s->insideValue.getExpr(), CString("e"));
        EXPECT_TRUE(s->overlapTruncate());
        EXPECT_FALSE(s->connectedSectionsOnly());
        // These versions leave connectedSectionsOnly false and regionDistance 0.
        EXPECT_EQ(s->regionDistance.get(), 0u);
        if (version >= 14) {
            // Read from the 64-bit 86400 that is written for version 14 and later.
            EXPECT_EQ(s->getCompletionTime(), TimeSpec(86400));
            EXPECT_TRUE(s->indexConnected());
        }
    }
}

TEST(MakePropertyStyle, UntrustedCountsThrow) {
    auto s = MakePropertyStyle::create();
    const Bytes good = store(*s);
    for (int32_t count : {-1, INT32_MAX}) {
        Bytes bad = good;
        std::memcpy(bad.data() + 8, &count, 4);  // the entry count after version and style part
        // Both a negative count and INT32_MAX must make the load throw, with archiveCause
        // reporting something other than -1.
        EXPECT_NE(archiveCause([&] { load(bad); }), -1) << count;
    }
    Rec r = oldHead(10, 2, 3, {});
    // Bytes 8 and 9 form the value count word, which here claims 0x7FFF doubles with none
    // following.
    r.b[8] = 0xFF;  // MFC count claiming far more doubles than follow
    r.b[9] = 0x7F;
    EXPECT_NE(archiveCause([&] { load(r.b); }), -1);
}

TEST(MakePropertyStyle, SinglePropertyStyleVersions) {
    SinglePropertyStyle e;
    e.getPropVariable().setExpr("old");
    // A version 0 record: value 2.5, a surface flag byte of 3 and a tag.
    const Bytes v0 = Rec().i32(0).f32(2.5f).byte(3).tag().b;
    loadFromBytes(v0, [&](CArchive& ar) { e.serialize(ar); });
    EXPECT_EQ(e.getPropValue(), 2.5f);
    // The expression "old" set above is cleared by the load.
    EXPECT_TRUE(e.getPropVariable().getExpr().IsEmpty());
    // The nonzero flag byte reads as true.
    EXPECT_TRUE(e.useSurface());
    // Version 2 is above what the reader accepts.
    const Bytes v2 = Rec().i32(2).f32(2.5f).byte(0).tag().b;
    bool threw = false;
    try {
        loadFromBytes(v2, [&](CArchive& ar) { e.serialize(ar); });
    } catch (sys::NewerVersionException* ex) {
        threw = true;
        ex->Delete();
    }
    EXPECT_TRUE(threw);
}

TEST(MakePropertyStyle, OldGenericMethodResolvedByPropertyType) {
    Rec r = oldHead(10, 1, 1, {});
    v5to10Tail(r, 10);
    // Byte 10 is the low byte of the method number, which was 6; 0 makes it the generic method.
    r.b[8 + 2] = 0;  // old method number 0: the generic method
    auto s = load(r.b);
    EXPECT_EQ(s->getMethodId(), CString("VALUE_GEOMETRICAL"));
    // A depth property type makes it VALUE_DEPTH with depth type 0, no simbox and depth not
    // positive.
    s->makeOldStyleConsistent(propEnums::PROP_DEPTH);
    EXPECT_EQ(s->getMethodId(), CString("VALUE_DEPTH"));
    EXPECT_EQ(s->getDepthType(), 0);
    EXPECT_FALSE(s->useSimbox());
    EXPECT_FALSE(s->isDepthPositive());
    s->setMethodId("VALUE_GEOMETRICAL");
    s->makeOldStyleConsistent(propEnums::PROP_INSIDE_OUT);
    EXPECT_EQ(s->getMethodId(), CString("VALUE_INSIDE_OUT"));
    // Only the generic method is resolved: once the method is VALUE_INSIDE_OUT, another property
    // type leaves it alone.
    s->makeOldStyleConsistent(propEnums::PROP_BULK_VOLUME);
    EXPECT_EQ(s->getMethodId(), CString("VALUE_INSIDE_OUT"));

    for (auto [number, text] :
         {std::pair<uint32_t, const char*>{1, "VALUE_CONSTANT"}, {22, "VALUE_WELL_INDEX"}, {23, "UNDEF"}}) {
        std::memcpy(r.b.data() + 10, &number, 4);
        EXPECT_EQ(load(r.b)->getMethodId(), CString(text)) << number;
    }
}

class Visible : public WellTrace3::HostObject {
public:
    // Visibility is fixed at construction and read back by isVisible.
    explicit Visible(bool v) : v_(v) {}
    bool isVisible() const override { return v_; }
    bool v_;
};

class Locator : public DataLocator {
public:
    // An unknown tag gives nullptr.
    Shared* find(const UniqueTag& tag) const override {
        auto it = objects.find(tag);
        return it == objects.end() ? nullptr : it->second.get();
    }
    // Keeps each object alive after the test's own pointer goes out of scope.
    std::map<UniqueTag, shared::Ptr<Shared>> objects;
};

TEST(MakePropertyStyle, WellRegionsMergeLaterals) {
    Visible shown(true);
    Locator locator;
    for (int n = 1; n <= 2; ++n) {
        shared::Ptr<WellTrace3> trace = WellTrace3::create();
        // Two vertical traces, at x 1 and x 2, stored under the tags (0,1) and (0,2).
        trace->addStation(Vertex3(n, 0, 0), 0);
        trace->addStation(Vertex3(n, 0, -10), 10);
        trace->setHostObject(&shown);
        locator.objects[UniqueTag(0, uint64_t(n))] = trace.get();
    }
    auto s = MakePropertyStyle::create();
    MakePropertyStyle::WellNameTraceData main{UniqueTag(0, 1), UniqueTag(), {}, false};
    // The lateral names (0,1) as its main well and lists one section cell.
    MakePropertyStyle::WellNameTraceData lateral{UniqueTag(0, 2), UniqueTag(0, 1), {Index3(1, 2, 3)}, true};
    s->setWellNameTraces({main, lateral});
    std::vector<MakePropertyStyle::WellRegionParam> params;
    // Without a locator nothing can be resolved.
    EXPECT_FALSE(s->findWellRegionParams(nullptr, params));
    ASSERT_TRUE(s->findWellRegionParams(&locator, params));
    ASSERT_EQ(params.size(), 2u);
    // Unmerged, the lateral gets its own region number 2, and its cell list sets hasSectionCells.
    EXPECT_EQ(params[1].regionNumber, 2);
    EXPECT_TRUE(params[1].hasSectionCells);
    s->mergeLaterals(true);
    params.clear();
    ASSERT_TRUE(s->findWellRegionParams(&locator, params));
    // Merged, it takes its main well's number 1.
    EXPECT_EQ(params[1].regionNumber, 1);

    s->setWellTags({UniqueTag(0, 2), UniqueTag(0, 9), UniqueTag(0, 1)});
    PtrVector<Polygon3> polygons;
    // Tag (0,9) has no object, so two polylines result and the call still succeeds.
    EXPECT_TRUE(s->findWellIndexParams(&locator, polygons));
    EXPECT_EQ(polygons.size(), 2);
    Visible hidden(false);
    // The locator holds the trace as Shared, so it is cast back to reach setHostObject.
    dynamic_cast<WellTrace3*>(locator.objects[UniqueTag(0, 1)].get())->setHostObject(&hidden);
    s->useVisibleOnly(true);
    PtrVector<Polygon3> visible;
    EXPECT_TRUE(s->findWellIndexParams(&locator, visible));
    // With visible-only on, the hidden trace is left out.
    EXPECT_EQ(visible.size(), 1);
}

TEST(MakePropertyStyle, CopyExpressionsAndTagMap) {
    auto s = MakePropertyStyle::create();
    s->setUserStyle(MakePropertyStyle::create());
    s->setGridDividedSize(1, 1, false, true, false);
    s->gridDividedValues[0].getPropVariable().setExpr("first");
    s->gridDividedValues[1].getPropVariable().setExpr("second");
    s->setTemplateTag(UniqueTag(0, 5));
    // Any non-null pointer will do: the test only compares it, to check that the copy and
    // resetRedundant drop it.
    s->setProperty(reinterpret_cast<const Property*>(s.get()));
    s->setPlaceHolder(MakePropertyStyle::create());

    shared::Ptr<MakePropertyStyle> c(new MakePropertyStyle(*s));
    ASSERT_TRUE(c->getUserStyle());
    // The copy holds its own user style, not the original's.
    EXPECT_NE(c->getUserStyle().get(), s->getUserStyle().get());
    // Neither the property nor the placeholder is copied.
    EXPECT_EQ(c->getProperty(), nullptr);
    EXPECT_FALSE(c->placeHolder);
    EXPECT_EQ(c->gridDividedValues.size(), 2u);

    StringVector texts;
    c->getVariableExpr(texts);
    // Fifteen texts: the table's two expressions in reverse order, then the other parameters, with
    // minValue first and regionDistance last.
    ASSERT_EQ(texts.size(), 15u);
    EXPECT_EQ(texts[0], CString("second"));
    EXPECT_EQ(texts[1], CString("first"));
    EXPECT_EQ(texts[2], CString("0"));   // minValue
    EXPECT_EQ(texts[3], CString("1"));   // maxValue
    EXPECT_EQ(texts[14], CString("0"));  // regionDistance

    UniqueTagMap map;
    map.set(UniqueTag(0, 5), UniqueTag(0, 6));
    // The call returns false here while still mapping the template tag from (0,5) to (0,6).
    EXPECT_FALSE(c->applyUniqueTagMap(map));
    EXPECT_EQ(c->getTemplateTag(), UniqueTag(0, 6));

    c->clearVariableExpr();
    EXPECT_TRUE(c->gridDividedValues[0].getPropVariable().getExpr().IsEmpty());
    // Clearing empties each expression and leaves its value undefined.
    EXPECT_EQ(c->gridDividedValues[0].getPropValue(), UNDEF_FLOAT);
    s->resetRedundant();
    EXPECT_EQ(s->getProperty(), nullptr);
}

}  // namespace
