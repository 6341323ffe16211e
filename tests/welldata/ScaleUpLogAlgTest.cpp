// ScaleUpLogAlg: the log upscaling driver on a box grid of 3 x 3 x 4 cells of 10 m with its top atDepth depth 0
// (z = -depth), wells vertical or nearly so in column (1, 1) unless said otherwise, md = depth.
#include "celloria/welldata/ScaleUpLogAlg.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "celloria/properties/IntProperty.h"
#include "celloria/welldata/LogsInCells.h"
#include "celloria/welldata/ScaleUpLogStyle.h"
#include "host/shapes/Points3.h"
#include "host/simgrid/ISimDomain.h"
#include "host/util/Bools.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WellFixtures.h"

namespace {

// The 3 x 3 x 4 grid has 36 cells, which is the size of the full bias mask.
const Index3 kScaleUpCells(3, 3, 4);
const wellEnums::DepthType DEPTH_Z_TYPE = wellEnums::DEPTH_Z;
constexpr double X0 = 1e6, Y0 = 1e6;

// All cells of the 3 x 3 x 4 grid are active.
class ScaleUpDomain : public Qmk::Trov::SimGrid::ISimDomain {
public:
    Index3 getCellCounts() const override { return kScaleUpCells; }
    bool isCellActive(int) const override { return true; }
};

// A point of column (1, 1) atDepth depth d, offset by (dx, dy) from the column centre.
Vertex3 atDepth(double depth, double dx = 0.0, double dy = 0.0) {
    // Column 1 spans x and y from 10 to 20 m past the corner, so its centre is at 15. An offset of
    // up to ±5 stays in the column; an offset of 8 reaches column 2.
    return Vertex3(X0 + 15.0 + dx, Y0 + 15.0 + dy, -depth);
}

// value = md every 0.5 from `from` to `to`.
shared::Ptr<WellLog> depthRampLog(double from, double to) {
    std::vector<std::pair<double, float>> samples;
    // The 1e-9 margin keeps `to` itself among the samples; from 5 to 35 that gives 61 samples.
    for (double md = from; md <= to + 1e-9; md += 0.5) samples.emplace_back(md, float(md));
    return fixtures::makeLog(samples);
}

shared::Ptr<WellLog> constantLog(double from, double to, float value) {
    std::vector<std::pair<double, float>> samples;
    for (double md = from; md <= to + 1e-9; md += 0.5) samples.emplace_back(md, value);
    return fixtures::makeLog(samples);
}

struct Upscaling {
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(kScaleUpCells, Vertex3(10.0, 10.0, 10.0), Vertex3(X0, Y0, 0.0));
    ScaleUpDomain domain;
    shared::Ptr<ScaleUpLogStyle> style = ScaleUpLogStyle::create();
    KidTagVector zones{KidTag(0), KidTag(0), KidTag(0), KidTag(0)};
    std::vector<shared::Ptr<WellTrace3>> traces;
    std::vector<shared::Ptr<WellLog>> logs;
    // alg is declared after grid, domain, style and zones, so all four exist by the time it is
    // constructed from them.
    ScaleUpLogAlg alg{grid.get(), domain, style.get(), zones};

