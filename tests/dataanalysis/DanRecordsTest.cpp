// Records of the data analysis: proportion curves, variograms, transformations, attribute probabilities
// and thickness settings; their values, copies and archive bytes.
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "host/grid2d/DsVariogram.h"
#include "host/util/NewerVersionException.h"
#include "tests/dataanalysis/DanTestAccess.h"
#include "tests/dataanalysis/TransformTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using dttest::Bytes;
using dttest::ByteWriter;

// Records are made by their zone style; the tests work on copies of a new style's records.
const DanZoneStyle& defaults() {
    // One zone style is built on first use and shared by every test. newCurve and the others
    // return copies, so tests never change the style's own records.
    static const shared::Ptr<DanZoneStyle> style = DanZoneStyle::create();
    return *style;
}

DanFaciesProportion newCurve() { return defaults().getProportion(); }
DanAttrProbability newAttr() { return defaults().getAttrProbability(); }
DanFaciesThickness newThickness() { return defaults().getThickness(); }

template <class Record>
Bytes store(Record& record) {
    return dttest::storeWith([&](CArchive& ar) { DanTestAccess::serialize(record, ar); });
}

template <class Record>
void load(Record& record, const Bytes& bytes) {
    dttest::loadWith(bytes, [&](CArchive& ar) {
        DanTestAccess::serialize(record, ar);
        // Every byte must be consumed, so a record that reads too few fails here.
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
}

// ---- vertical proportion curve ----

TEST(DanFaciesProportion, NewCurveIsEmpty) {
    const DanFaciesProportion curve = newCurve();
    // A first layer of INT_MAX means none is set. A new curve renormalizes, shows all curves and
    // uses percent.
    EXPECT_FALSE(curve.hasProbabilities());
    EXPECT_FALSE(curve.isInUse());
    EXPECT_EQ(curve.getNoLayers(), 0);
    EXPECT_EQ(DanTestAccess::firstLayer(curve), INT_MAX);
    EXPECT_TRUE(curve.renormalize());
    EXPECT_TRUE(curve.allCurves());
    EXPECT_TRUE(curve.usePercent());
}

TEST(DanFaciesProportion, ReadsClampedAndChecksLayerCount) {
    DanFaciesProportion curve = newCurve();
    // Reads clamp the index: below 0 gives the first value and past the end the last, even at
    // INT_MIN and INT_MAX.
    curve.getProbabilities() = {0.1, 0.5, 0.2};
    EXPECT_EQ(curve.getProbabilityAt(-4), 0.1);
    EXPECT_EQ(curve.getProbabilityAt(1), 0.5);
    EXPECT_EQ(curve.getProbabilityAt(7), 0.2);
    EXPECT_EQ(curve.getProbabilityAt(INT_MIN), 0.1);
    EXPECT_EQ(curve.getProbabilityAt(INT_MAX), 0.2);

    CString message = "old";
    // isOk compares the curve's three values with the layer count, clearing the message on success
    // and filling it on a mismatch.
    EXPECT_TRUE(curve.isOk(3, message));
    EXPECT_EQ(message, "");
    EXPECT_FALSE(curve.isOk(5, message));
    EXPECT_EQ(message,
              "The number of layers has changed from 3 to 5.\nYou should re-examine the vertical probabilities in "
              "the Data analysis.");
    // A nonzero value puts the curve in use. Zero filling keeps the count of 3 but takes the curve
    // out of use.
    EXPECT_TRUE(curve.isInUse());

    curve.fillProbabilitiesWithZero();
    EXPECT_EQ(curve.getNoLayers(), 3);
    EXPECT_TRUE(curve.hasProbabilities());
    EXPECT_FALSE(curve.isInUse());
}

// An empty curve once read past the end of its vector.
TEST(DanFaciesProportion, EmptyCurveReadsUndefined) {
    const DanFaciesProportion curve = newCurve();
    // An empty curve gives UNDEF_DOUBLE for every index, whether read directly or by layer.
    EXPECT_EQ(curve.getProbabilityAt(0), UNDEF_DOUBLE);
    EXPECT_EQ(curve.getProbabilityAt(-1), UNDEF_DOUBLE);
    EXPECT_EQ(DanTestAccess::atLayer(curve, 3), UNDEF_DOUBLE);
}

TEST(DanFaciesProportion, LayerLookupCountsFromFirstLayer) {
    DanFaciesProportion curve = newCurve();
    const DoubleVector values = {0.0, 0.25, 0.75, 1.0};
    // First layer 10, and the third argument leaves renormalize false. Layer 12 is index 2, which
    // holds 0.75; layer 0 is index -10, clamped to the first value.
    curve.setVerticalProb(10, values, false);
    EXPECT_FALSE(curve.renormalize());
    EXPECT_EQ(DanTestAccess::atLayer(curve, 12), 0.75);
    EXPECT_EQ(DanTestAccess::atLayer(curve, 0), 0.0);
    EXPECT_EQ(DanTestAccess::atLayer(curve, INT_MIN), 0.0);  // the difference leaves int32: still clamped
    // With INT_MAX as the first layer, the layer number itself is the index.
    curve.setVerticalProb(INT_MAX, values, true);
    EXPECT_EQ(DanTestAccess::atLayer(curve, 2), 0.75);  // no first layer: the layer is the index
}

TEST(DanFaciesProportion, SettersReportChange) {
    // Each setter returns whether the value changed, so renormalize(true) on a new curve, already
    // true, gives false.
    DanFaciesProportion curve = newCurve();
    EXPECT_FALSE(curve.renormalize(true));
    EXPECT_TRUE(curve.renormalize(false));
    EXPECT_FALSE(curve.allCurves(true));
    EXPECT_TRUE(curve.allCurves(false));
    EXPECT_FALSE(curve.usePercent(true));
    EXPECT_TRUE(curve.usePercent(false));
    EXPECT_FALSE(curve.usePercent(false));
}

TEST(DanFaciesProportion, GoldenBytesAndRoundTrip) {
    DanFaciesProportion curve = newCurve();
    // The layout checked below is: version 1, first layer, value count and values, code count and
    // codes, then one byte each for renormalize, all curves and percent (1, 0, 1 here).
    curve.setVerticalProb(4, DoubleVector{0.25, 0.5}, true);
    curve.getVisibleCodes() = {3u, 7u};
    curve.allCurves(false);
    const Bytes bytes = store(curve);
    EXPECT_EQ(bytes,
              ByteWriter().i32(1).i32(4).i32(2).f64(0.25).f64(0.5).i32(2).u32(3).u32(7).u8(1).u8(0).u8(1).bytes());
    DanFaciesProportion loaded = newCurve();
    load(loaded, bytes);
    EXPECT_EQ(DanTestAccess::firstLayer(loaded), 4);
    EXPECT_EQ(loaded.getProbabilities(), curve.getProbabilities());
    EXPECT_EQ(loaded.getVisibleCodes(), curve.getVisibleCodes());
    EXPECT_FALSE(loaded.allCurves());
}

TEST(DanFaciesProportion, VersionZeroHasNoFirstLayerAndStoresAsVersionOne) {
    // Version 0 has no first-layer field: the count and one value follow the version directly,
    // then no codes and the flags 0, 1, 0.
    const Bytes old = ByteWriter().i32(0).i32(1).f64(0.5).i32(0).u8(0).u8(1).u8(0).bytes();
    DanFaciesProportion curve = newCurve();
    curve.setVerticalProb(9, DoubleVector{1.0}, true);
    load(curve, old);
    // Loading version 0 drops the first layer 9 set before and goes back to INT_MAX. Storing then
    // writes version 1 with INT_MAX.
    EXPECT_EQ(DanTestAccess::firstLayer(curve), INT_MAX);
    EXPECT_EQ(curve.getProbabilities(), (DoubleVector{0.5}));
    EXPECT_FALSE(curve.renormalize());
    EXPECT_FALSE(curve.usePercent());
    EXPECT_EQ(store(curve), ByteWriter().i32(1).i32(INT_MAX).i32(1).f64(0.5).i32(0).u8(0).u8(1).u8(0).bytes());
}

TEST(DanFaciesProportion, DamagedRecordsThrowAndKeepTheCurve) {
    // good is complete. Each bad record is damaged in a different place: a negative count, a count
    // far beyond the bytes given, a code count of INT_MAX with no codes, and good cut short by one
    // byte.
    const Bytes good = ByteWriter().i32(1).i32(0).i32(1).f64(0.5).i32(1).u32(2).u8(1).u8(1).u8(1).bytes();
    const Bytes negativeCount = ByteWriter().i32(1).i32(0).i32(-1).bytes();
    const Bytes hugeCount = ByteWriter().i32(1).i32(0).i32(0x10000000).f64(0.5).bytes();
    const Bytes hugeCodes = ByteWriter().i32(1).i32(0).i32(0).i32(INT_MAX).bytes();
    for (const Bytes& bad : {negativeCount, hugeCount, hugeCodes, Bytes(good.begin(), good.end() - 1)}) {
        DanFaciesProportion curve = newCurve();
        curve.getProbabilities() = {0.3};
        // Each load must report a cause other than -1 and leave {0.3} in place, so a failed load
        // keeps the record as it was.
        EXPECT_NE(dttest::archiveCause(bad, [&](CArchive& ar) { DanTestAccess::serialize(curve, ar); }), -1);
        EXPECT_EQ(curve.getProbabilities(), (DoubleVector{0.3}));
    }
    DanFaciesProportion curve = newCurve();
    // Version 2 is above what the reader accepts. The exception arrives as a pointer, which is
    // deleted and turned into an int so EXPECT_THROW has a type to match.
    EXPECT_THROW(
        {
            try {
                dttest::loadWith(ByteWriter().i32(2).bytes(),
                                 [&](CArchive& ar) { DanTestAccess::serialize(curve, ar); });
            } catch (sys::NewerVersionException* e) {
                e->Delete();
                throw 1;
            }
        },
        int);
}

// ---- variogram ----

TEST(DanVariogram, Defaults) {
    // The range gathers the three directional ranges: major 500, minor 500 and vertical 100, as
    // the golden bytes below also show.
    const DanVariogram v;
    EXPECT_EQ(v.getRange(), Vertex3(500.0, 500.0, 100.0));
    EXPECT_EQ(v.getRatio(), 1.0);
    EXPECT_EQ(v.getNugget(), 0.2);
    EXPECT_EQ(v.getType(), 1);
    EXPECT_EQ(v.getSimboxMode(), DanVariogram::SIMBOX_ON);
    EXPECT_EQ(v.getAzimuth(), 0.0);
    EXPECT_EQ(v.getDip(), 0.0);

    const DanDirVariogram& major = v.getMajor();
    EXPECT_EQ(major.getSearchRange(), 2000.0);
    EXPECT_EQ(major.getNoLags(), 8);
    EXPECT_EQ(major.getTolerance(), 0.0);
    EXPECT_EQ(major.getBandWidth(), 200.0);
    EXPECT_EQ(major.getSearchAngle(), 50.0);
    EXPECT_EQ(major.getVerticalThickness(), 20.0);
    EXPECT_TRUE(major.insideZone());
    EXPECT_TRUE(major.showNoPairs());

    const DanDirVariogram& vertical = v.getVertical();
    EXPECT_EQ(vertical.getSearchRange(), 200.0);
    EXPECT_EQ(vertical.getBandWidth(), 50.0);
    EXPECT_EQ(vertical.getSearchAngle(), 70.0);
    EXPECT_FALSE(vertical.insideZone());
    EXPECT_EQ(vertical.getNoLags(), 8);
}

TEST(DanVariogram, AnglesRatioAndIdentity) {
    DanVariogram v;
    v.setAzimuth(30.0);
    v.setDip(-5.0);
    // The math azimuth for 30 is 60, that is 90 - 30. The dip and the search angle keep their
    // degrees.
    EXPECT_NEAR(v.getMathAzimuth().getDegrees(), 60.0, 1e-12);
    EXPECT_EQ(v.getMathAzimuth().getConvention(), Angle::MATH);
    EXPECT_NEAR(v.getMathDip().getDegrees(), -5.0, 1e-12);
    EXPECT_NEAR(v.getMajor().getMathSearchAngle().getDegrees(), 50.0, 1e-12);

    v.getMajor().setRange(900.0);
    v.getMinor().setRange(300.0);
    // The ratio is major over minor range: 900 / 300 = 3.
    EXPECT_EQ(v.getRatio(), 3.0);
    v.getMinor().setRange(0.0);
    EXPECT_TRUE(std::isinf(v.getRatio()));  // IEEE division, no check

    // narrow returns the object itself for a variogram and nullptr for another Identifyable type.
    EXPECT_EQ(DanVariogram::narrow(static_cast<Identifyable*>(&v)), &v);
    DanTransformations other;
    EXPECT_EQ(DanVariogram::narrow(static_cast<Identifyable*>(&other.getTransforms())), nullptr);
    EXPECT_TRUE(v.isA(Identifyable::ClassName("DanVariogram")));
    EXPECT_STREQ(v.getBaseClassId(1), Identifyable::ID);
}

TEST(DanVariogram, SettersReportChange) {
    DanVariogram v;
    // Setters report a change; 0.2 is the default nugget, so setting it again gives false.
    EXPECT_FALSE(v.setNugget(0.2));
    EXPECT_TRUE(v.setNugget(0.3));
    EXPECT_FALSE(v.setType(mathEnums::VARFUNC_SPHERICAL));
    EXPECT_TRUE(v.setType(mathEnums::VARFUNC_GAUSSIAN));
    EXPECT_FALSE(v.setSimboxMode(DanVariogram::SIMBOX_ON));
    EXPECT_TRUE(v.getMinor().setNoLags(9));
    EXPECT_FALSE(v.getMinor().setNoLags(9));
    EXPECT_TRUE(v.getVertical().insideZone(true));
    EXPECT_FALSE(v.getVertical().showNoPairs(true));
}

TEST(DanVariogram, CopyToFillsTheModellingVariogram) {
    DanVariogram v;
    v.getMajor().setRange(1200.0);
    v.getMinor().setRange(400.0);
    v.getVertical().setRange(15.0);
    v.setNugget(0.05);
    v.setAzimuth(30.0);
    v.setDip(2.0);
    DsVariogram target;
    // Expressions are set first so the test can show that copyTo clears them when it writes plain
    // values.
    for (Variable<double>* value : {&target.getNugget(), &target.getRatio(), &target.getAzimuth(), &target.getDip()})
        value->setExpr("$x + 1");
    v.copyTo(target);
    EXPECT_EQ(target.getRange(), Vertex3(1200.0, 400.0, 15.0));
    EXPECT_EQ(target.getType(), 1);
    EXPECT_EQ(target.getNugget().getValue(), 0.05);
    // The ratio follows from the ranges: 1200 / 400 = 3.
    EXPECT_EQ(target.getRatio().getValue(), 3.0);
    EXPECT_EQ(target.getAzimuth().getValue(), 30.0);
    EXPECT_EQ(target.getDip().getValue(), 2.0);
    for (const Variable<double>* value :
         {&target.getNugget(), &target.getRatio(), &target.getAzimuth(), &target.getDip()})
        EXPECT_TRUE(value->getExpr().IsEmpty());
}

// One directional record: version 0, then the fields, 4 + 8 + 4 + 4 * 8 + 1 + 8 + 1 = 58 bytes.
ByteWriter& dirBytes(ByteWriter& w, double searchRange, int lags, double tolerance, double band, double angle,
                     double thickness, bool inside, double range, bool showPairs) {
    return w.i32(0)
        .f64(searchRange)
        .i32(lags)
        .f64(tolerance)
        .f64(band)
        .f64(angle)
        .f64(thickness)
        .u8(inside)
        .f64(range)
        .u8(showPairs);
}

TEST(DanVariogram, GoldenBytes) {
    DanDirVariogram dir;
    dir.setSearchRange(1500.0);
    dir.setNoLags(6);
    dir.setTolerance(12.5);
    dir.setBandWidth(80.0);
    dir.setSearchAngle(45.0);
    dir.setVerticalThickness(3.0);
    dir.insideZone(false);
    dir.setRange(750.0);
    dir.showNoPairs(false);
    const Bytes dirStored = dttest::storeWith([&](CArchive& ar) { dir.serialize(ar); });
    ByteWriter expectedDir;
    dirBytes(expectedDir, 1500.0, 6, 12.5, 80.0, 45.0, 3.0, false, 750.0, false);
    ASSERT_EQ(dirStored.size(), 58u);
    EXPECT_EQ(dirStored, expectedDir.bytes());

    DanVariogram v;
    v.setSimboxMode(DanVariogram::SIMBOX_OFF);
    v.setType(mathEnums::VARFUNC_GAUSSIAN);
    v.setNugget(0.1);
    v.setAzimuth(-20.0);
    v.setDip(1.5);
    const Bytes stored = dttest::storeWith([&](CArchive& ar) { v.serialize(ar); });
    ByteWriter expected;
    // Version 1, three directional records of 58 bytes, 32-bit words for the simbox mode and the
    // type, then nugget, azimuth and dip: 4 + 174 + 8 + 24 = 210 bytes.
    expected.i32(1);
    dirBytes(expected, 2000.0, 8, 0.0, 200.0, 50.0, 20.0, true, 500.0, true);
    dirBytes(expected, 2000.0, 8, 0.0, 200.0, 50.0, 20.0, true, 500.0, true);
    dirBytes(expected, 200.0, 8, 0.0, 50.0, 70.0, 20.0, false, 100.0, true);
    expected.u32(0).u32(2).f64(0.1).f64(-20.0).f64(1.5);
    ASSERT_EQ(stored.size(), 210u);
    EXPECT_EQ(stored, expected.bytes());

    DanVariogram loaded;
    dttest::loadWith(stored, [&](CArchive& ar) { loaded.serialize(ar); });
    EXPECT_EQ(loaded.getSimboxMode(), DanVariogram::SIMBOX_OFF);
    EXPECT_EQ(loaded.getType(), mathEnums::VARFUNC_GAUSSIAN);
    EXPECT_EQ(loaded.getAzimuth(), -20.0);
    EXPECT_EQ(loaded.getVertical().getBandWidth(), 50.0);
}

TEST(DanVariogram, VersionZeroSimboxByte) {
    // In version 0 the simbox mode is one byte. 0 gives mode 0 and any nonzero byte gives mode 1,
    // so the record is 3 bytes shorter, 207.
    for (const auto& [byte, mode] : {std::pair<uint8_t, int>{0, 0}, {1, 1}, {7, 1}}) {
        ByteWriter old;
        old.i32(0);
        for (int i = 0; i < 3; ++i) dirBytes(old, 100.0 * (i + 1), 4, 0.0, 10.0, 20.0, 5.0, true, 300.0, false);
        old.u8(byte).u32(0).f64(0.5).f64(45.0).f64(0.0);
        ASSERT_EQ(old.bytes().size(), 207u);
        DanVariogram v;
        dttest::loadWith(old.bytes(), [&](CArchive& ar) {
            v.serialize(ar);
            EXPECT_EQ(ar.bytesLeft(), 0u);
        });
        EXPECT_EQ(v.getSimboxMode(), mode) << int(byte);
        EXPECT_EQ(v.getType(), 0);
        // All three blocks store range 300, and the minor block, the second one, has search range
        // 200.
        EXPECT_EQ(v.getRange(), Vertex3(300.0, 300.0, 300.0));
        EXPECT_EQ(v.getMinor().getSearchRange(), 200.0);
        EXPECT_EQ(v.getNugget(), 0.5);
        // It is stored again as version 1, at the full 210 bytes.
        EXPECT_EQ(dttest::storeWith([&](CArchive& ar) { v.serialize(ar); }).size(), 210u);
    }
}

TEST(DanVariogram, ShortRecordKeepsTheVariogram) {
    DanVariogram v;
    const Bytes stored = dttest::storeWith([&](CArchive& ar) { v.serialize(ar); });
    DanVariogram target;
    target.setNugget(0.9);
    target.getMajor().setRange(10.0);
    // 100 bytes end inside the second directional block (bytes 62 to 120). Loading stops at end of
    // file and leaves the nugget and the range as they were set.
    EXPECT_EQ(
        dttest::archiveCause(Bytes(stored.begin(), stored.begin() + 100), [&](CArchive& ar) { target.serialize(ar); }),
        CArchiveException::endOfFile);
    EXPECT_EQ(target.getNugget(), 0.9);
    EXPECT_EQ(target.getMajor().getRange(), 10.0);
}

// A stored range, nugget or angle of NaN or infinity loaded and went into the engines' settings; the record
// never holds one, so loading refuses it and keeps the variogram.
TEST(DanVariogram, NonFiniteRangeNuggetOrAngleIsRefusedOnLoad) {
    // Field 0 spoils the major range, and fields 1 to 3 spoil the nugget, azimuth and dip in turn,
    // each with NaN and both infinities.
    for (int field = 0; field < 4; ++field)
        for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            const double range = field == 0 ? bad : 500.0;
            ByteWriter record;
            record.i32(1);
            dirBytes(record, 2000.0, 8, 0.0, 200.0, 50.0, 20.0, true, range, true);
            dirBytes(record, 2000.0, 8, 0.0, 200.0, 50.0, 20.0, true, 500.0, true);
            dirBytes(record, 200.0, 8, 0.0, 50.0, 70.0, 20.0, false, 100.0, true);
            record.u32(0).u32(2);
            // These are the three doubles after the two words; the spoiled one gets the bad value
            // and the others 0.25.
            for (int angle = 1; angle < 4; ++angle) record.f64(field == angle ? bad : 0.25);
            DanVariogram target;
            target.setNugget(0.9);
            EXPECT_EQ(dttest::archiveCause(record.bytes(), [&](CArchive& ar) { target.serialize(ar); }),
                      CArchiveException::genericException)
                << field << " " << bad;
            EXPECT_EQ(target.getNugget(), 0.9);
            // The major range equals that of a new variogram, so nothing from the refused record
            // was kept.
            EXPECT_EQ(target.getMajor().getRange(), DanVariogram().getMajor().getRange());
        }
}

// ---- transformations, attribute probability, thickness ----

TEST(DanTransformations, DefaultsBytesAndDeepCopy) {
    const DanTransformations& zoneRecord = defaults().getTransformations();
    // The zone style's record starts with 20 intervals, percent on, and one normal-score step.
    EXPECT_EQ(zoneRecord.getNoIntervals(), 20);
    EXPECT_TRUE(zoneRecord.isPercent());
    ASSERT_EQ(zoneRecord.getTransforms().getSize(), 1);
    EXPECT_NE(DTNormalScore::narrow(zoneRecord.getTransforms().getAt(0)), nullptr);
    EXPECT_TRUE(zoneRecord.isTransformationDefined());

    DanTransformations record = zoneRecord;
    // The copy gets its own step objects.
    EXPECT_NE(record.getTransforms().getAt(0), zoneRecord.getTransforms().getAt(0));  // deep copy
    record.setNoIntervals(12);
    // isPercent(true) on a record already in percent reports no change.
    EXPECT_FALSE(record.isPercent(true));
    record.isPercent(false);
    const Bytes chain = dttest::storeWith([&](CArchive& ar) { record.getTransforms().serialize(ar); });
    const Bytes stored = dttest::storeWith([&](CArchive& ar) { record.serialize(ar); });
    // The layout is version 0, interval count, percent byte, then the chain's own bytes unchanged.
    EXPECT_EQ(stored, ByteWriter().i32(0).i32(12).u8(0).append(chain).bytes());

    DanTransformations loaded;
    EXPECT_FALSE(loaded.isTransformationDefined());
    dttest::loadWith(stored, [&](CArchive& ar) { loaded.serialize(ar); });
    EXPECT_EQ(loaded.getNoIntervals(), 12);
    EXPECT_FALSE(loaded.isPercent());
    EXPECT_TRUE(loaded.getTransforms() == record.getTransforms());

    // A cut chain leaves the settings as they were.
    DanTransformations target;
    EXPECT_NE(
        dttest::archiveCause(Bytes(stored.begin(), stored.end() - 1), [&](CArchive& ar) { target.serialize(ar); }), -1);
    // After the cut chain, the new record's 20 intervals and empty chain remain.
    EXPECT_EQ(target.getNoIntervals(), 20);
    EXPECT_EQ(target.getTransforms().getSize(), 0);
}

TEST(DanAttrProbability, InUseZeroingAndBytes) {
    DanAttrProbability record = newAttr();
    EXPECT_FALSE(record.isInUse());
    EXPECT_EQ(record.getNoIntervals(), 20);
    EXPECT_TRUE(record.renormalize());
    EXPECT_TRUE(record.allCurves());
    EXPECT_FALSE(record.showAttrHistogram());
    EXPECT_FALSE(record.attrHistogramPercent());
    EXPECT_EQ(record.getAttrKidTag(), KidTag::undef());

    // The record is in use only once some probability y is nonzero; the x values alone do not
    // count.
    record.getProbabilities() = {Vertex2(1.0, 0.0), Vertex2(2.0, 0.0)};
    EXPECT_FALSE(record.isInUse());
    record.getProbabilities()[1].y = 0.4;
    EXPECT_TRUE(record.isInUse());
    EXPECT_TRUE(record.setAttrKidTag(KidTag(6)));
    EXPECT_FALSE(record.setAttrKidTag(KidTag(6)));
    record.showAttrHistogram(true);
    record.setNoIntervals(7);
    // The test only compares this pointer, so any distinct address serves.
    const FloatProperty* property = reinterpret_cast<const FloatProperty*>(&record);
    EXPECT_TRUE(record.setAttrProperty(property));

    const DanAttrProbability copy = record;
    // Copying keeps the pointer, while storing does not write it and loading sets it to nullptr.
    EXPECT_EQ(copy.getAttrProperty(), property);  // the copy keeps the run-time property

    // The bytes are version 0, pair count, the x and y of each pair, then flag bytes around the
    // interval count 7 and the kid tag 6.
    const Bytes stored = store(record);
    EXPECT_EQ(
        stored,
        ByteWriter().i32(0).i32(2).f64(1.0).f64(0.0).f64(2.0).f64(0.4).u8(1).i32(7).u8(1).u8(0).i32(6).u8(1).bytes());
    DanAttrProbability loaded = newAttr();
    loaded.setAttrProperty(property);
    load(loaded, stored);
    EXPECT_EQ(loaded.getAttrKidTag(), KidTag(6));
    EXPECT_EQ(loaded.getAttrProperty(), nullptr);
    EXPECT_EQ(loaded.getProbabilities(), record.getProbabilities());

    // Zero filling clears the y values but keeps the x values. resetRedundant drops the run-time
    // property.
    DanTestAccess::fillWithZero(record);
    EXPECT_FALSE(record.isInUse());
    EXPECT_EQ(record.getProbabilities()[1].x, 2.0);
    record.resetRedundant();
    EXPECT_EQ(record.getAttrProperty(), nullptr);

    // A count beyond the bytes left is refused before anything is allocated.
    DanAttrProbability target = newAttr();
    // A count of 1 << 24 pairs with one double behind it is refused, and the target stays empty.
    EXPECT_NE(dttest::archiveCause(ByteWriter().i32(0).i32(1 << 24).f64(1.0).bytes(),
                                   [&](CArchive& ar) { DanTestAccess::serialize(target, ar); }),
              -1);
    EXPECT_TRUE(target.getProbabilities().empty());
}

TEST(DanFaciesThickness, SelectedCodesAndBytes) {
    DanFaciesThickness record = newThickness();
    EXPECT_TRUE(record.usePercent());
    EXPECT_FALSE(record.useN());
    EXPECT_TRUE(record.useSimbox());
    EXPECT_EQ(record.getIntervalHeight(), 10.0);
    // Setting the list that is already empty is no change, and neither is setting the same codes
    // again.
    EXPECT_FALSE(record.setSelectedCodes(UIntVector{}));
    EXPECT_TRUE(record.setSelectedCodes(UIntVector{2u, 5u}));
    EXPECT_FALSE(record.setSelectedCodes(UIntVector{2u, 5u}));
    EXPECT_EQ(record.getSelectedCodes(), (UIntVector{2u, 5u}));
    record.useN(true);
    record.setIntervalHeight(2.5);

    const Bytes stored = store(record);
    // The layout is version 0, code count and codes, three flag bytes, then the interval height.
    EXPECT_EQ(stored, ByteWriter().i32(0).i32(2).u32(2).u32(5).u8(1).u8(1).u8(1).f64(2.5).bytes());
    DanFaciesThickness loaded = newThickness();
    load(loaded, stored);
    EXPECT_EQ(loaded.getSelectedCodes(), record.getSelectedCodes());
    EXPECT_TRUE(loaded.useN());
    EXPECT_EQ(loaded.getIntervalHeight(), 2.5);

    DanFaciesThickness target = newThickness();
    // A negative code count is refused, and the codes stay empty.
    EXPECT_NE(dttest::archiveCause(ByteWriter().i32(0).i32(-3).bytes(),
                                   [&](CArchive& ar) { DanTestAccess::serialize(target, ar); }),
              -1);
    EXPECT_TRUE(target.getSelectedCodes().empty());
}

}  // namespace
