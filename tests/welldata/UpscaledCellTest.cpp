// UpscaledCell: which samples a cell gathers, its through-cell and minimum-sample rules, facies weights per
// zone and code, and the dominant facies code, on hand-built pieces of a vertical well (md = depth).
#include "celloria/welldata/UpscaledCell.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <vector>

#include "celloria/welldata/ScaleUpLogStyle.h"
#include "host/base/Variables.h"
#include "host/pillargrid/PolygonInCell.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/WellFixtures.h"

namespace {

constexpr int NONE = PolygonInCell::NO_SIDE;
const wellEnums::DepthType Z = wellEnums::DEPTH_Z;

// A vertical well at (1e6, 1e6) from depth 0 to 128, md = depth (placed on the trace without rounding).
shared::Ptr<WellTrace3> upscaledVerticalTrace() {
    return fixtures::makeTrace({Vertex3(1e6, 1e6, 0.0), Vertex3(1e6, 1e6, -128.0)});
}

// The stretch [mdIn, mdOut] of the vertical well inside a cell, entering and leaving through the given sides.
PolygonInCell piece(double mdIn, double mdOut, int entrySide = 4, int exitSide = 5) {
    PolygonInCell p;
    p.setCell(Index3(0, 0, 0));
    p.setEntryPoint(Vertex3(1e6, 1e6, -mdIn));
    p.setExitPoint(Vertex3(1e6, 1e6, -mdOut));
    p.setEntryFace(entrySide);
    p.setExitFace(exitSide);
    return p;
}

// value = md, every 0.5 from 0 to 100.
shared::Ptr<WellLog> rampLog() {
    std::vector<std::pair<double, float>> samples;
    for (int n = 0; n <= 200; ++n) samples.emplace_back(0.5 * n, float(0.5 * n));
    return fixtures::makeLog(samples);
}

// Codes held down to the next sample: a for [0, 6), b for [6, 10), then 9 from 10 on.
shared::Ptr<WellLog> codeLog(float a, float b) {
    return fixtures::makeLog({{0.0, a}, {6.0, b}, {10.0, 9.0f}, {100.0, 9.0f}});
}
// Code 1 for 6 m, then code 2 for 4 m.
shared::Ptr<WellLog> codes12() { return codeLog(1.0f, 2.0f); }

struct AverageCase {
    const char* name;
    std::vector<PolygonInCell> own;
    std::vector<PolygonInCell> neighbours;
    std::function<shared::Ptr<WellLog>()> log;
    std::function<void(ScaleUpLogStyle&)> settings;
    int layer;
    KidTagVector zones;
    float expected;
    friend void PrintTo(const AverageCase& c, std::ostream* os) { *os << c.name; }
};

void mostOf(ScaleUpLogStyle& s) {
    s.setAverageMethod(mathEnums::AVERAGE_MOST_OF);
    s.setTreatLogAs(ScaleUpLogStyle::TREAT_AS_DISCRETE);
}

const AverageCase kAverageCases[] = {
    {"through-cell rule, entering j- and leaving i+",
     {piece(10, 20, 0, 2)},
     {},
     rampLog,
     [](ScaleUpLogStyle& s) { s.setScaleUpMethod(ScaleUpLogStyle::SCALEUP_THROUGH_CELL); },
     0,
     {},
     FLT_MAX},
    {"through-cell rule, entering above and leaving below",
     {piece(10, 20, 4, 5)},
     {},
     rampLog,
     [](ScaleUpLogStyle& s) { s.setScaleUpMethod(ScaleUpLogStyle::SCALEUP_THROUGH_CELL); },
     0,
     {},
     15.0f},
    {"minimum points counts own samples only",
     {piece(10, 10.5)},
     {piece(20, 24.5)},
     rampLog,
     [](ScaleUpLogStyle& s) {
         s.useMinNoPoints(true);
         s.setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
     },
     0,
     {},
     FLT_MAX},
    {"minimum points met",
     {piece(10, 11.0)},
     {},
     rampLog,
     [](ScaleUpLogStyle& s) {
         s.useMinNoPoints(true);
         s.setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
     },
     0,
     {},
     10.5f},
    {"most of by length", {piece(0, 10)}, {}, codes12, mostOf, 0, {}, 1.0f},
    {"most of with a facies weight",
     {piece(0, 10)},
     {},
     codes12,
     [](ScaleUpLogStyle& s) {
         mostOf(s);
         s.useFaciesWeights(true);
         s.setWeightAt(KidTag::undef(), 2, 2.0);
     },
     0,
     {},
     2.0f},
    {"facies weights ignored for another method",
     {piece(0, 10)},
     {},
     codes12,
     [](ScaleUpLogStyle& s) {
         s.setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
         s.setTreatLogAs(ScaleUpLogStyle::TREAT_AS_DISCRETE);
         s.useFaciesWeights(true);
         s.setWeightAt(KidTag::undef(), 2, 100.0);
     },
     0,
     {},
     1.4f},
    // Truncated, 2.7 is code 2 (weight 3: 4 m x 3 beats 6 m) and -0.5 is code 0; rounded they would be
    // codes 3 and -1 (weight 10) and -0.5 would win.
    {"sample codes are truncated toward zero",
     {piece(0, 10)},
     {},
     [] { return codeLog(-0.5f, 2.7f); },
     [](ScaleUpLogStyle& s) {
         mostOf(s);
         s.useFaciesWeights(true);
         s.setWeightAt(KidTag::undef(), 2, 3.0);
         s.setWeightAt(KidTag::undef(), -1, 10.0);
     },
     0,
     {},
     2.7f},
    {"zone weight in its own layer",
     {piece(0, 10)},
     {},
     codes12,
     [](ScaleUpLogStyle& s) {
         mostOf(s);
         s.useFaciesWeights(true);
         s.isEqualZones(false);
         s.setWeightAt(KidTag(1), 2, 2.0);
     },
     1,
     {KidTag(0), KidTag(1)},
     2.0f},
    {"zone weight not in another layer",
     {piece(0, 10)},
     {},
     codes12,
     [](ScaleUpLogStyle& s) {
         mostOf(s);
         s.useFaciesWeights(true);
         s.isEqualZones(false);
         s.setWeightAt(KidTag(1), 2, 2.0);
     },
     0,
     {KidTag(0), KidTag(1)},
     1.0f},
    // Regression: a layer past the caller's zones read past the end; it takes the undefined zone.
    {"layer without a zone entry uses the undefined zone",
     {piece(0, 10)},
     {},
     codes12,
     [](ScaleUpLogStyle& s) {
         mostOf(s);
         s.useFaciesWeights(true);
         s.isEqualZones(false);
         s.setWeightAt(KidTag(1), 2, 2.0);
         s.setWeightAt(KidTag::undef(), 2, 5.0);
     },
     7,
     {KidTag(0), KidTag(1)},
     2.0f},
    {"method 15 ignores neighbours",
     {piece(0, 10)},
     {piece(10, 100)},
     codes12,
     [](ScaleUpLogStyle& s) {
         mostOf(s);
         s.setAverageMethod(mathEnums::AVERAGE_FACIES_MOST_OF);
     },
     0,
     {},
     1.0f},
    {"method 6 takes neighbours", {piece(0, 10)}, {piece(10, 100)}, codes12, mostOf, 0, {}, 9.0f},
};

class UpscaledCellAverage : public testing::TestWithParam<AverageCase> {};

TEST_P(UpscaledCellAverage, FollowsTheSettings) {
    const AverageCase& c = GetParam();
    auto trace = upscaledVerticalTrace();
    auto log = c.log();
    auto style = ScaleUpLogStyle::create();
    c.settings(*style);
    const bool discrete = style->getTreatLogAs() == ScaleUpLogStyle::TREAT_AS_DISCRETE;
    UpscaledCell cell;
    cell.clear(Index3(0, 0, c.layer));
    for (const PolygonInCell& p : c.own) cell.addLogValues(&p, log.get(), trace.get(), Z, discrete, nullptr, UNDEF_INT);
    for (const PolygonInCell& p : c.neighbours)
        cell.findNeighbourLogValues(&p, log.get(), trace.get(), Z, discrete, nullptr, UNDEF_INT);
    EXPECT_FLOAT_EQ(cell.calculateAverage(style.get(), c.zones), c.expected);
}

INSTANTIATE_TEST_SUITE_P(UpscaledCell, UpscaledCellAverage, testing::ValuesIn(kAverageCases), fixtures::CaseName());

}  // namespace