    // md = depth atDepth the first station.
    bool add(std::vector<Vertex3> path, shared::Ptr<WellLog> log, const WellLog* biasLog = nullptr) {
        // The depth of the first station is passed as its md, so for a vertical well md equals
        // depth. The vectors hold the traces and logs as long as the run lives, since only raw
        // pointers go to addLog.
        traces.push_back(fixtures::makeTrace(path, -path.front().z));
        logs.push_back(log);
        // n starts at 1, so the first well gets tags (100, 1) and (200, 1).
        const int n = int(traces.size());
        return alg.addLog(traces.back().get(), DEPTH_Z_TYPE, log.get(), biasLog, UniqueTag(100, n), UniqueTag(200, n));
    }
};

// The value of the first record of well w in the cell; FLT_MAX without one.
float valueAt(const LogsInCells& out, int w, const Index3& cell) {
    // A hint of -1 makes the search start at the first record.
    int hint = -1;
    const LogInCell* r = out.getAt(w)->getAt(cell, &hint);
    return r ? r->getPropValue() : FLT_MAX;
}

struct AveragingCase {
    const char* name;
    // method and scaleUp are raw integers, cast to the style's enums by the test.
    int method;
    int scaleUp;
    float expected;
    friend void PrintTo(const AveragingCase& c, std::ostream* os) { *os << c.name; }
};

class ScaleUpLogAlgAveraging : public testing::TestWithParam<AveragingCase> {};

// A vertical well from depth 5 to 35 with value = md every 0.5; the layer-1 cell spans depth 10 to 20.
TEST_P(ScaleUpLogAlgAveraging, LayerOneOfTheVerticalWell) {
    const AveragingCase& c = GetParam();
    Upscaling run;
    run.style->setAverageMethod(mathEnums::AverageMethod(c.method));
    run.style->setScaleUpMethod(ScaleUpLogStyle::ScaleUpMethod(c.scaleUp));
    ASSERT_TRUE(run.add({atDepth(5), atDepth(35)}, depthRampLog(5, 35)));
    auto out = LogsInCells::create();
    ASSERT_TRUE(run.alg.executeByLogs(DEPTH_Z_TYPE, out.get(), nullptr));
    EXPECT_FLOAT_EQ(valueAt(*out, 0, Index3(1, 1, 1)), c.expected);
}

// With neighbours: (7.5 * 5 + 15 * 10 + 25 * 10) / 25 = 437.5 / 25 = 17.5. Without them, the
// cell's own samples from md 10 to 20 average 15.
INSTANTIATE_TEST_SUITE_P(ScaleUpLogAlg, ScaleUpLogAlgAveraging,
                         testing::ValuesIn(std::vector<AveragingCase>{
                             {"arithmetic", 0, 0, 15.0f},
                             // [5, 10] (mean 7.5, 5 m) and [20, 30] (mean 25, 10 m) join the cell's own 10 m.
                             {"arithmetic with neighbours", 0, 2, 17.5f},
                             {"mid-interval", 16, 0, 15.0f},
                             // The mid value of the last piece gathered: the next neighbour.
                             {"mid-interval with neighbours", 16, 2, 25.0f},
                         }),
                         fixtures::CaseName());

TEST(ScaleUpLogAlg, FaciesMostOfIgnoresNeighbours) {
    float values[2] = {0, 0};
    for (int scaleUp : {0, 2}) {
        Upscaling run;
        run.style->setAverageMethod(mathEnums::AVERAGE_FACIES_MOST_OF);
        run.style->setScaleUpMethod(ScaleUpLogStyle::ScaleUpMethod(scaleUp));
        ASSERT_TRUE(run.add({atDepth(5), atDepth(35)}, depthRampLog(5, 35)));
        auto out = LogsInCells::create();
        ASSERT_TRUE(run.alg.executeByLogs(DEPTH_Z_TYPE, out.get(), nullptr));
        values[scaleUp / 2] = valueAt(*out, 0, Index3(1, 1, 1));
    }
    // scaleUp 0 and 2 give the same defined value, so most-of ignores neighbours.
    EXPECT_EQ(values[0], values[1]);
    EXPECT_NE(values[0], FLT_MAX);
}

TEST(ScaleUpLogAlg, TwoWellsInOneCellGiveTheValueToTheFirstOnly) {
    Upscaling run;
    run.style->setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
    // The two wells run ±2 m from the centre, so both cross (1, 1, 1) over md 10 to 20, with
    // values 10 and 20.
    ASSERT_TRUE(run.add({atDepth(5, -2), atDepth(25, -2)}, constantLog(5, 25, 10.0f)));
    ASSERT_TRUE(run.add({atDepth(5, 2), atDepth(25, 2)}, constantLog(5, 25, 20.0f)));
    auto out = LogsInCells::create();
    ASSERT_TRUE(run.alg.executeByLogs(DEPTH_Z_TYPE, out.get(), nullptr));
    // The first well's record gets the mean of both wells' samples in the cell: (10 + 20) / 2 =
    // 15.
    EXPECT_FLOAT_EQ(valueAt(*out, 0, Index3(1, 1, 1)), 15.0f);
    ASSERT_EQ(out->getSize(), 2);
    EXPECT_FALSE(out->getAt(1)->hasCell(Index3(1, 1, 1)));
}

TEST(ScaleUpLogAlg, AWellPassingACellTwiceGivesBothPassesItsValue) {
    Upscaling run;
    run.style->setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
    // Through (1, 1, 1) into (2, 1, 1) and back: two passes through (1, 1, 1).
    ASSERT_TRUE(run.add({atDepth(15, -4), atDepth(15, 8), atDepth(17, 8), atDepth(17, -4)}, depthRampLog(15, 41)));
    auto out = LogsInCells::create();
    ASSERT_TRUE(run.alg.executeByLogs(DEPTH_Z_TYPE, out.get(), nullptr));
    const LogInCells& well = *out->getAt(0);
    std::vector<float> values;
    for (int n = 0; n < well.getSize(); ++n)
        if (well.getAt(n).getCell() == Index3(1, 1, 1)) values.push_back(well.getAt(n).getPropValue());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], values[1]);
    // Both passes joined: md 15 to 24 (mean 19.5) and md 32 to 41 (mean 36.5), 9 m each.
    EXPECT_FLOAT_EQ(values[0], 28.0f);
}

