// LogInCell: the samples of one pass of a well through a cell, their positions, and its archive record.
#include "celloria/welldata/LogInCell.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "host/util/NewerVersionException.h"
#include "tests/fixtures/WellFixtures.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

namespace {

// A vertical well far from the origin: md m lies at z = -1000 - m.
const Vertex3 kTop(1e6, 2e6, -1000.0);
// Md is measured straight down from kTop, so md m lies at z = kTop.z - m; expectAt checks points
// against this.
Vertex3 atMd(double md) { return Vertex3(kTop.x, kTop.y, kTop.z - md); }

shared::Ptr<WellTrace3> verticalTrace() { return fixtures::makeTrace({kTop, atMd(100.0)}); }

// Samples at md 10, 20, 30 and 40 with values 1 to 4.
shared::Ptr<WellLog> tenToForty() {
    return fixtures::makeLog({{10.0, 1.0f}, {20.0, 2.0f}, {30.0, 3.0f}, {40.0, 4.0f}});
}

// True when any coordinate is defined, so false means all three are undefined.
bool defined(const Vertex3& p) { return isDef(p.x) || isDef(p.y) || isDef(p.z); }

void expectAt(const Vertex3& actual, double md) {
    EXPECT_NEAR(actual.x, kTop.x, 1e-6);
    EXPECT_NEAR(actual.y, kTop.y, 1e-6);
    EXPECT_NEAR(actual.z, kTop.z - md, 1e-4) << "expected md " << md;
}

// ---- filling from a log ----

TEST(LogInCell, SamplesAfterMdInUpToMdOut) {
    auto trace = verticalTrace();
    auto log = tenToForty();
    LogInCell record;
    // Range 20 to 40 takes samples 30 and 40, and the origin is sample 30. Index -1 is the point
    // before, at md 20. Index 2 would be the point after, which is undefined since 40 is the last
    // sample.
    record.setLogValues(20.0, 40.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    // The sample at mdIn belongs to the cell before; the one at mdOut to this cell.
    ASSERT_EQ(record.getSize(), 2);
    EXPECT_EQ(record.getValueAt(0), 3.0f);
    EXPECT_EQ(record.getValueAt(1), 4.0f);
    expectAt(record.getOrigin(), 30.0);
    expectAt(record.getVertexAt(1), 40.0);
    expectAt(record.getVertexBefore(), 20.0);
    expectAt(record.getVertexAt(-1), 20.0);
    EXPECT_FALSE(defined(record.getVertexAfter()));
    EXPECT_FALSE(defined(record.getVertexAt(2)));
    EXPECT_FALSE(defined(record.getVertexAt(3)));
    EXPECT_FALSE(defined(record.getVertexAt(-2)));
    EXPECT_EQ(record.getMinValue(), 3.0f);
    EXPECT_EQ(record.getMaxValue(), 4.0f);
}

TEST(LogInCell, NoSampleInsideSitsAtTheMiddleDepth) {
    auto trace = verticalTrace();
    auto log = tenToForty();
    LogInCell record;
    // No sample lies in 21 to 29, so the origin goes to the middle, (21 + 29) / 2 = 25. The
    // neighbouring samples at 20 and 30 become the points before and after.
    record.setLogValues(21.0, 29.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    EXPECT_EQ(record.getSize(), 0);
    expectAt(record.getOrigin(), 25.0);
    expectAt(record.getVertexBefore(), 20.0);
    expectAt(record.getVertexAfter(), 30.0);
    // With no values, sample 0 is the point after.
    expectAt(record.getVertexAt(0), 30.0);
    // With no values, the minimum and maximum are undefined.
    EXPECT_EQ(record.getMinValue(), UNDEF_FLOAT);
    EXPECT_EQ(record.getMaxValue(), UNDEF_FLOAT);
}

TEST(LogInCell, DiscreteLogGivesItsCodeBetweenSamplesWhenItHolds) {
    auto trace = verticalTrace();
    auto codes = fixtures::makeIntLog({{10.0, 1}, {20.0, 2}, {30.0, 3}, {40.0, 4}});
    LogInCell record;
    // The code of the sample at 20 is held across 21 to 29, so one value, 2, sits at the middle
    // depth 25.
    record.setLogValues(21.0, 29.0, codes.get(), trace.get(), wellEnums::DEPTH_Z);
    ASSERT_EQ(record.getSize(), 1);
    EXPECT_EQ(record.getValueAt(0), 2.0f);
    expectAt(record.getOrigin(), 25.0);

    // Without holding, the gap between samples carries no value.
    codes->setValueHeldBetweenSamples(false);
    record.setLogValues(21.0, 29.0, codes.get(), trace.get(), wellEnums::DEPTH_Z);
    EXPECT_EQ(record.getSize(), 0);
}

TEST(LogInCell, RangesAtTheEndsOfTheLog) {
    auto trace = verticalTrace();
    auto log = tenToForty();
    LogInCell record;
    // Past the last sample: that sample stands in, with nothing before or after it.
    record.setLogValues(45.0, 50.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    ASSERT_EQ(record.getSize(), 1);
    EXPECT_EQ(record.getValueAt(0), 4.0f);
    expectAt(record.getOrigin(), 40.0);
    EXPECT_FALSE(defined(record.getVertexBefore()));
    // Before the first sample: the first sample stands in; the points outside are taken before that.
    record.setLogValues(0.0, 5.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    ASSERT_EQ(record.getSize(), 1);
    EXPECT_EQ(record.getValueAt(0), 1.0f);
    expectAt(record.getOrigin(), 10.0);
    EXPECT_FALSE(defined(record.getVertexBefore()));
    EXPECT_FALSE(defined(record.getVertexAfter()));
    // Over the whole log: the ends of the log have no points outside.
    record.setLogValues(0.0, 100.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    ASSERT_EQ(record.getSize(), 4);
    EXPECT_FALSE(defined(record.getVertexAt(-1)));
    EXPECT_FALSE(defined(record.getVertexAt(4)));
    expectAt(record.getVertexAt(3), 40.0);
    // Without log or trace the record is reset.
    record.setLogValues(0.0, 100.0, nullptr, trace.get(), wellEnums::DEPTH_Z);
    EXPECT_EQ(record.getSize(), 0);
    EXPECT_FALSE(defined(record.getOrigin()));
    // An undefined md range resets the record the same way.
    record.setLogValues(UNDEF_DOUBLE, UNDEF_DOUBLE, log.get(), trace.get(), wellEnums::DEPTH_Z);
    EXPECT_EQ(record.getSize(), 0);
    EXPECT_FALSE(defined(record.getOrigin()));
}

TEST(LogInCell, IntervalsReachHalfwayToTheNeighbouringSamples) {
    auto trace = verticalTrace();
    auto log = tenToForty();
    LogInCell record;
    // Samples 20 and 30 have neighbours 10 and 40. Interval 0 runs from (10 + 20) / 2 = 15 to (20
    // + 30) / 2 = 25, and interval 1 from 25 to (30 + 40) / 2 = 35, which here coincide with mdIn
    // and mdOut.
    record.setLogValues(15.0, 35.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    ASSERT_EQ(record.getSize(), 2);
    expectAt(record.getIntervalStart(0), 15.0);
    expectAt(record.getIntervalEnd(0), 25.0);
    expectAt(record.getIntervalStart(1), 25.0);
    expectAt(record.getIntervalEnd(1), 35.0);
    // At the end of the log the last interval ends at the last sample.
    record.setLogValues(20.0, 40.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    expectAt(record.getIntervalEnd(1), 40.0);
    // getVectAt gives 1.0 both at index 0 and at an index far past the samples.
    EXPECT_EQ(record.getVectAt(0), 1.0);
    EXPECT_EQ(record.getVectAt(77), 1.0);
}

TEST(LogInCell, LimitIsTheBoxOfTheSamples) {
    // A horizontal trace of length 100, +60 in x and -80 in y, so md m lies at fraction m / 100
    // along it.
    auto trace = fixtures::makeTrace({kTop, Vertex3(kTop.x + 60.0, kTop.y - 80.0, kTop.z)});  // md = length
    auto log = fixtures::makeLog({{10.0, 1.0f}, {20.0, 2.0f}, {50.0, 5.0f}, {90.0, 9.0f}});
    LogInCell record;
    // A fresh record has an undefined box.
    EXPECT_FALSE(defined(record.getLimit().lo));
    record.setLogValues(15.0, 60.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    ASSERT_EQ(record.getSize(), 2);
    const Window3 box = record.getLimit();
    // Samples at md 20 (0.2 of the way) and 50 (half way); the points before and after are not in it.
    EXPECT_NEAR(box.lo.x, kTop.x + 12.0, 1e-4);
    EXPECT_NEAR(box.hi.x, kTop.x + 30.0, 1e-4);
    EXPECT_NEAR(box.lo.y, kTop.y - 40.0, 1e-4);
    EXPECT_NEAR(box.hi.y, kTop.y - 16.0, 1e-4);
    EXPECT_EQ(box.lo.z, kTop.z);
    EXPECT_EQ(box.hi.z, kTop.z);
}

TEST(LogInCell, PointSampleOldDataAndRemovingLogInfo) {
    const Vertex3 p(1e6 + 5.0, 2e6 - 3.0, -1234.5);
    LogInCell point;
    point.setCell(Index3(1, 2, 3));
    // A point sample is one value at p, with the origin and the points before and after all at p.
    point.setPointValue(p, 7.5f);
    EXPECT_EQ(point.getCell(), Index3(1, 2, 3));
    EXPECT_EQ(point.getPropValue(), 7.5f);
    ASSERT_EQ(point.getSize(), 1);
    EXPECT_EQ(point.getValueAt(0), 7.5f);
    EXPECT_EQ(point.getOrigin(), p);
    EXPECT_EQ(point.getVertexBefore(), p);
    EXPECT_EQ(point.getVertexAfter(), p);

    LogInCell old;
    // Old-style values all sit at p, including the points before and after at indices -1 and 3.
    old.setLogValuesOld(p, FloatVector{1.0f, 2.0f, 3.0f});
    ASSERT_EQ(old.getSize(), 3);
    for (int i = -1; i <= 3; ++i) EXPECT_EQ(old.getVertexAt(i), p) << i;
    old.setLogValuesOld(p, FloatVector{});
    EXPECT_EQ(old.getSize(), 0);

    // removeLogInfo drops the samples and the property value but keeps the cell and the positions.
    point.removeLogInfo();
    EXPECT_EQ(point.getSize(), 0);
    EXPECT_EQ(point.getPropValue(), UNDEF_FLOAT);
    EXPECT_EQ(point.getCell(), Index3(1, 2, 3));
    EXPECT_EQ(point.getOrigin(), p);
    EXPECT_EQ(point.getVertexBefore(), p);
}

TEST(LogInCell, SettersReportAChange) {
    LogInCell record;
    EXPECT_TRUE(record.setCell(Index3(1, 1, 1)));
    EXPECT_FALSE(record.setCell(Index3(1, 1, 1)));
    EXPECT_TRUE(record.setPropValue(2.0f));
    EXPECT_FALSE(record.setPropValue(2.0f));
    EXPECT_TRUE(record.setOrigin(Vertex3(1.0, 2.0, 3.0)));
    EXPECT_FALSE(record.setOrigin(Vertex3(1.0, 2.0, 3.0)));
    EXPECT_TRUE(record.setOrigin(Vertex3(1.0, 2.0, 4.0)));
    // A relative point counts as defined when any component is, here only the first.
    EXPECT_TRUE((LogInCell::RelativePoint{0.0f, UNDEF_FLOAT, UNDEF_FLOAT}.isDef()));
    EXPECT_FALSE(LogInCell::RelativePoint::undef().isDef());
}

// ---- archive ----

void putInt(Bytes& b, int32_t v) { b.insert(b.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4); }
// These append raw native bytes in the order the archive writes fields, so expected records can be
// built by hand.
void putFloat(Bytes& b, float v) { b.insert(b.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4); }
void putDouble(Bytes& b, double v) { b.insert(b.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 8); }
void putPoint(Bytes& b, float x, float y, float z) {
    putFloat(b, x);
    putFloat(b, y);
    putFloat(b, z);
}

// The record is passed by value as the starting state, so a test can see which fields an older
// version leaves untouched.
LogInCell loaded(const Bytes& bytes, LogInCell record = LogInCell()) {
    loadFromBytes(bytes, [&](CArchive& ar) { record.serialize(ar); });
    return record;
}

TEST(LogInCellArchive, VersionTwoBytesAndRoundTrip) {
    auto trace = verticalTrace();
    auto log = tenToForty();
    LogInCell record;
    // The loaded samples are 20 and 30 with neighbours 10 and 40, and the origin is sample 20.
    record.setLogValues(15.0, 35.0, log.get(), trace.get(), wellEnums::DEPTH_Z);
    record.setCell(Index3(3, 4, 5));
    record.setPropValue(2.5f);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { record.serialize(ar); });

    // Version 2 stores, in order: the version, cell i, j, k, the property value, and the origin as
    // three doubles. Then come the float points relative to the origin, one per sample after the
    // first, the values, and finally the points before and after, also relative to the origin.
    Bytes expected;
    putInt(expected, 2);
    putInt(expected, 3);
    putInt(expected, 4);
    putInt(expected, 5);
    putFloat(expected, 2.5f);
    putDouble(expected, kTop.x);
    putDouble(expected, kTop.y);
    putDouble(expected, kTop.z - 20.0);
    putInt(expected, 1);  // one relative point: md 30, 10 below the origin
    putPoint(expected, 0.0f, 0.0f, -10.0f);
    putInt(expected, 2);
    putFloat(expected, 2.0f);
    putFloat(expected, 3.0f);
    putPoint(expected, 0.0f, 0.0f, 10.0f);   // before: md 10
    putPoint(expected, 0.0f, 0.0f, -20.0f);  // after: md 40
    EXPECT_EQ(bytes, expected);

    const LogInCell back = loaded(bytes);
    EXPECT_EQ(back.getCell(), Index3(3, 4, 5));
    EXPECT_EQ(back.getPropValue(), 2.5f);
    EXPECT_EQ(back.getValues(), record.getValues());
    for (int i = -1; i <= 2; ++i) EXPECT_EQ(back.getVertexAt(i), record.getVertexAt(i)) << i;

    // No values: the count alone.
    LogInCell empty;
    const Bytes emptyBytes = storeToBytes([&](CArchive& ar) { empty.serialize(ar); });
    // The version, cell, property value, origin, two counts and the two end points make 76 bytes.
    EXPECT_EQ(emptyBytes.size(), 4u + 12u + 4u + 24u + 4u + 4u + 24u);
    EXPECT_EQ(loaded(emptyBytes).getSize(), 0);
}

TEST(LogInCellArchive, VersionOneMovesTheEndPointsOut) {
    Bytes bytes;
    // Version 1 keeps the end points inside the point list. With 5 points for 4 values, point 0 is
    // the point before, point 4 the point after, and points 1 to 3 place samples 1 to 3 relative
    // to the origin.
    putInt(bytes, 1);
    putInt(bytes, 1);
    putInt(bytes, 2);
    putInt(bytes, 3);
    putFloat(bytes, 9.0f);
    putDouble(bytes, 1e6);
    putDouble(bytes, 2e6);
    putDouble(bytes, -1000.0);
    putInt(bytes, 5);
    for (int p = 0; p < 5; ++p) putPoint(bytes, 0.0f, 0.0f, -1.0f * p);
    putInt(bytes, 4);
    for (int v = 0; v < 4; ++v) putFloat(bytes, 10.0f + v);
    const LogInCell record = loaded(bytes);
    EXPECT_EQ(record.getPropValue(), 9.0f);
    ASSERT_EQ(record.getSize(), 4);
    EXPECT_EQ(record.getVertexBefore(), Vertex3(1e6, 2e6, -1000.0));  // stored point 0
    EXPECT_EQ(record.getVertexAfter(), Vertex3(1e6, 2e6, -1004.0));   // stored point 4
    for (int i = 1; i < 4; ++i) EXPECT_EQ(record.getVertexAt(i), Vertex3(1e6, 2e6, -1000.0 - i)) << i;
    // Fewer stored points than samples: the missing positions sit at the origin.
    Bytes few;
    putInt(few, 1);
    putInt(few, 0);
    putInt(few, 0);
    putInt(few, 0);
    putFloat(few, 1.0f);
    putDouble(few, 5.0);
    putDouble(few, 6.0);
    putDouble(few, 7.0);
    // Here there are two points for three values. Point 0 gives the point before at z 7 + 1 = 8.
    // The last point gives both the point after and sample 1, at z 7 - 1 = 6. Sample 2 has no
    // point and stays at z 7.
    putInt(few, 2);
    putPoint(few, 0.0f, 0.0f, 1.0f);
    putPoint(few, 0.0f, 0.0f, -1.0f);
    putInt(few, 3);
    for (int v = 0; v < 3; ++v) putFloat(few, 1.0f);
    const LogInCell short1 = loaded(few);
    EXPECT_EQ(short1.getVertexBefore(), Vertex3(5.0, 6.0, 8.0));
    EXPECT_EQ(short1.getVertexAfter(), Vertex3(5.0, 6.0, 6.0));
    EXPECT_EQ(short1.getVertexAt(1), Vertex3(5.0, 6.0, 6.0));
    EXPECT_EQ(short1.getVertexAt(2), Vertex3(5.0, 6.0, 7.0));
}

TEST(LogInCellArchive, VersionZeroPutsEverySampleOnTheOrigin) {
    Bytes bytes;
    // Version 0 holds only the cell, a two-byte count and the values. The property value and
    // origin keep what the record held before, and every sample sits on that origin.
    putInt(bytes, 0);
    putInt(bytes, 7);
    putInt(bytes, 8);
    putInt(bytes, 9);
    bytes.push_back(4);  // compact count
    bytes.push_back(0);
    for (int v = 0; v < 4; ++v) putFloat(bytes, 1.0f + v);
    LogInCell before;
    before.setPropValue(6.0f);
    before.setOrigin(Vertex3(1.0, 2.0, 3.0));
    const LogInCell record = loaded(bytes, before);
    EXPECT_EQ(record.getCell(), Index3(7, 8, 9));
    EXPECT_EQ(record.getPropValue(), 6.0f);
    EXPECT_EQ(record.getOrigin(), Vertex3(1.0, 2.0, 3.0));
    ASSERT_EQ(record.getSize(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(record.getVertexAt(i), Vertex3(1.0, 2.0, 3.0)) << i;
}

TEST(LogInCellArchive, NegativeMaximumEndPointsReadUndefined) {
    Bytes bytes;
    // An end point with all three components at -FLT_MAX loads as undefined. The point before,
    // with y = 1, still loads, and its y is 10 + 1 = 11.
    putInt(bytes, 2);
    for (int c = 0; c < 3; ++c) putInt(bytes, 1);
    putFloat(bytes, 1.0f);
    for (int c = 0; c < 3; ++c) putDouble(bytes, 10.0);
    putInt(bytes, 0);
    putInt(bytes, 1);
    putFloat(bytes, 1.0f);
    putPoint(bytes, -FLT_MAX, 1.0f, -FLT_MAX);
    putPoint(bytes, -FLT_MAX, -FLT_MAX, -FLT_MAX);
    const LogInCell record = loaded(bytes);
    EXPECT_EQ(record.getVertexBefore().x, 10.0 + double(FLT_MAX));
    EXPECT_EQ(record.getVertexBefore().y, 11.0);
    EXPECT_FALSE(defined(record.getVertexAfter()));
}

// Regression, mended in d445480: a version 2 record whose relative points do not match its values
// (m != n - 1) made getVertexAt read past the points; loading restores one point per sample after the first.
TEST(LogInCellArchive, MismatchedPointCountIsRepairedOnLoading) {
    // One point for four values: sample 1 takes it at z 3 - 1 = 2, samples 2 and 3 sit at the
    // origin, and the point after still comes from the trailing pair at z 3 - 9 = -6.
    Bytes bytes;
    putInt(bytes, 2);
    for (int c = 0; c < 3; ++c) putInt(bytes, 0);
    putFloat(bytes, 1.0f);
    putDouble(bytes, 1.0);
    putDouble(bytes, 2.0);
    putDouble(bytes, 3.0);
    putInt(bytes, 1);
    putPoint(bytes, 0.0f, 0.0f, -1.0f);
    putInt(bytes, 4);
    for (int v = 0; v < 4; ++v) putFloat(bytes, 1.0f);
    putPoint(bytes, 0.0f, 0.0f, 1.0f);
    putPoint(bytes, 0.0f, 0.0f, -9.0f);
    const LogInCell record = loaded(bytes);
    ASSERT_EQ(record.getSize(), 4);
    EXPECT_EQ(record.getVertexAt(1), Vertex3(1.0, 2.0, 2.0));
    EXPECT_EQ(record.getVertexAt(2), Vertex3(1.0, 2.0, 3.0));
    EXPECT_EQ(record.getVertexAt(3), Vertex3(1.0, 2.0, 3.0));
    EXPECT_EQ(record.getVertexAt(4), Vertex3(1.0, 2.0, -6.0));
}

TEST(LogInCellArchive, NewerVersionAndDamagedRecordsThrow) {
    Bytes newer;
    // Version 3 is above what the reader handles, so loading throws a NewerVersionException that
    // must be released with Delete.
    putInt(newer, 3);
    for (int c = 0; c < 3; ++c) putInt(newer, 0);
    bool thrown = false;
    try {
        loaded(newer);
    } catch (sys::NewerVersionException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);

    LogInCell record;
    record.setPointValue(Vertex3(1.0, 2.0, 3.0), 4.0f);
    const Bytes good = storeToBytes([&](CArchive& ar) { record.serialize(ar); });
    // Every truncation throws the archive exception.
    for (size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_NE(archiveCause([&] { loaded(cut); }), -1) << "cut at " << n;
    }
    // Negative and oversized counts throw before anything is allocated.
    for (const int32_t count : {-1, INT32_MAX, 1 << 28}) {
        Bytes bad;
        putInt(bad, 2);
        for (int c = 0; c < 3; ++c) putInt(bad, 0);
        putFloat(bad, 1.0f);
        for (int c = 0; c < 3; ++c) putDouble(bad, 0.0);
        // The point count carries the bad value, and the value count written after it is 0.
        putInt(bad, count);
        putInt(bad, 0);
        EXPECT_NE(archiveCause([&] { loaded(bad); }), -1) << count;
    }
}

}  // namespace