namespace {

TEST(UpscaledCell, ConnectionsOfLateralSidesOnlyButThroughCellSeesAll) {
    auto trace = upscaledVerticalTrace();
    auto log = rampLog();
    UpscaledCell cell;
    cell.clear(Index3(0, 0, 0));
    const PolygonInCell vertical = piece(10, 20, 4, 5);
    cell.addLogValues(&vertical, log.get(), trace.get(), Z, false, nullptr, UNDEF_INT);
    EXPECT_FALSE(cell.hasConnection(compass::SIDE_ABOVE));
    EXPECT_FALSE(cell.hasConnection(compass::SIDE_J_MINUS));
    EXPECT_TRUE(cell.isThroughCell());
    const PolygonInCell lateral = piece(20, 30, 0, NONE);
    cell.addLogValues(&lateral, log.get(), trace.get(), Z, false, nullptr, UNDEF_INT);
    EXPECT_TRUE(cell.hasConnection(compass::SIDE_J_MINUS));
    cell.clear(Index3(0, 0, 0));
    EXPECT_FALSE(cell.isThroughCell());
    EXPECT_TRUE(cell.getValues().empty());
    EXPECT_EQ(cell.getValue(), FLT_MAX);
}

TEST(UpscaledCell, PieceIntervalEnds) {
    auto trace = upscaledVerticalTrace();
    const Vertex3 a(1e6, 1e6, -10.0), b(1e6, 1e6, -20.0);
    EXPECT_DOUBLE_EQ(UpscaledCell::getFirstMdInCell(trace.get(), Z, UNDEF_INT, UNDEF_INT, a, b), 10.0);
    EXPECT_DOUBLE_EQ(UpscaledCell::getLastMdInCell(trace.get(), Z, UNDEF_INT, UNDEF_INT, a, b), 20.0);
    // Entry and exit at one point: no interval.
    EXPECT_EQ(UpscaledCell::getFirstMdInCell(trace.get(), Z, UNDEF_INT, UNDEF_INT, a, a), double(FLT_MAX));
    // A well that starts (ends) in the cell: the md of its first (last) station.
    EXPECT_DOUBLE_EQ(UpscaledCell::getFirstMdInCell(trace.get(), Z, 0, 0, Vertex3(), b), 0.0);
    EXPECT_DOUBLE_EQ(UpscaledCell::getLastMdInCell(trace.get(), Z, 0, 1, a, Vertex3()), 128.0);
    // Regression: a well that starts and ends in the cell has two undefined (equal) points and an interval.
    EXPECT_DOUBLE_EQ(UpscaledCell::getFirstMdInCell(trace.get(), Z, 0, 1, Vertex3(), Vertex3()), 0.0);
}

// Regression: a well added without a log handed the null log to the neighbour search, which read it.
TEST(UpscaledCell, MissingLogOrTraceGathersNothing) {
    auto trace = upscaledVerticalTrace();
    auto log = rampLog();
    UpscaledCell cell;
    cell.clear(Index3(0, 0, 0));
    const PolygonInCell p = piece(10, 20);
    EXPECT_FALSE(cell.findNeighbourLogValues(&p, nullptr, trace.get(), Z, false, nullptr, UNDEF_INT));
    EXPECT_FALSE(cell.findNeighbourLogValues(&p, log.get(), nullptr, Z, false, nullptr, UNDEF_INT));
    cell.addLogValues(&p, nullptr, trace.get(), Z, false, nullptr, UNDEF_INT);
    EXPECT_TRUE(cell.getValues().empty());
    EXPECT_TRUE(cell.getNeighbourValues().empty());
    FloatVector values, weights;
    float mid = 42.0f;
    EXPECT_FALSE(UpscaledCell::findCellLogValues(nullptr, trace.get(), Z, values, weights, UNDEF_INT, UNDEF_INT,
                                                 p.getEntryPoint(), p.getExitPoint(), false, nullptr, UNDEF_INT, mid));
    EXPECT_EQ(mid, 42.0f);
    // The other form gives the same samples with their md.
    FloatVector found;
    DoubleVector depths;
    ASSERT_TRUE(UpscaledCell::findCellLogValues(log.get(), trace.get(), Z, &found, nullptr, &depths, UNDEF_INT,
                                                UNDEF_INT, p.getEntryPoint(), p.getExitPoint(), mid));
    EXPECT_EQ(found.size(), 21u);
    EXPECT_EQ(depths.front(), 10.0);
    EXPECT_EQ(mid, 15.0f);
}

TEST(UpscaledCell, MinimumPointsExpressionIsEvaluatedAgainAfterTheStampChanges) {
    auto trace = upscaledVerticalTrace();
    auto log = rampLog();
    auto style = ScaleUpLogStyle::create();
    style->useMinNoPoints(true);
    style->getMinNoPoints().setExpr("n");
    Variables vars;
    vars.set("n", 3);
    ScopedActiveVariables active(&vars);
    UpscaledCell cell;
    cell.clear(Index3(0, 0, 0));
    const PolygonInCell p = piece(10, 11);  // three samples
    cell.addLogValues(&p, log.get(), trace.get(), Z, false, nullptr, UNDEF_INT);
    EXPECT_FLOAT_EQ(cell.calculateAverage(style.get(), {}), 10.5f);
    vars.set("n", 4);
    EXPECT_EQ(cell.calculateAverage(style.get(), {}), FLT_MAX);
    // An expression that cannot be evaluated gives no value.
    style->getMinNoPoints().setExpr("missing + 1");
    EXPECT_EQ(cell.calculateAverage(style.get(), {}), FLT_MAX);
}

TEST(UpscaledCell, MostOfFaciesTakesTheHeaviestRecordOfAnyPiece) {
    auto trace = upscaledVerticalTrace();
    // Code 1 on [0, 6), 2 on [6, 10), 9 on [10, 100).
    auto log = codes12();
    UpscaledCell cell;
    const PolygonInCell first = piece(0, 10), second = piece(4, 9), third = piece(10, 14);
    EXPECT_EQ(cell.getMostOfFacies({&first}, log.get(), trace.get(), Z, false), 1);
    // Records are per piece: code 2 for 3 m in the second piece does not add to its 4 m in the first.
    EXPECT_EQ(cell.getMostOfFacies({&second, &first}, log.get(), trace.get(), Z, false), 1);
    EXPECT_EQ(cell.getMostOfFacies({&third, &first}, log.get(), trace.get(), Z, false), 1);
    // Equally heavy records (code 9 and code 2, 4 m each): the first one.
    const PolygonInCell equal = piece(6, 10);  // code 2 for 4 m
    EXPECT_EQ(cell.getMostOfFacies({&third, &equal}, log.get(), trace.get(), Z, false), 9);
    EXPECT_EQ(cell.getMostOfFacies({&equal, &third}, log.get(), trace.get(), Z, false), 2);
    EXPECT_EQ(cell.getMostOfFacies({&first}, nullptr, trace.get(), Z, false), UNDEF_INT);
    EXPECT_EQ(cell.getMostOfFacies({&first}, log.get(), nullptr, Z, false), UNDEF_INT);
    EXPECT_EQ(cell.getMostOfFacies({nullptr}, log.get(), trace.get(), Z, false), UNDEF_INT);
}

}  // namespace
