// Connected volumes: numbering by volume, limits, facies code, zones, faults, seeds and the failures.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "celloria/calculators/MakePropertyAlg_ValueConnectedVolumes.h"
#include "host/shapes/Polygons3.h"
#include "host/util/RecordingSink.h"
#include "tests/calculators/CalculatorTestSupport.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Starting value of every output cell; the failure test compares the output with a vector of this
// value to show that a refused run wrote nothing.
constexpr int CONNECTED_OLD = 77;

// A row of unit cells along I with the given codes, and a run of the calculator over it.
struct ConnectedRun {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<IntProperty> codes;
    shared::Ptr<IntProperty> output;
    // One style per run object, kept across run() calls, so a test can change a flag and run again
    // on the same grid and codes.
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();
    // One zone number per K layer, all zone 0 at first; a test may replace it before run(), which
    // reads it afresh on each call.
    IntVector zones;

    // Cell n of the code property gets codeOfCell[n]. Zones and faults start out crossable, so
    // unless a test turns that off only the codes decide which cells connect.
    ConnectedRun(shared::Ptr<PillarGrid2> g, const std::vector<int>& codeOfCell)
        : grid(std::move(g)),
          codes(calctest::intProperty(*grid)),
          output(calctest::intProperty(*grid, CONNECTED_OLD)),
          zones(static_cast<size_t>(grid->getNoCellsK()), 0) {
        for (size_t n = 0; n < codeOfCell.size(); ++n) codes->setIntAt(static_cast<int>(n), codeOfCell[n]);
        settings->setProperty(codes.get());
        settings->crossZones(true);
        settings->crossFaults(true);
    }
    // A new algorithm is built on each call from the current zones, so edits to zones between runs
    // take effect; out lets a run target another property while numbers() still reads output.
    bool run(Property* out = nullptr) {
        MakePropertyAlg_ValueConnectedVolumes alg(*grid, grid->getDefCellGrid(), zones);
        return calctest::run(alg, settings.get(), out ? out : output.get());
    }
    std::vector<int> numbers() const {
        std::vector<int> v;
        for (int n = 0; n < output->getNoCells(); ++n) v.push_back(output->getIntAt(n));
        return v;
    }
};

shared::Ptr<PillarGrid2> unitRow(int n) {
    return fixtures::makeBoxGrid(Index3(n, 1, 1), Vertex3(1, 1, 1), Vertex3(0, 0, 0));
}

// 5 cells of code 1, then 9 of code 2.
std::vector<int> fiveAndNine() {
    // Cells 0 to 4 get code 1 and cells 5 to 13 code 2, so the regions have unit-cell volumes of 5
    // and 9.
    std::vector<int> codes(14, 2);
    std::fill(codes.begin(), codes.begin() + 5, 1);
    return codes;
}

// A single point gives a one-point polyline, which the seed test uses as a seed that selects no
// region.
shared::Ptr<Polygons3> polylineThrough(const std::vector<Vertex3>& points) {
    shared::Ptr<Polygons3> set = Polygons3::create();
    shared::Ptr<Polygon3> line = Polygon3::create();
    for (const Vertex3& p : points) line->push_back(p);
    set->add(line);
    return set;
}

struct ConnectedCase {
    const char* name;
    // Applied after the constructor, so zones and faults stay crossable in every case.
    std::function<void(MakePropertyStyle&)> set;
    int small;  // number of the code-1 cells
    int large;  // number of the code-2 cells
};

class ConnectedVolumesRow : public ::testing::TestWithParam<ConnectedCase> {};

TEST_P(ConnectedVolumesRow, NumbersTheFiveAndTheNineCells) {
    ConnectedRun run(unitRow(14), fiveAndNine());
    GetParam().set(*run.settings);
    ASSERT_TRUE(run.run());
    const std::vector<int> n = run.numbers();
    // Cells below 5 expect the code-1 number, the rest the code-2 number.
    for (int c = 0; c < 14; ++c) EXPECT_EQ(n[static_cast<size_t>(c)], c < 5 ? GetParam().small : GetParam().large) << c;
}

// The cases differ only in what set changes. With default settings the nine-cell region is
// numbered 0 and the five-cell region 1.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectedVolumesRow,
                         ::testing::Values(ConnectedCase{"larger first", [](MakePropertyStyle&) {}, 1, 0},
                                           ConnectedCase{"number limit 1",
                                                         [](MakePropertyStyle& s) {
                                                             // A number limit of 1 keeps only region 0, so the
                                                             // five code-1 cells become undefined.
                                                             s.useNumberLimit(true);
                                                             s.numberLimit.set(1);
                                                         },
                                                         UNDEF_INT, 0},
                                           ConnectedCase{"size limit equal to the small volume keeps it",
                                                         [](MakePropertyStyle& s) {
                                                             // Each unit cell adds 1 to a volume, so the code-1
                                                             // region is exactly 5 and a limit equal to it still
                                                             // keeps it.
                                                             s.useSizeLimit(true);
                                                             s.sizeLimit.set(5.0);
                                                         },
                                                         1, 0},
                                           ConnectedCase{"size limit 5.5 drops the small region",
                                                         [](MakePropertyStyle& s) {
                                                             // At 5.5 the volume-5 region falls below the limit
                                                             // and is dropped, while the volume-9 region keeps
                                                             // number 0.
                                                             s.useSizeLimit(true);
                                                             s.sizeLimit.set(5.5);
                                                         },
                                                         UNDEF_INT, 0},
                                           ConnectedCase{"facies code 2",
                                                         [](MakePropertyStyle& s) {
                                                             // Only code-2 cells are numbered; the code-1 cells
                                                             // stay undefined.
                                                             s.useFaciesCode(true);
                                                             s.faciesCode.set(2);
                                                         },
                                                         UNDEF_INT, 0}),
                         [](const auto& info) { return fixtures::caseName(info.param.name); });

