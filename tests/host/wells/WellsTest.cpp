// The well stand-ins: traces (positions and measured depths along a path) and logs (samples by md).
#include <gtest/gtest.h>

#include "host/math/MinMax.h"
#include "host/wells/IntWellLog.h"
#include "host/wells/WellLog.h"
#include "host/wells/WellTrace3.h"

namespace {

const wellEnums::DepthType kZ = wellEnums::DEPTH_Z;

// An L-shaped well far from the origin: down 100 m, then 50 m east.
shared::Ptr<WellTrace3> lShaped() {
    auto trace = WellTrace3::create();
    EXPECT_TRUE(trace->addStation(Vertex3(1e6, 2e6, -1000.0), 1000.0));
    EXPECT_TRUE(trace->addStation(Vertex3(1e6, 2e6, -1100.0), 1100.0));
    EXPECT_TRUE(trace->addStation(Vertex3(1e6 + 50.0, 2e6, -1100.0), 1150.0));
    return trace;
}

TEST(WellTrace3, StationsNeedDefinedPointsAndIncreasingMd) {
    auto trace = lShaped();
    EXPECT_FALSE(trace->addStation(Vertex3(1e6, 2e6, -1200.0), 1150.0));
    EXPECT_FALSE(trace->addStation(Vertex3(1e6, UNDEF_DOUBLE, -1200.0), 1200.0));
    EXPECT_FALSE(trace->addStation(Vertex3(1e6, 2e6, -1200.0), UNDEF_DOUBLE));
    EXPECT_EQ(trace->getSize(), 3);
    EXPECT_EQ(trace->getMdAt(1, 1), 1100.0);
    EXPECT_EQ(trace->getMdAt(3, 1), UNDEF_DOUBLE);
    EXPECT_EQ(trace->getMdAt(-1, 1), UNDEF_DOUBLE);
}

TEST(WellTrace3, PositionsAreLinearInMdBetweenStations) {
    auto trace = lShaped();
    EXPECT_EQ(trace->getAtMd(1000.0, kZ, true), Vertex3(1e6, 2e6, -1000.0));
    EXPECT_EQ(trace->getAtMd(1025.0, kZ, true), Vertex3(1e6, 2e6, -1025.0));
    EXPECT_EQ(trace->getAtMd(1100.0, wellEnums::DEPTH_TWT, true), Vertex3(1e6, 2e6, -1100.0));
    EXPECT_EQ(trace->getAtMd(1130.0, kZ, false), Vertex3(1e6 + 30.0, 2e6, -1100.0));
    EXPECT_EQ(trace->getAtMd(1150.0, kZ, true), Vertex3(1e6 + 50.0, 2e6, -1100.0));
    for (double md : {999.0, 1150.5, UNDEF_DOUBLE}) EXPECT_FALSE(isDef(trace->getAtMd(md, kZ, true).x)) << md;
}

TEST(WellTrace3, MdOfAPointOnTheSegmentOrNearestOnThePath) {
    auto trace = lShaped();
    const Vertex3 corner(1e6, 2e6, -1100.0);
    // On the segment ending at station 2 the corner is its start; on the one ending at station 1, its end.
    EXPECT_EQ(trace->getMdAtDomain(2, corner, kZ, 0.005), 1100.0);
    EXPECT_EQ(trace->getMdAtDomain(1, corner, kZ, 0.005), 1100.0);
    EXPECT_NEAR(trace->getMdAtDomain(2, Vertex3(1e6 + 20.0, 2e6 + 0.004, -1100.0), kZ, 0.005), 1120.0, 1e-9);
    // Off the named segment: the nearest path point within the tolerance.
    EXPECT_NEAR(trace->getMdAtDomain(1, Vertex3(1e6 + 20.0, 2e6, -1100.0), kZ, 0.005), 1120.0, 1e-9);
    EXPECT_NEAR(trace->getMdAtDomain(7, Vertex3(1e6, 2e6, -1040.0), kZ, 0.005), 1040.0, 1e-9);
    EXPECT_NEAR(trace->getMdAtDomain(Vertex3(1e6 + 0.003, 2e6, -1040.0), kZ, 0.005), 1040.0, 1e-9);
    EXPECT_EQ(trace->getMdAtDomain(Vertex3(1e6 + 0.006, 2e6, -1040.0), kZ, 0.005), UNDEF_DOUBLE);
    EXPECT_EQ(trace->getMdAtDomain(Vertex3(), kZ, 0.005), UNDEF_DOUBLE);
}

TEST(WellTrace3, PolygonCarriesTheMdAsAnAttribute) {
    auto trace = lShaped();
    int attribute = 42;
    auto polygon = trace->createPolygon(kZ, true, &attribute);
    ASSERT_TRUE(polygon);
    ASSERT_EQ(polygon->getSize(), 3);
    ASSERT_NE(attribute, UNDEF_INT);
    EXPECT_EQ(polygon->getAt(2), Vertex3(1e6 + 50.0, 2e6, -1100.0));
    EXPECT_EQ(polygon->getAt(attribute, 1), 1100.0);
    EXPECT_EQ(polygon->getInterpolatedAt(attribute, 1.5), 1125.0);
    EXPECT_TRUE(trace->createPolygon(kZ, false, &attribute));
    EXPECT_EQ(attribute, UNDEF_INT);
    EXPECT_FALSE(WellTrace3::create()->createPolygon(kZ, true, &attribute));
}

TEST(WellLog, SampleSearchesAndValuesBetweenSamples) {
    auto log = WellLog::create();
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
    EXPECT_EQ(log->getCodeAt(1), 5);
    EXPECT_EQ(log->getCodeAt(2), UNDEF_INT);
    EXPECT_EQ(log->getAtMd(9.0, false), UNDEF_FLOAT);
    EXPECT_EQ(log->getAtMd(10.0, false), 2.0f);
    EXPECT_EQ(log->getAtMd(19.9, false), 2.0f);
    EXPECT_EQ(log->getAtMdConsequtively(25.0), 5.0f);
    EXPECT_EQ(log->getAtMd(30.0, false), UNDEF_FLOAT);
    EXPECT_EQ(log->getAtMd(31.0, false), UNDEF_FLOAT);
    EXPECT_TRUE(log->isValueHeldBetweenSamples());
    const WellLog* base = log.get();
    EXPECT_EQ(IntWellLog::narrow(base), log.get());
    EXPECT_EQ(base->getAtMd(15.0, false), 2.0f);
}

TEST(MathMinMax, SkipsUndefinedValues) {
    const float values[] = {3.0f, UNDEF_FLOAT, -2.0f, 7.5f};
    EXPECT_EQ(math::slowMin(values, 4), -2.0f);
    EXPECT_EQ(math::slowMax(values, 4), 7.5f);
    EXPECT_EQ(math::slowMax(values, 2), 3.0f);
    EXPECT_EQ(math::slowMin(values, 0), UNDEF_FLOAT);
    EXPECT_EQ(math::slowMax(nullptr, 3), UNDEF_FLOAT);
    const float none[] = {UNDEF_FLOAT};
    EXPECT_EQ(math::slowMin(none, 1), UNDEF_FLOAT);
}

}  // namespace