TEST(ScaleUpLogAlg, AWellOutsideTheGridIsNotAdded) {
    Upscaling run;
    run.style->setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
    ASSERT_TRUE(run.add({atDepth(5), atDepth(35)}, depthRampLog(5, 35)));
    // Offset by 500 m, the well lies outside the grid. addLog returns false and does not count the
    // well.
    EXPECT_FALSE(run.add({atDepth(5, 500), atDepth(35, 500)}, depthRampLog(5, 35)));
    EXPECT_EQ(run.alg.getNoWells(), 1);
    auto out = LogsInCells::create();
    ASSERT_TRUE(run.alg.executeByLogs(DEPTH_Z_TYPE, out.get(), nullptr));
    EXPECT_EQ(out->getSize(), 1);
}

struct BiasCase {
    const char* name;
    bool biasLog, property, mask;
    // Bit 13 is i + 3j + 9k for (1, 1, 1) in the 3 x 3 x 4 grid.
    int maskSize;  // bits in the mask; the cell's bit is 13
    bool restricted;
    friend void PrintTo(const BiasCase& c, std::ostream* os) { *os << c.name; }
};

class ScaleUpLogAlgBias : public testing::TestWithParam<BiasCase> {};

// The bias log shows code 1 above md 15 and code 2 below; the bias property holds 2 in (1, 1, 1).
TEST_P(ScaleUpLogAlgBias, RestrictsOnlyWithLogPropertyAndMaskBit) {
    const BiasCase& c = GetParam();
    Upscaling run;
    run.style->setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
    run.style->setScaleUpMethod(ScaleUpLogStyle::SCALEUP_SIMPLE);
    auto bias = fixtures::makeIntLog({{0.0, 1}, {15.0, 2}, {100.0, 2}});
    auto codes = IntProperty::createByCellSize(kScaleUpCells);
    codes->setIntAt(Index3(1, 1, 1), 2);
    if (c.property) run.alg.setBiasProperty(codes.get());
    ASSERT_TRUE(run.add({atDepth(5), atDepth(35)}, depthRampLog(5, 35), c.biasLog ? bias.get() : nullptr));
    Bools mask(c.maskSize, false);
    mask.set(13);  // (1, 1, 1) in a 3 x 3 x 4 grid
    auto out = LogsInCells::create();
    ASSERT_TRUE(run.alg.executeByLogs(DEPTH_Z_TYPE, out.get(), c.mask ? &mask : nullptr));
    // Restricted to md 15 to 20: 15 and 19.5 ... with their weights; else the whole layer.
    const double restricted = (0.5 * (15.0 + 19.5) * 10 / 2 + 0.25 * 20.0) / 5.25;
    EXPECT_NEAR(valueAt(*out, 0, Index3(1, 1, 1)), c.restricted ? restricted : 15.0, 1e-5);
}

// Only the first case has the bias log, the bias property and a mask that reaches bit 13, so only
// it restricts.
INSTANTIATE_TEST_SUITE_P(ScaleUpLogAlg, ScaleUpLogAlgBias,
                         testing::ValuesIn(std::vector<BiasCase>{
                             {"log property and mask bit", true, true, true, 36, true},
                             {"no bias log", false, true, true, 36, false},
                             {"no bias property", true, false, true, 36, false},
                             {"no mask", true, true, false, 36, false},
                             {"mask too short for the cell", true, true, true, 10, false},
                         }),
                         fixtures::CaseName());

