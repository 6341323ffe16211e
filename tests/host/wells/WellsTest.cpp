// The well stand-ins: traces (positions and measured depths along a path) and logs (samples by md).
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "host/math/MinMax.h"
#include "host/wells/IntWellLog.h"
#include "host/wells/WellLog.h"
#include "host/wells/WellTrace3.h"

namespace {

const wellEnums::DepthType kZ = wellEnums::DEPTH_Z;

// An L-shaped well far from the origin: down 100 m, then 50 m east.
shared::Ptr<WellTrace3> lShaped() {
    // The stations are in md order, with md equal to the path length: 100 m down, then 50 m east.
    auto trace = WellTrace3::create();
    EXPECT_TRUE(trace->addStation(Vertex3(1e6, 2e6, -1000.0), 1000.0));
    EXPECT_TRUE(trace->addStation(Vertex3(1e6, 2e6, -1100.0), 1100.0));
    EXPECT_TRUE(trace->addStation(Vertex3(1e6 + 50.0, 2e6, -1100.0), 1150.0));
    return trace;
}

TEST(WellTrace3, StationsNeedDefinedPointsAndIncreasingMd) {
    auto trace = lShaped();
    // These are refused: a repeated md of 1150, an undefined coordinate and an undefined md. The
    // trace keeps three stations.
    EXPECT_FALSE(trace->addStation(Vertex3(1e6, 2e6, -1200.0), 1150.0));
    EXPECT_FALSE(trace->addStation(Vertex3(1e6, UNDEF_DOUBLE, -1200.0), 1200.0));
    EXPECT_FALSE(trace->addStation(Vertex3(1e6, 2e6, -1200.0), UNDEF_DOUBLE));
    EXPECT_EQ(trace->getSize(), 3);
    EXPECT_EQ(trace->getMdAt(1, 1), 1100.0);
    // An index past either end gives UNDEF_DOUBLE.
    EXPECT_EQ(trace->getMdAt(3, 1), UNDEF_DOUBLE);
    EXPECT_EQ(trace->getMdAt(-1, 1), UNDEF_DOUBLE);
}

TEST(WellTrace3, PositionsAreLinearInMdBetweenStations) {
    auto trace = lShaped();
    EXPECT_EQ(trace->getAtMd(1000.0, kZ, true), Vertex3(1e6, 2e6, -1000.0));
    // md 1025 is a quarter of the way down the vertical leg, giving z -1025. md 1130 is 30 of the
    // 50 m east, giving x + 30.
    EXPECT_EQ(trace->getAtMd(1025.0, kZ, true), Vertex3(1e6, 2e6, -1025.0));
    EXPECT_EQ(trace->getAtMd(1100.0, wellEnums::DEPTH_TWT, true), Vertex3(1e6, 2e6, -1100.0));
    EXPECT_EQ(trace->getAtMd(1130.0, kZ, false), Vertex3(1e6 + 30.0, 2e6, -1100.0));
    EXPECT_EQ(trace->getAtMd(1150.0, kZ, true), Vertex3(1e6 + 50.0, 2e6, -1100.0));
    // Outside [1000, 1150], or for an undefined md, the result has an undefined x.
    for (double md : {999.0, 1150.5, UNDEF_DOUBLE}) EXPECT_FALSE(isDef(trace->getAtMd(md, kZ, true).x)) << md;
}

TEST(WellTrace3, MdOfAPointOnTheSegmentOrNearestOnThePath) {
    auto trace = lShaped();
    const Vertex3 corner(1e6, 2e6, -1100.0);
    // On the segment ending at station 2 the corner is its start; on the one ending at station 1, its end.
    EXPECT_EQ(trace->getMdAtDomain(2, corner, kZ, 0.005), 1100.0);
    EXPECT_EQ(trace->getMdAtDomain(1, corner, kZ, 0.005), 1100.0);
    // This point is 0.004 off the leg, within the 0.005 tolerance, so it takes the md of its
    // projection: 1100 + 20.
    EXPECT_NEAR(trace->getMdAtDomain(2, Vertex3(1e6 + 20.0, 2e6 + 0.004, -1100.0), kZ, 0.005), 1120.0, 1e-9);
    // Off the named segment: the nearest path point within the tolerance.
    EXPECT_NEAR(trace->getMdAtDomain(1, Vertex3(1e6 + 20.0, 2e6, -1100.0), kZ, 0.005), 1120.0, 1e-9);
    EXPECT_NEAR(trace->getMdAtDomain(7, Vertex3(1e6, 2e6, -1040.0), kZ, 0.005), 1040.0, 1e-9);
    // With no index, only the distance counts. 0.003 is inside the tolerance, while 0.006 and an
    // undefined point give UNDEF_DOUBLE.
    EXPECT_NEAR(trace->getMdAtDomain(Vertex3(1e6 + 0.003, 2e6, -1040.0), kZ, 0.005), 1040.0, 1e-9);
    EXPECT_EQ(trace->getMdAtDomain(Vertex3(1e6 + 0.006, 2e6, -1040.0), kZ, 0.005), UNDEF_DOUBLE);
    EXPECT_EQ(trace->getMdAtDomain(Vertex3(), kZ, 0.005), UNDEF_DOUBLE);
}

TEST(WellTrace3, PolygonCarriesTheMdAsAnAttribute) {
    auto trace = lShaped();
    int attribute = 42;
    // attribute is in-out. With true it receives the polygon's md attribute index; with false it
    // is set to UNDEF_INT.
    auto polygon = trace->createPolygon(kZ, true, &attribute);
    ASSERT_TRUE(polygon);
    ASSERT_EQ(polygon->getSize(), 3);
    ASSERT_NE(attribute, UNDEF_INT);
    EXPECT_EQ(polygon->getAt(2), Vertex3(1e6 + 50.0, 2e6, -1100.0));
    EXPECT_EQ(polygon->getAt(attribute, 1), 1100.0);
    // 1.5 lies half-way between points 1 and 2, so the value is half-way between 1100 and 1150:
    // 1125.
    EXPECT_EQ(polygon->getInterpolatedAt(attribute, 1.5), 1125.0);
    EXPECT_TRUE(trace->createPolygon(kZ, false, &attribute));
    EXPECT_EQ(attribute, UNDEF_INT);
    EXPECT_FALSE(WellTrace3::create()->createPolygon(kZ, true, &attribute));
}

TEST(WellLog, SampleSearchesAndValuesBetweenSamples) {
    auto log = WellLog::create();
    // The undefined value still makes a sample. A second sample at md 40 is refused.
    ASSERT_TRUE(log->addSample(10.0, 1.0f));
    ASSERT_TRUE(log->addSample(20.0, 3.0f));
    ASSERT_TRUE(log->addSample(30.0, UNDEF_FLOAT));
    ASSERT_TRUE(log->addSample(40.0, 5.0f));
    EXPECT_FALSE(log->addSample(40.0, 6.0f));
    EXPECT_EQ(log->getSize(), 4);
    struct Case {
        double md;
        int atOrAfter, atOrBefore;
        float value;
    };
    // The index searches ignore values, so at md 25 the sample at or after it is index 2 even
    // though its value is undefined. Values interpolate between defined neighbours (15 gives 2.0).
    // Next to an undefined sample or outside the samples, the value is undefined.
    const Case cases[] = {{5.0, 0, UNDEF_INT, UNDEF_FLOAT},
                          {10.0, 0, 0, 1.0f},
                          {15.0, 1, 0, 2.0f},
                          {20.0, 1, 1, 3.0f},
                          {25.0, 2, 1, UNDEF_FLOAT},
                          {30.0, 2, 2, UNDEF_FLOAT},
                          {40.0, 3, 3, 5.0f},
                          {45.0, UNDEF_INT, 3, UNDEF_FLOAT}};
    for (const Case& c : cases) {
        EXPECT_EQ(log->getIndexAtOrAfter(c.md, true), c.atOrAfter) << c.md;
        EXPECT_EQ(log->getIndexAtOrBefore(c.md, true), c.atOrBefore) << c.md;
        EXPECT_EQ(log->getAtMd(c.md, false), c.value) << c.md;
        EXPECT_EQ(log->getAtMdConsequtively(c.md), c.value) << c.md;
    }
    EXPECT_EQ(log->getIndexAtOrAfter(UNDEF_DOUBLE, true), UNDEF_INT);
    EXPECT_EQ(log->getMdAt(4), UNDEF_DOUBLE);
    EXPECT_EQ(log->getValueAt(-1), UNDEF_FLOAT);
    EXPECT_EQ(IntWellLog::narrow(log.get()), nullptr);
}

TEST(IntWellLog, CodeHoldsFromItsSampleDown) {
    auto log = IntWellLog::create();
    ASSERT_TRUE(log->addCode(10.0, 2));
    ASSERT_TRUE(log->addCode(20.0, 5));
    ASSERT_TRUE(log->addCode(30.0, UNDEF_INT));
    // A code holds from its md down to the next sample without interpolation. So 19.9 still gives
    // 2, 25 gives 5, and from 30 on the code is undefined.
    EXPECT_EQ(log->getCodeAt(1), 5);
    EXPECT_EQ(log->getCodeAt(2), UNDEF_INT);
    EXPECT_EQ(log->getAtMd(9.0, false), UNDEF_FLOAT);
    EXPECT_EQ(log->getAtMd(10.0, false), 2.0f);
    EXPECT_EQ(log->getAtMd(19.9, false), 2.0f);
    EXPECT_EQ(log->getAtMdConsequtively(25.0), 5.0f);
    EXPECT_EQ(log->getAtMd(30.0, false), UNDEF_FLOAT);
    EXPECT_EQ(log->getAtMd(31.0, false), UNDEF_FLOAT);
    EXPECT_TRUE(log->isValueHeldBetweenSamples());
    // Called through a WellLog pointer, getAtMd still holds the code: 15 gives 2, not an
    // interpolated value.
    const WellLog* base = log.get();
    EXPECT_EQ(IntWellLog::narrow(base), log.get());
    EXPECT_EQ(base->getAtMd(15.0, false), 2.0f);
}

// Samples every 2 m from md 10 to 20, value = md, sample 16 undefined.
shared::Ptr<WellLog> sampledLog() {
    auto log = WellLog::create();
    // The undefined value at md 16 keeps that sample out of the interval results below.
    for (int md = 10; md <= 20; md += 2) EXPECT_TRUE(log->addSample(md, md == 16 ? UNDEF_FLOAT : float(md)));
    return log;
}

TEST(WellLog, LogValuesOfAnIntervalWithTheirWeights) {
    auto log = sampledLog();
    FloatVector values, weights;
    // Half-way intervals clipped to [11, 18]: 12 [11, 13], 14 [13, 15], 18 [17, 18]; 10 lies outside.
    ASSERT_TRUE(log->findLogValues(11.0, 18.0, values, weights, false, nullptr, UNDEF_INT));
    // 16 is skipped for its undefined value. The half-way interval of 18, [17, 19], is cut at 18,
    // giving weight 1.
    EXPECT_EQ(values, (FloatVector{12, 14, 18}));
    EXPECT_EQ(weights, (FloatVector{2, 2, 1}));
    // Discrete: from the sample to the next one; the last sample of the log stands for nothing.
    values.clear();
    weights.clear();
    ASSERT_TRUE(log->findLogValues(11.0, 20.0, values, weights, true, nullptr, UNDEF_INT));
    EXPECT_EQ(values, (FloatVector{12, 14, 18}));
    // 18 covers [18, 20], giving weight 2, and 20 adds nothing.
    EXPECT_EQ(weights, (FloatVector{2, 2, 2}));
    // A sample on the interval's end weighs only its part inside.
    values.clear();
    weights.clear();
    ASSERT_TRUE(log->findLogValues(10.0, 12.0, values, weights, false, nullptr, UNDEF_INT));
    // The half-way intervals of 10 and 12, [9, 11] and [11, 13], each keep 1 m inside [10, 12].
    EXPECT_EQ(weights, (FloatVector{1, 1}));
    // The other form gives the same samples.
    FloatVector found;
    BaseVector<Vertex2> points;
    DoubleVector depths;
    ASSERT_TRUE(log->findLogValues(11.0, 18.0, &found, &points, &depths));
    EXPECT_EQ(found, (FloatVector{12, 14, 18}));
    EXPECT_EQ(depths, (DoubleVector{12, 14, 18}));
    // md and value are equal here, so the last point has 18 for both coordinates.
    EXPECT_EQ(points.back(), Vertex2(18, 18));
    // Undefined bound, empty log: nothing, false.
    EXPECT_FALSE(log->findLogValues(UNDEF_DOUBLE, 18.0, values, weights, false, nullptr, UNDEF_INT));
    EXPECT_FALSE(WellLog::create()->findLogValues(0.0, 1.0, values, weights, false, nullptr, UNDEF_INT));
    // The failed calls leave values as the [10, 12] query filled it.
    EXPECT_EQ(values.size(), 2u);
}

TEST(WellLog, BiasKeepsSamplesWhereTheBiasLogShowsTheCode) {
    auto log = sampledLog();
    auto bias = IntWellLog::create();
    EXPECT_TRUE(bias->addCode(0.0, 1));
    EXPECT_TRUE(bias->addCode(13.0, 2));
    EXPECT_TRUE(bias->addCode(30.0, 2));
    FloatVector values, weights;
    // Code 2 holds from md 13 on, so 10 and 12 drop out. 16 is undefined, which leaves 14, 18 and
    // 20.
    ASSERT_TRUE(log->findLogValues(10.0, 20.0, values, weights, false, bias.get(), 2));
    EXPECT_EQ(values, (FloatVector{14, 18, 20}));
    values.clear();
    // A bias code with no bias log gives false.
    EXPECT_FALSE(log->findLogValues(10.0, 20.0, values, weights, false, nullptr, 2));
}

TEST(WellLog, IntervalCodingSumsEachCodeInOrderOfMeeting) {
    auto codes = IntWellLog::create();
    for (auto [md, code] :
         std::initializer_list<std::pair<double, int>>{{0.0, 3}, {4.0, 1}, {6.0, 3}, {9.0, 2}, {20.0, 2}})
        EXPECT_TRUE(codes->addCode(md, code));
    WellLog::CodeIntervals records{{7.0, 5}};
    // [2, 10]: 3 for 2 + 3 m, 1 for 2 m, 2 for 1 m; appended after what was there.
    ASSERT_TRUE(codes->findIntervalCoding(2.0, 10.0, records, false));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].code, 3);
    EXPECT_EQ(records[1].length, 5.0);
    EXPECT_EQ(records[2].code, 1);
    EXPECT_EQ(records[3].code, 2);
    // The code with the greatest length wins: 5 with 7 m beats 3 with 5 m. On a tie between codes
    // 8 and 4, the result is 8.
    EXPECT_EQ(WellLog::findMostOfCode(records), 5);
    EXPECT_EQ(WellLog::findMostOfCode({{2.0, 8}, {2.0, 4}}), 8);
    EXPECT_EQ(WellLog::findMostOfCode({}), UNDEF_INT);
    EXPECT_FALSE(codes->findIntervalCoding(UNDEF_DOUBLE, 10.0, records, false));
}

TEST(MathMinMax, SkipsUndefinedValues) {
    const float values[] = {3.0f, UNDEF_FLOAT, -2.0f, 7.5f};
    // Undefined entries are skipped, and the count limits the scan, so the first two give a
    // maximum of 3. A zero count, a null array or only undefined values give UNDEF_FLOAT.
    EXPECT_EQ(math::slowMin(values, 4), -2.0f);
    EXPECT_EQ(math::slowMax(values, 4), 7.5f);
    EXPECT_EQ(math::slowMax(values, 2), 3.0f);
    EXPECT_EQ(math::slowMin(values, 0), UNDEF_FLOAT);
    EXPECT_EQ(math::slowMax(nullptr, 3), UNDEF_FLOAT);
    const float none[] = {UNDEF_FLOAT};
    EXPECT_EQ(math::slowMin(none, 1), UNDEF_FLOAT);
}

}  // namespace