TEST(ConnectedVolumes, ZoneBoundarySplitsARegionAndTheLaterOfEqualRegionsComesFirst) {
    // Four unit cells stacked along K, all code 1, so the flat index is the K index and zones
    // needs four entries.
    ConnectedRun run(fixtures::makeBoxGrid(Index3(1, 1, 4), Vertex3(1, 1, 1), Vertex3(0, 0, 0)), {1, 1, 1, 1});
    run.zones = {0, 0, 1, 1};
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.numbers(), (std::vector<int>{0, 0, 0, 0}));
    // With zones not crossable the stack splits into cells 0 to 1 (zone 0) and 2 to 3 (zone 1);
    // both have volume 2, and the later pair gets number 0.
    run.settings->crossZones(false);
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.numbers(), (std::vector<int>{1, 1, 0, 0}));
}

TEST(ConnectedVolumes, FaultSplitsARegionUnlessFaultsMayBeCrossed) {
    // The expected numbers place the fault between cells 1 and 2; crossing faults joins all four
    // cells into region 0.
    ConnectedRun run(fixtures::makeFaultedGrid(Index3(4, 1, 1), Vertex3(1, 1, 1), 2, 0.5, Vertex3(0, 0, 0)),
                     {1, 1, 1, 1});
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.numbers(), (std::vector<int>{0, 0, 0, 0}));
    run.settings->crossFaults(false);
    ASSERT_TRUE(run.run());
    // Split at the fault, the two equal halves are numbered as with zones: the later pair first.
    EXPECT_EQ(run.numbers(), (std::vector<int>{1, 1, 0, 0}));
}

TEST(ConnectedVolumes, SeedPolylineKeepsTheRegionItCrossesOrTheOthers) {
    // Crosses cell 2 (code 1) from above to below.
    const shared::Ptr<Polygons3> seed = polylineThrough({Vertex3(2.5, 0.5, 1.0), Vertex3(2.5, 0.5, -2.0)});
    ConnectedRun run(unitRow(14), fiveAndNine());
    run.settings->useSeeds(true);
    run.settings->setObject(seed.get());
    // With indexConnected on by default, only the crossed code-1 region is numbered (0); the nine
    // code-2 cells stay undefined.
    ASSERT_TRUE(run.run());
    std::vector<int> n = run.numbers();
    for (int c = 0; c < 14; ++c) EXPECT_EQ(n[static_cast<size_t>(c)], c < 5 ? 0 : UNDEF_INT) << c;
    // Turned off, the choice flips: the crossed region becomes undefined and the other region is
    // numbered 0.
    run.settings->indexConnected(false);
    ASSERT_TRUE(run.run());
    n = run.numbers();
    for (int c = 0; c < 14; ++c) EXPECT_EQ(n[static_cast<size_t>(c)], c < 5 ? UNDEF_INT : 0) << c;

    // A single point at z -0.5 inside cell 2 selects no region, so every cell comes out undefined.
    const shared::Ptr<Polygons3> point = polylineThrough({Vertex3(2.5, 0.5, -0.5)});
    run.settings->setObject(point.get());
    run.settings->indexConnected(true);
    ASSERT_TRUE(run.run());
    for (int v : run.numbers()) EXPECT_EQ(v, UNDEF_INT);
}

TEST(ConnectedVolumes, UnusableInputsFailBeforeWriting) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    ConnectedRun run(unitRow(14), fiveAndNine());
    const std::vector<int> old(14, CONNECTED_OLD);

    // Seeds on with no object set: the run fails with the warning "Not found polygon" and output
    // keeps its starting values.
    run.settings->useSeeds(true);
    EXPECT_FALSE(run.run());
    EXPECT_EQ(sink.texts("warning"), (std::vector<std::string>{"Not found polygon"}));
    EXPECT_EQ(run.numbers(), old);
    run.settings->useSeeds(false);

    auto floats = calctest::floatProperty(*run.grid);
    // An output that is a float property is refused.
    EXPECT_FALSE(run.run(floats.get()));
    EXPECT_EQ(run.numbers(), old);

    // A null code property and a 13-cell one on the 14-cell grid are both refused.
    run.settings->setProperty(nullptr);
    EXPECT_FALSE(run.run());
    auto shortInput = IntProperty::createByCellSize(Index3(13, 1, 1));
    run.settings->setProperty(shortInput.get());
    EXPECT_FALSE(run.run());
    run.settings->setProperty(run.codes.get());

    // Zones not crossable with an empty zone vector is refused as well, and after all these
    // refusals output still holds the starting value.
    run.settings->crossZones(false);
    run.zones.clear();
    EXPECT_FALSE(run.run());
    EXPECT_EQ(run.numbers(), old);
}

TEST(ConnectedVolumes, ReportsItsTextAndCancelsWithBalancedScopes) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    ConnectedRun run(unitRow(14), fiveAndNine());
    ASSERT_TRUE(run.run());
    EXPECT_EQ(sink.texts("progressText"), (std::vector<std::string>{"Making connected volumes..."}));
    sink.clear();
    // With cancelAfter(1) the run is cancelled and must return false; isBalanced then checks that
    // every scope it opened was closed.
    sink.cancelAfter(1);
    EXPECT_FALSE(run.run());
    EXPECT_TRUE(sink.isBalanced());
}

}  // namespace