TEST(ScaleUpLogAlg, ExecuteByLogsFailures) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    {
        Upscaling run;
        ASSERT_TRUE(run.add({atDepth(5), atDepth(35)}, depthRampLog(5, 35)));
        // A null output returns false.
        EXPECT_FALSE(run.alg.executeByLogs(DEPTH_Z_TYPE, nullptr, nullptr));
    }
    {
        // Regression: under scale-up 2 a well without log handed its null log to the neighbour search.
        Upscaling run;
        ASSERT_TRUE(run.add({atDepth(5), atDepth(35)}, nullptr));
        auto out = LogsInCells::create();
        // A well without a log makes the run return false before it pushes or reports anything.
        EXPECT_FALSE(run.alg.executeByLogs(DEPTH_Z_TYPE, out.get(), nullptr));
        EXPECT_EQ(sink.events().size(), 0u);
    }
    {
        Upscaling run;
        ASSERT_TRUE(run.add({atDepth(5), atDepth(35)}, depthRampLog(5, 35)));
        auto out = LogsInCells::create();
        // A cancel at the first check returns false and warns. clearCancel resets the sink so
        // later runs are not cancelled.
        sink.cancelAfter(0);
        EXPECT_FALSE(run.alg.executeByLogs(DEPTH_Z_TYPE, out.get(), nullptr));
        sink.clearCancel();
        EXPECT_EQ(sink.texts("warning"), std::vector<std::string>{"Unable to create upscaled cells."});
    }
}

TEST(ScaleUpLogAlg, RunsAgainAndCopiesGiveTheSameRecords) {
    Upscaling run;
    ASSERT_TRUE(run.add({atDepth(5), atDepth(35)}, depthRampLog(5, 35)));
    ASSERT_TRUE(run.add({atDepth(12, 2), atDepth(33, 2)}, depthRampLog(12, 33)));
    auto first = LogsInCells::create(), second = LogsInCells::create(), copied = LogsInCells::create();
    ASSERT_TRUE(run.alg.executeByLogs(DEPTH_Z_TYPE, first.get(), nullptr));
    ASSERT_TRUE(run.alg.executeByLogs(DEPTH_Z_TYPE, second.get(), nullptr));
    // Regression: copies shared the owned list of wells and freed it twice.
    auto copy = std::make_unique<ScaleUpLogAlg>(run.alg);
    ASSERT_TRUE(copy->executeByLogs(DEPTH_Z_TYPE, copied.get(), nullptr));
    copy.reset();
    for (const LogsInCells* out : {second.get(), copied.get()}) {
        ASSERT_EQ(out->getSize(), first->getSize());
        for (int w = 0; w < first->getSize(); ++w) {
            ASSERT_EQ(out->getAt(w)->getSize(), first->getAt(w)->getSize());
            for (int n = 0; n < first->getAt(w)->getSize(); ++n) {
                EXPECT_EQ(out->getAt(w)->getAt(n).getCell(), first->getAt(w)->getAt(n).getCell());
                EXPECT_EQ(out->getAt(w)->getAt(n).getPropValue(), first->getAt(w)->getAt(n).getPropValue());
            }
        }
    }
    EXPECT_EQ(first->getAt(1)->getSize(), 0);  // every cell of the second well was met by the first
}

TEST(ScaleUpLogAlg, ExecuteByPointsAppendsOneRecordPerCellInOneProgressScope) {
    Upscaling run;
    auto points = Points3::create();
    const int value = points->addAttribute("value");
    // Both points lie in column (1, 1) within ±5 m of the centre, at depths 12 and 17, which puts
    // both in layer 1.
    points->push_back(atDepth(12, 1, 1));
    points->setAt(value, 0, 4.0);
    points->push_back(atDepth(17, -3, 2));
    points->setAt(value, 1, 8.0);
    auto out = LogInCells::create();
    LogInCell earlier;
    earlier.setCell(Index3(0, 0, 0));
    // The record already present stays at position 0, and the new record is appended after it.
    out->push_back(earlier);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(
        run.alg.executeByPoints(out.get(), points.get(), Points3::ATTR_Z, value, mathEnums::AVERAGE_ARITHMETIC));
    ASSERT_EQ(out->getSize(), 2);
    EXPECT_EQ(out->getAt(1).getCell(), Index3(1, 1, 1));
    // The one record for (1, 1, 1) averages both points: (4 + 8) / 2 = 6.
    EXPECT_EQ(out->getAt(1).getPropValue(), 6.0f);
    // The run opens a single progress scope and reports nothing else.
    EXPECT_EQ(sink.kinds(), (std::vector<std::string>{"pushProgress", "popProgress"}));
}

}  // namespace
