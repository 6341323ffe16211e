// The local pressure solver, its local grid and the two tensor solvers.
#include "tests/fixtures/CaseNames.h"
#include "celloria/upscaling/CellsWithoutVolume.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "host/util/RecordingSink.h"
#include "tests/upscaling/PressureSolverTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using psktest::FlowOptions;
using psktest::PskInputs;

namespace {

// ---- pressure solve on a uniform block ----

struct PskUniformCase {
    const char* name;
    int algorithm;
    int d;
};

class PskUniformSolve : public ::testing::TestWithParam<PskUniformCase> {};

TEST_P(PskUniformSolve, PressureFallsAlongTheFlowAxisWithVelocityMinusKAndPressureTermMinusVolume) {
    const PskUniformCase& c = GetParam();
    const Index3 counts(3, 3, 3);
    PskInputs in(psktest::layeredGrid(counts, 2.0, 3.0, {1.0, 2.5, 4.0}), psktest::constantProperty(counts, 5.0),
                 psktest::constantProperty(counts, 5.0), psktest::constantProperty(counts, 5.0));
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{.algorithm = c.algorithm, .boundary = 1});
    solver.setStyle(style.get());
    ASSERT_TRUE(in.addCells(solver, in.all(), c.d));
    ASSERT_TRUE(solver.solveForPressure(c.d));
    EXPECT_NEAR(solver.getDx(), 2.0, 1e-9);
    EXPECT_NEAR(solver.getDy(), 3.0, 1e-9);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const Index3 cell(i, j, k);
                const int q = solver.getDof(cell);
                const Vertex3 centre = solver.getCellCenter(cell);
                const double along = c.d == 0 ? centre.x : c.d == 1 ? centre.y : centre.z;
                EXPECT_NEAR(solver.getPressure()[size_t(q)], -along, 1e-9) << i << j << k;
                EXPECT_NEAR(solver.getFlowVelocity(cell, c.d, c.d, q), -5.0, 1e-9);
                const double volume = solver.getDx() * solver.getDy() * solver.getLayerThicknesses()[size_t(k)];
                EXPECT_NEAR(solver.getVelocityPressureIntegral(cell, c.d, c.d, q), -volume, 1e-9);
            }
}

INSTANTIATE_TEST_SUITE_P(
    Psk, PskUniformSolve,
    ::testing::Values(PskUniformCase{"harmonic along I", 0, 0}, PskUniformCase{"harmonic along J", 0, 1},
                      PskUniformCase{"harmonic along K", 0, 2}, PskUniformCase{"differences along I", 1, 0},
                      PskUniformCase{"differences along J", 1, 1}, PskUniformCase{"differences along K", 1, 2}),
    fixtures::CaseName());

TEST(PskBoundary, SealedSidesLeaveNoCrossFlowForBothMethods) {
    const Index3 counts(3, 3, 3);
    PskInputs in(psktest::layeredGrid(counts, 2.0, 3.0, {1.0, 2.5, 4.0}), psktest::constantProperty(counts, 5.0),
                 psktest::constantProperty(counts, 5.0), psktest::constantProperty(counts, 5.0));
    for (int algorithm : {0, 1}) {
        PressureSolverDiagonalTensor solver;
        const auto style = psktest::flowStyle(FlowOptions{.algorithm = algorithm, .boundary = 0});
        solver.setStyle(style.get());
        ASSERT_TRUE(in.addCells(solver, in.all(), 0));
        ASSERT_TRUE(solver.solveForPressure(0));
        for (int q = 0; q < solver.getNoDof(); ++q) {
            const Index3 cell(q % 3, (q / 3) % 3, q / 9);
            EXPECT_NEAR(solver.getFlowVelocity(cell, 1, 0, q), 0.0, 1e-9);
            EXPECT_NEAR(solver.getFlowVelocity(cell, 2, 0, q), 0.0, 1e-9);
        }
    }
}

TEST(PskBoundary, ZeroPermeabilityNeighboursShareNoTransmissibilityAndAZeroFacePressure) {
    const Index3 counts(3, 3, 3);
    auto zeroPair = [](int i, int j, int k) { return (j == 1 && k == 1 && (i == 0 || i == 1)) ? 0.0 : 5.0; };
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::cellProperty(counts, zeroPair),
                 psktest::cellProperty(counts, zeroPair), psktest::cellProperty(counts, zeroPair));
    const Index3 a(0, 1, 1), b(1, 1, 1);
    for (int algorithm : {0, 1}) {
        PressureSolverDiagonalTensor solver;
        const auto style = psktest::flowStyle(FlowOptions{.algorithm = algorithm, .boundary = 1});
        solver.setStyle(style.get());
        ASSERT_TRUE(in.addCells(solver, in.all(), 0));
        std::vector<PressureSolverPsk::MatrixEntry> entries;
        std::vector<double> load;
        ASSERT_TRUE(solver.assembleSystem(0, entries, load));
        const int qa = solver.getDof(a), qb = solver.getDof(b);
        double diagonalA = 0.0;
        for (const auto& e : entries) {
            EXPECT_FALSE(e.row == qa && e.column == qb) << algorithm;
            if (e.row == qa && e.column == qa) diagonalA = e.value;
        }
        // Harmonic averaging still counts all six faces of the cell: −2/r² per axis.
        if (algorithm == 0) { EXPECT_NEAR(diagonalA, -2.0 / 0.25 * 3.0, 1e-12); }
        ASSERT_TRUE(solver.solveForPressure(0));
        EXPECT_EQ(solver.getCellSidePressure(a, 0, true, 0, qa), 0.0);
    }
}

TEST(PskAverages, SkinCellsEnterTheSumsOnlyWhenAllCellsAreAveraged) {
    const Index3 counts(5, 5, 5);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::constantProperty(counts, 5.0),
                 psktest::constantProperty(counts, 5.0), psktest::constantProperty(counts, 5.0));
    const auto cells = psktest::cellBox(counts, Index3(1, 1, 1), Index3(3, 3, 3));
    for (bool all : {false, true}) {
        PressureSolverDiagonalTensor solver;
        const auto style = psktest::flowStyle(FlowOptions{.minSkin = Index3(1, 1, 1), .allCells = all});
        solver.setStyle(style.get());
        ASSERT_TRUE(in.addCells(solver, cells, 0));
        ASSERT_TRUE(solver.solveForPressure(0));
        double p = 0.0, v = 0.0;
        ASSERT_TRUE(solver.findAvgVelocityAndUpscaledCellPressInt(&p, &v, 0, 0));
        // The skin grows only across the flow axis: 3 × 5 × 5 local cells, 27 inside.
        EXPECT_NEAR(p, all ? -75.0 : -27.0, 1e-9);
        EXPECT_NEAR(v, all ? -375.0 : -135.0, 1e-9);
    }
}

// The printed pressures of a solve along I over 2 x 2 x 2 unit cells (refined to 4 x 4 x 4 local cells of half
// the size): the flow axis, then per layer its number and one line per row, each pressure followed by a blank;
// with uniform permeability and open sides every row falls as -x.
TEST(PskPrint, PressuresPrintLayerByLayerAndRowByRow) {
    const Index3 counts(2, 2, 2);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::constantProperty(counts, 5.0),
                 psktest::constantProperty(counts, 5.0), psktest::constantProperty(counts, 5.0));
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{.boundary = 1});
    solver.setStyle(style.get());
    ASSERT_TRUE(in.addCells(solver, in.all(), 0));
    ASSERT_TRUE(solver.solveForPressure(0));
    ASSERT_EQ(solver.getLocalCellCounts(), Index3(4, 4, 4));
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    solver.printPressures(0);
    const std::vector<std::string> lines = sink.texts("print");
    ASSERT_EQ(lines.size(), 1u + 4u * 5u);
    EXPECT_EQ(lines[0], "Next case. Pressure dir: 0.0");
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(lines[size_t(1 + 5 * k)], "k = " + std::to_string(k));
        for (int j = 0; j < 4; ++j) {
            const std::string& row = lines[size_t(2 + 5 * k + j)];
            ASSERT_FALSE(row.empty());
            EXPECT_EQ(row.back(), ' ');
            std::istringstream values(row);
            std::vector<double> p;
            for (double v = 0; values >> v;) p.push_back(v);
            ASSERT_EQ(p.size(), 4u) << row;
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[size_t(i)], -(0.25 + 0.5 * i), 1e-9) << row;
        }
    }
}

// ---- against the banded elimination ----

struct PskReferenceCase {
    const char* name;
    int algorithm;
    int boundary;
};

class PskReference : public ::testing::TestWithParam<PskReferenceCase> {};

TEST_P(PskReference, SparseSolveMatchesTheBandedEliminationOnLognormalBlocks) {
    const PskReferenceCase& c = GetParam();
    const Index3 counts(10, 10, 10);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.5, {0.5}), psktest::lognormalProperty(counts, 11),
                 psktest::lognormalProperty(counts, 12), psktest::lognormalProperty(counts, 13));
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{.algorithm = c.algorithm, .boundary = c.boundary});
    solver.setStyle(style.get());
    for (int d = 0; d < 3; ++d) {
        ASSERT_TRUE(in.addCells(solver, in.all(), d));
        ASSERT_TRUE(solver.solveForPressure(d));
        std::vector<double> reference;
        ASSERT_TRUE(psktest::bandedReferenceSolve(solver, d, reference));
        for (size_t q = 0; q < reference.size(); ++q) ASSERT_NEAR(solver.getPressure()[q], reference[q], 1e-10) << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Psk, PskReference,
                         ::testing::Values(PskReferenceCase{"harmonic sealed", 0, 0},
                                           PskReferenceCase{"harmonic open", 0, 1},
                                           PskReferenceCase{"harmonic top and bottom sealed", 0, 2},
                                           PskReferenceCase{"differences sealed", 1, 0},
                                           PskReferenceCase{"differences open", 1, 1},
                                           PskReferenceCase{"differences top and bottom sealed", 1, 2}),
                         fixtures::CaseName());

// ---- local grid ----

// Fine grid 6 × 6 × 20 of 3 × 6 × 2 m cells; zone layers 10 .. 19.
struct PskWindowCase {
    const char* name;
    Index3 lo, hi;  // the coarse cell's fine cells
    int d;
    Index3 extraSkin, minSkin;
    bool allowOutside;
    Index3 windowLo, windowHi;
    Index3 localCounts;
};

class PskWindow : public ::testing::TestWithParam<PskWindowCase> {};

TEST_P(PskWindow, GrowsTheSkinAndRefinesAsSet) {
    const PskWindowCase& c = GetParam();
    const Index3 counts(6, 6, 20);
    PskInputs in(psktest::layeredGrid(counts, 3.0, 6.0, {2.0}), psktest::constantProperty(counts, 1.0),
                 psktest::constantProperty(counts, 1.0), psktest::constantProperty(counts, 1.0));
    PressureSolverDiagonalTensor solver;
    const auto style =
        psktest::flowStyle(FlowOptions{.extraSkin = c.extraSkin, .minSkin = c.minSkin, .allowOutside = c.allowOutside});
    solver.setStyle(style.get());
    ASSERT_TRUE(in.addCells(solver, psktest::cellBox(counts, c.lo, c.hi), c.d, 10, 19));
    EXPECT_EQ(solver.getWindowLower(), c.windowLo);
    EXPECT_EQ(solver.getWindowUpper(), c.windowHi);
    EXPECT_EQ(solver.getLocalCellCounts(), c.localCounts);
}

INSTANTIATE_TEST_SUITE_P(
    Psk, PskWindow,
    ::testing::Values(PskWindowCase{"one cell no skin",
                                    {2, 2, 12},
                                    {2, 2, 12},
                                    0,
                                    {0, 0, 0},
                                    {0, 0, 0},
                                    false,
                                    {2, 2, 12},
                                    {2, 2, 12},
                                    {3, 3, 3}},
                      PskWindowCase{"two cells along J",
                                    {2, 2, 12},
                                    {2, 3, 12},
                                    0,
                                    {0, 0, 0},
                                    {0, 0, 0},
                                    false,
                                    {2, 2, 12},
                                    {2, 3, 12},
                                    {3, 4, 3}},
                      PskWindowCase{"extra skin across I",
                                    {2, 2, 12},
                                    {2, 2, 12},
                                    0,
                                    {3, 3, 0},
                                    {0, 0, 0},
                                    false,
                                    {2, 1, 12},
                                    {2, 3, 12},
                                    {3, 3, 3}},
                      PskWindowCase{"min skin flow K at the I edge",
                                    {0, 2, 10},
                                    {0, 2, 12},
                                    2,
                                    {0, 0, 0},
                                    {1, 1, 1},
                                    false,
                                    {0, 1, 10},
                                    {1, 3, 12},
                                    {4, 3, 3}},
                      PskWindowCase{"min skin K at the zone top",
                                    {2, 2, 10},
                                    {2, 2, 10},
                                    0,
                                    {0, 0, 0},
                                    {0, 0, 1},
                                    false,
                                    {2, 2, 10},
                                    {2, 2, 11},
                                    {3, 3, 4}},
                      PskWindowCase{"min skin K above the zone allowed",
                                    {2, 2, 10},
                                    {2, 2, 10},
                                    0,
                                    {0, 0, 0},
                                    {0, 0, 1},
                                    true,
                                    {2, 2, 9},
                                    {2, 2, 11},
                                    {3, 3, 3}},
                      // A cell above its zone keeps its own layer: a side never moves inward past the given cells.
                      PskWindowCase{"cell above its zone keeps its layer",
                                    {2, 2, 5},
                                    {2, 2, 5},
                                    0,
                                    {0, 0, 0},
                                    {0, 0, 1},
                                    false,
                                    {2, 2, 5},
                                    {2, 2, 6},
                                    {3, 3, 4}}),
    fixtures::CaseName());

TEST(PskLocalGrid, OneFineCellBecomesThreeByThreeByThreeInsideCellsOfAThirdTheSize) {
    const Index3 counts(3, 3, 3);
    PskInputs in(psktest::layeredGrid(counts, 3.0, 6.0, {1.5}), psktest::constantProperty(counts, 1.0),
                 psktest::constantProperty(counts, 1.0), psktest::constantProperty(counts, 1.0));
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{});
    solver.setStyle(style.get());
    ASSERT_TRUE(in.addCells(solver, psktest::cellBox(counts, Index3(1, 1, 1), Index3(1, 1, 1)), 0));
    EXPECT_NEAR(solver.getDx(), 1.0, 1e-9);
    EXPECT_NEAR(solver.getDy(), 2.0, 1e-9);
    for (double dz : solver.getLayerThicknesses()) EXPECT_NEAR(dz, 0.5, 1e-9);
    for (int q = 0; q < 27; ++q) EXPECT_TRUE(solver.isInside(q));
}

TEST(PskLocalGrid, LayersBelowAMillionthOfTheWindowTakeThatThicknessAndFeetScaleTheThicknesses) {
    const Index3 counts(3, 3, 3);
    PskInputs in(psktest::layeredGrid(counts, 3.0, 3.0, {1e-7, 10.0, 0.004}), psktest::constantProperty(counts, 1.0),
                 psktest::constantProperty(counts, 1.0), psktest::constantProperty(counts, 1.0));
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{});
    solver.setStyle(style.get());
    ASSERT_TRUE(in.addCells(solver, in.all(), 0));
    // The window's largest extent is its height, 10.0040001.
    const double floor = 1e-6 * 10.0040001;
    ASSERT_EQ(solver.getLayerThicknesses().size(), 3u);
    EXPECT_NEAR(solver.getLayerThicknesses()[0], floor, 1e-15);
    EXPECT_NEAR(solver.getLayerThicknesses()[1], 10.0, 1e-12);
    EXPECT_NEAR(solver.getLayerThicknesses()[2], 0.004, 1e-12);
    ASSERT_TRUE(solver.addCells(in.grid.get(), in.all(), in.permI.get(), in.permJ.get(), in.permK.get(),
                                in.weight1.get(), in.weight2.get(), 0, 2, 0, unitsKit::DEPTH_METER,
                                unitsKit::DEPTH_FEET));
    EXPECT_NEAR(solver.getLayerThicknesses()[1], 3.048, 1e-9);
    EXPECT_NEAR(solver.getDx(), 3.0, 1e-12);
}

TEST(PskLocalGrid, WithoutUsableWeightsEveryWeightIsOneAndTheAbsenceIsKept) {
    const Index3 counts(3, 3, 3);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::constantProperty(counts, 1.0),
                 psktest::constantProperty(counts, 1.0), psktest::constantProperty(counts, 1.0));
    in.weight1 = psktest::constantProperty(counts, 0.0);
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{});
    solver.setStyle(style.get());
    ASSERT_TRUE(in.addCells(solver, in.all(), 0));
    EXPECT_TRUE(solver.areWeightsAbsent());
    for (float w : solver.getFirstWeights()) EXPECT_EQ(w, 1.0f);
    for (float w : solver.getSecondWeights()) EXPECT_EQ(w, 1.0f);
}

TEST(PskLocalGrid, UndefinedLayerTakesTheLastDefinedValueBeforeItCellByCell) {
    const Index3 counts(3, 3, 3);
    auto values = [](int i, int j, int k) { return k == 1 ? double(UNDEF_FLOAT) : 10.0 * k + 3 * j + i + 1; };
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::cellProperty(counts, values),
                 psktest::constantProperty(counts, 1.0), psktest::constantProperty(counts, 1.0));
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{});
    solver.setStyle(style.get());
    ASSERT_TRUE(in.addCells(solver, in.all(), 0));
    // Index order: every cell of layer 1 follows the last cell of layer 0, value 9.
    for (int q = 9; q < 18; ++q) EXPECT_EQ(solver.getPerm(0)[size_t(q)], 9.0f);
    EXPECT_EQ(solver.getPerm(0)[18], 21.0f);
}

TEST(PskLocalGrid, RefusesMissingInputsCellsOutsideTheGridAndAllUndefinedValues) {
    const Index3 counts(3, 3, 3);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::constantProperty(counts, UNDEF_FLOAT),
                 psktest::constantProperty(counts, 1.0), psktest::constantProperty(counts, 1.0));
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{});
    solver.setStyle(style.get());
    EXPECT_FALSE(in.addCells(solver, in.all(), 0));
    EXPECT_FALSE(in.addCells(solver, PressureSolverPsk::CellMap{}, 0));
    EXPECT_FALSE(in.addCells(solver, PressureSolverPsk::CellMap{{0, 27}}, 0));
    EXPECT_FALSE(in.addCells(solver, PressureSolverPsk::CellMap{{0, -1}}, 0));
    EXPECT_FALSE(solver.addCells(in.grid.get(), in.all(), nullptr, in.permJ.get(), in.permK.get(), in.weight1.get(),
                                 in.weight2.get(), 0, 2, 0, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER));
}

// ---- tensors ----

TEST(PskTensor, PostProcessingSymmetrisesPairsWithTheSignOfTheirSumAndClearsNegativeDiagonals) {
    struct {
        double kij, kji, expected;
    } const pairs[] = {{4, 1, 2}, {4, -1, 2}, {-4, 1, -2}};
    for (const auto& p : pairs) {
        numeric::Matrix3x3 k;
        k.clear();
        k(0, 0) = -0.5;
        k(1, 1) = 3.0;
        k(0, 1) = p.kij;
        k(1, 0) = p.kji;
        PressureSolverFullTensor::postProcessPermeabilities(k);
        EXPECT_EQ(k(0, 1), p.expected);
        EXPECT_EQ(k(1, 0), p.expected);
        EXPECT_EQ(k(0, 0), 0.0);
        EXPECT_EQ(k(1, 1), 3.0);
    }
}

TEST(PskTensor, DenseSystemFailsOnAZeroRowOrATinyPivotAndLeavesTheResult) {
    numeric::Matrix9x9 a;
    a.clear();
    numeric::Vector9 b, x;
    for (int i = 0; i < 9; ++i) {
        a(i, i) = 2.0;
        b(i) = 1.0;
        x(i) = 7.0;
    }
    ASSERT_TRUE(PressureSolverFullTensor::SolveDenseSystem(a, b, x));
    EXPECT_DOUBLE_EQ(x(4), 0.5);
    x(4) = 7.0;
    numeric::Matrix9x9 zeroRow = a;
    numeric::Vector9 zeroRhs = b;
    zeroRow(3, 3) = 0.0;
    zeroRhs(3) = 0.0;
    EXPECT_FALSE(PressureSolverFullTensor::SolveDenseSystem(zeroRow, zeroRhs, x));
    // Two equal rows leave a last pivot of 0 after elimination.
    numeric::Matrix9x9 tiny = a;
    tiny(8, 8) = 0.0;
    tiny(8, 7) = 2.0;
    EXPECT_FALSE(PressureSolverFullTensor::SolveDenseSystem(tiny, b, x));
    EXPECT_EQ(x(4), 7.0);
}

TEST(PskTensor, DiagonalXyzSpreadsTheLocalDiagonalByDirectionCosinesAndRefusesUndefinedEntries) {
    PressureSolverDiagonalTensor solver;
    const double h = std::sqrt(0.5);
    solver.setAxes(Vertex3(h, h, 0.0), Vertex3(-h, h, 0.0), Vertex3(0.0, 0.0, 1.0));
    numeric::Matrix3x3 k;
    k.clear();
    k(0, 0) = 2.0;
    k(1, 1) = 6.0;
    k(2, 2) = 9.0;
    ASSERT_TRUE(solver.rotateDiagonal(k));
    EXPECT_NEAR(k(0, 0), 4.0, 1e-12);
    EXPECT_NEAR(k(1, 1), 4.0, 1e-12);
    EXPECT_NEAR(k(2, 2), 9.0, 1e-12);
    k(1, 1) = UNDEF_DOUBLE;
    EXPECT_FALSE(solver.rotateDiagonal(k));
}

TEST(PskTensor, CoarseWeightsScaleTheResultAndAZeroCoarseWeightGivesZeros) {
    const Index3 counts(3, 3, 3);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::lognormalProperty(counts, 3),
                 psktest::lognormalProperty(counts, 4), psktest::lognormalProperty(counts, 5));
    const auto style = psktest::flowStyle(FlowOptions{.boundary = 1});
    PressureSolverFullTensor full;
    full.setStyle(style.get());
    PressureSolverDiagonalTensor diagonal;
    diagonal.setStyle(style.get());
    for (PressureSolverPsk* solver :
         {static_cast<PressureSolverPsk*>(&full), static_cast<PressureSolverPsk*>(&diagonal)}) {
        numeric::Matrix3x3 one, two;
        one.clear();
        two.clear();
        ASSERT_TRUE(in.find(*solver, in.all(), one));
        ASSERT_TRUE(in.find(*solver, in.all(), two, 2.0f, 1.0f));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(two(r, c), one(r, c) / 2.0, 1e-9 * std::fabs(one(0, 0)));
    }
    numeric::Matrix3x3 zero;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) zero(r, c) = 5.0;
    ASSERT_TRUE(in.find(full, in.all(), zero, 0.0f, 1.0f));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(zero(r, c), 0.0);
}

// ---- physical invariants over both solvers and both methods ----

template <class Solver, int Algorithm>
struct PskKind {
    using Type = Solver;
    static constexpr int algorithm = Algorithm;
};

template <class Kind>
class PskInvariant : public ::testing::Test {};

using PskKinds = ::testing::Types<PskKind<PressureSolverFullTensor, 0>, PskKind<PressureSolverFullTensor, 1>,
                                  PskKind<PressureSolverDiagonalTensor, 0>, PskKind<PressureSolverDiagonalTensor, 1>>;
TYPED_TEST_SUITE(PskInvariant, PskKinds);

TYPED_TEST(PskInvariant, HomogeneousBlockUpscalesExactlyForEveryBoundaryFrameSkinAndRotation) {
    const Index3 counts(5, 5, 4);
    for (double rotation : {0.0, 30.0}) {
        PskInputs in(psktest::layeredGrid(counts, 2.0, 3.0, {1.0, 0.5, 2.0, 1.5}, rotation),
                     psktest::constantProperty(counts, 7.0), psktest::constantProperty(counts, 7.0),
                     psktest::constantProperty(counts, 7.0));
        for (int boundary : {0, 1, 2})
            for (int result : {0, 1})
                for (bool skin : {false, true}) {
                    typename TypeParam::Type solver;
                    const auto style =
                        psktest::flowStyle(FlowOptions{.algorithm = TypeParam::algorithm,
                                                       .boundary = boundary,
                                                       .minSkin = skin ? Index3(1, 1, 1) : Index3(0, 0, 0),
                                                       .result = result});
                    solver.setStyle(style.get());
                    // One coarse cell of 1 × 2 × 1 fine cells: refined, with skin when asked.
                    const auto cells = psktest::cellBox(counts, Index3(2, 1, 1), Index3(2, 2, 1));
                    numeric::Matrix3x3 k;
                    k.clear();
                    ASSERT_TRUE(in.find(solver, cells, k));
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            EXPECT_NEAR(k(r, c), r == c ? 7.0 : 0.0, 7e-10)
                                << rotation << " " << boundary << " " << result << " " << skin;
                }
    }
}

TYPED_TEST(PskInvariant, LayeredBlockGivesArithmeticAlongAndHarmonicAcrossTheLayers) {
    const Index3 counts(4, 4, 4);
    const std::vector<double> dz{1.0, 2.0, 0.5, 1.5};
    const double kLayer[4] = {10.0, 1.0, 50.0, 4.0};
    auto byLayer = [&](int, int, int k) { return kLayer[k]; };
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, dz), psktest::cellProperty(counts, byLayer),
                 psktest::cellProperty(counts, byLayer), psktest::cellProperty(counts, byLayer));
    double sumH = 0.0, sumKH = 0.0, sumHOverK = 0.0;
    for (int k = 0; k < 4; ++k) {
        sumH += dz[size_t(k)];
        sumKH += kLayer[k] * dz[size_t(k)];
        sumHOverK += dz[size_t(k)] / kLayer[k];
    }
    for (int boundary : {0, 1, 2}) {
        typename TypeParam::Type solver;
        const auto style = psktest::flowStyle(FlowOptions{.algorithm = TypeParam::algorithm, .boundary = boundary});
        solver.setStyle(style.get());
        numeric::Matrix3x3 k;
        k.clear();
        ASSERT_TRUE(in.find(solver, in.all(), k));
        EXPECT_NEAR(k(0, 0), sumKH / sumH, 1e-10 * sumKH / sumH) << boundary;
        EXPECT_NEAR(k(1, 1), sumKH / sumH, 1e-10 * sumKH / sumH) << boundary;
        if (boundary == 0) { EXPECT_NEAR(k(2, 2), sumH / sumHOverK, 1e-10 * sumH / sumHOverK); }
    }
}

TYPED_TEST(PskInvariant, LognormalBlockLiesBetweenTheHarmonicAndTheArithmeticMean) {
    const Index3 counts(6, 6, 6);
    const auto perm = psktest::lognormalProperty(counts, 21);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), perm, perm, perm);
    double sum = 0.0, inverse = 0.0;
    for (int n = 0; n < perm->getSize(); ++n) {
        const double v = perm->getAtCell(perm->getCellFromCellIndex(n));
        sum += v;
        inverse += 1.0 / v;
    }
    const double arithmetic = sum / perm->getSize(), harmonic = perm->getSize() / inverse;
    for (int boundary : {0, 1, 2}) {
        typename TypeParam::Type solver;
        const auto style = psktest::flowStyle(FlowOptions{.algorithm = TypeParam::algorithm, .boundary = boundary});
        solver.setStyle(style.get());
        numeric::Matrix3x3 k;
        k.clear();
        ASSERT_TRUE(in.find(solver, in.all(), k));
        if (!solver.useCrossTerms())
            for (int a = 0; a < 3; ++a) {
                EXPECT_GT(k(a, a), harmonic) << boundary;
                EXPECT_LT(k(a, a), arithmetic) << boundary;
            }
    }
}

TEST(PskInvariantFull, OpenBoundaryTensorIsSymmetricPositiveDefiniteWithTheDiagonalSolversDiagonal) {
    const Index3 counts(6, 6, 6);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::lognormalProperty(counts, 31),
                 psktest::lognormalProperty(counts, 32), psktest::lognormalProperty(counts, 33));
    for (int algorithm : {0, 1}) {
        const auto style = psktest::flowStyle(FlowOptions{.algorithm = algorithm, .boundary = 1});
        PressureSolverFullTensor full;
        full.setStyle(style.get());
        PressureSolverDiagonalTensor diagonal;
        diagonal.setStyle(style.get());
        numeric::Matrix3x3 f, d;
        f.clear();
        d.clear();
        ASSERT_TRUE(in.find(full, in.all(), f));
        ASSERT_TRUE(in.find(diagonal, in.all(), d));
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(f(a, a), d(a, a), 1e-9 * d(a, a));
            for (int b = 0; b < 3; ++b) EXPECT_EQ(f(a, b), f(b, a));
        }
        // Leading minors positive.
        const double m1 = f(0, 0), m2 = f(0, 0) * f(1, 1) - f(0, 1) * f(1, 0);
        const double m3 = f(0, 0) * (f(1, 1) * f(2, 2) - f(1, 2) * f(2, 1)) -
                          f(0, 1) * (f(1, 0) * f(2, 2) - f(1, 2) * f(2, 0)) +
                          f(0, 2) * (f(1, 0) * f(2, 1) - f(1, 1) * f(2, 0));
        EXPECT_GT(m1, 0.0);
        EXPECT_GT(m2, 0.0);
        EXPECT_GT(m3, 0.0);
    }
}

// ---- state ----

TEST(PskState, LocalGridOverTheByteLimitRunsOutOfMemoryAndTheNextSmallerGridClearsIt) {
    const Index3 counts(6, 6, 6);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::constantProperty(counts, 1.0),
                 psktest::constantProperty(counts, 1.0), psktest::constantProperty(counts, 1.0));
    PressureSolverDiagonalTensor solver;
    const auto style = psktest::flowStyle(FlowOptions{});
    solver.setStyle(style.get());
    solver.setByteLimit(100 * PressureSolverPsk::BYTES_PER_LOCAL_CELL);
    ASSERT_TRUE(in.addCells(solver, in.all(), 0));
    EXPECT_FALSE(solver.solveForPressure(0));
    EXPECT_TRUE(solver.ranOutOfMemory());
    ASSERT_TRUE(in.addCells(solver, psktest::cellBox(counts, Index3(0, 0, 0), Index3(3, 3, 3)), 0));
    EXPECT_TRUE(solver.solveForPressure(0));
    EXPECT_FALSE(solver.ranOutOfMemory());
}

TEST(PskState, IterationCapOfOneFallsBackToTheDirectSolve) {
    const Index3 counts(6, 6, 6);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::lognormalProperty(counts, 41),
                 psktest::lognormalProperty(counts, 42), psktest::lognormalProperty(counts, 43));
    for (int algorithm : {0, 1}) {
        const auto style = psktest::flowStyle(FlowOptions{.algorithm = algorithm});
        PressureSolverDiagonalTensor capped, free;
        capped.setStyle(style.get());
        free.setStyle(style.get());
        capped.setIterationCap(1);
        ASSERT_TRUE(in.addCells(capped, in.all(), 1));
        ASSERT_TRUE(in.addCells(free, in.all(), 1));
        ASSERT_TRUE(capped.solveForPressure(1));
        ASSERT_TRUE(free.solveForPressure(1));
        for (size_t q = 0; q < free.getPressure().size(); ++q)
            EXPECT_NEAR(capped.getPressure()[q], free.getPressure()[q], 1e-10);
    }
}

TEST(PskState, AlgorithmOutsideZeroAndOneAndMissingFlowSettingsFail) {
    const Index3 counts(3, 3, 3);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::constantProperty(counts, 1.0),
                 psktest::constantProperty(counts, 1.0), psktest::constantProperty(counts, 1.0));
    PressureSolverFullTensor solver;
    numeric::Matrix3x3 k;
    k.clear();
    EXPECT_FALSE(in.find(solver, in.all(), k));
    solver.setStyle(static_cast<const PropertyUpscalingStyle*>(nullptr));
    EXPECT_FALSE(in.find(solver, in.all(), k));
    const auto style = psktest::flowStyle(FlowOptions{.algorithm = 2});
    solver.setStyle(style.get());
    EXPECT_FALSE(in.find(solver, in.all(), k));
}

// ---- mended faults ----

TEST(PskRegression, SkinOfACellDoesNotDependOnTheCellsSolvedBeforeIt) {
    const Index3 counts(8, 8, 3);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::lognormalProperty(counts, 51),
                 psktest::lognormalProperty(counts, 52), psktest::lognormalProperty(counts, 53));
    const auto style = psktest::flowStyle(FlowOptions{.extraSkin = Index3(4, 4, 2)});
    const auto target = psktest::cellBox(counts, Index3(4, 4, 1), Index3(4, 4, 1));
    PressureSolverFullTensor used, fresh;
    used.setStyle(style.get());
    fresh.setStyle(style.get());
    numeric::Matrix3x3 k;
    k.clear();
    ASSERT_TRUE(in.find(used, psktest::cellBox(counts, Index3(1, 1, 0), Index3(1, 2, 0)), k));
    ASSERT_TRUE(in.find(used, target, k));
    numeric::Matrix3x3 expected;
    expected.clear();
    ASSERT_TRUE(in.find(fresh, target, expected));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(k(r, c), expected(r, c));
}

TEST(PskRegression, DeletingOneSolverLeavesAnothersSolveIntact) {
    const Index3 counts(4, 4, 4);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), psktest::lognormalProperty(counts, 61),
                 psktest::lognormalProperty(counts, 62), psktest::lognormalProperty(counts, 63));
    const auto style = psktest::flowStyle(FlowOptions{});
    PressureSolverDiagonalTensor kept;
    kept.setStyle(style.get());
    ASSERT_TRUE(in.addCells(kept, in.all(), 0));
    ASSERT_TRUE(kept.solveForPressure(0));
    const std::vector<double> before = kept.getPressure();
    {
        auto other = std::make_unique<PressureSolverFullTensor>();
        other->setStyle(style.get());
        numeric::Matrix3x3 k;
        ASSERT_TRUE(in.find(*other, in.all(), k));
    }
    double p = 0.0, v = 0.0;
    EXPECT_TRUE(kept.findAvgVelocityAndUpscaledCellPressInt(&p, &v, 0, 0));
    EXPECT_EQ(kept.getPressure(), before);
}

class PskAxesProbe : public PressureSolverDiagonalTensor {
public:
    bool orthonormalise(const Vertex3& i, const Vertex3& j, const Vertex3& k) {
        setAxes(i, j, k);
        return makeOrthonormalAxes();
    }
};

TEST(PskRegression, AxesOfColumnsShearedToSixtyDegreesStayOrthonormal) {
    PskAxesProbe probe;
    const double c = std::cos(M_PI / 3.0), s = std::sin(M_PI / 3.0);
    ASSERT_TRUE(probe.orthonormalise(Vertex3(2.0, 0.0, 0.0), Vertex3(c, s, 0.0), Vertex3(0.0, 0.0, 3.0)));
    const Vertex3 axes[3] = {probe.getIAxis(), probe.getJAxis(), probe.getKAxis()};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(dot(axes[a], axes[b]), a == b ? 1.0 : 0.0, 1e-12) << a << b;
    // An orthogonal frame is kept as it is.
    ASSERT_TRUE(probe.orthonormalise(Vertex3(0.0, 1.0, 0.0), Vertex3(-1.0, 0.0, 0.0), Vertex3(0.0, 0.0, 1.0)));
    EXPECT_TRUE(probe.getIAxis().isAlmostEqual(Vertex3(0.0, 1.0, 0.0), 1e-12));
    EXPECT_TRUE(probe.getJAxis().isAlmostEqual(Vertex3(-1.0, 0.0, 0.0), 1e-12));
    EXPECT_TRUE(probe.getKAxis().isAlmostEqual(Vertex3(0.0, 0.0, 1.0), 1e-12));
}

// ---- directional averages (solution types 2 to 5) ----

struct PskAverageCase {
    const char* name;
    int type;
    double p;
    double m;
    double kxx;  // kyy alike
    double kzz;
};

class PskDirectionalAverage : public ::testing::TestWithParam<PskAverageCase> {};

TEST_P(PskDirectionalAverage, LayersOfOneTwoAndFourGiveTheAverageOfTheType) {
    // Three layers of 3 x 3 cells holding 1, 2 and 4.
    const Index3 counts(3, 3, 3);
    const auto layered = psktest::cellProperty(counts, [](int, int, int k) {
        return k == 0 ? 1.0 : k == 1 ? 2.0 : 4.0;
    });
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), layered, layered, layered);
    const PskAverageCase& c = GetParam();
    shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
    style->setSolutionType(ScaleUpPropStyle::TensorSolutionType(c.type));
    style->setPowerExpon(c.p);
    style->setMinimumValue(c.m);
    PressureSolverDiagonalTensor solver;
    solver.setStyle(style.get());
    numeric::Matrix3x3 k;
    k.clear();
    // The coarse weights do not enter the averages.
    ASSERT_TRUE(in.find(solver, in.all(), k, 2.0f, 3.0f));
    EXPECT_NEAR(k(0, 0), c.kxx, 1e-12);
    EXPECT_NEAR(k(1, 1), c.kxx, 1e-12);
    EXPECT_NEAR(k(2, 2), c.kzz, 1e-12);
    EXPECT_EQ(k(0, 1), 0.0);
    ASSERT_TRUE(solver.addCells(in.grid.get(), in.all(), in.permI.get(), in.permJ.get(), in.permK.get(),
                                in.weight1.get(), in.weight2.get(), 0, 2, 2, unitsKit::DEPTH_METER,
                                unitsKit::DEPTH_METER));
    EXPECT_NEAR(solver.calcPermeabilityAverage(2), c.kzz, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Psk, PskDirectionalAverage,
    ::testing::Values(PskAverageCase{"type 2 arithmetic then harmonic", 2, 1.0, 0.0, 7.0 / 3.0, 12.0 / 7.0},
                      PskAverageCase{"type 3 harmonic then arithmetic", 3, 1.0, 0.0, 7.0 / 3.0, 12.0 / 7.0},
                      PskAverageCase{"type 4 exponent 1", 4, 1.0, 0.0, 7.0 / 3.0, 7.0 / 3.0},
                      PskAverageCase{"type 4 exponent -1 is type 2", 4, -1.0, 0.0, 7.0 / 3.0, 12.0 / 7.0},
                      PskAverageCase{"type 5 exponent -1 is type 3", 5, -1.0, 0.0, 7.0 / 3.0, 12.0 / 7.0},
                      PskAverageCase{"type 2 minimum 10", 2, 1.0, 10.0, 0.0, 0.0},
                      PskAverageCase{"type 2 minimum 1.5 ends the K average", 2, 1.0, 1.5, 2.0, 0.0},
                      PskAverageCase{"type 3 minimum 1.5 ends the K lines", 3, 1.0, 1.5, 2.0, 0.0}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

// An exponent of 0 once computed (u/n)^(1/0) and gave 1 for any block; it is the geometric mean.
TEST(PskRegression, PowerMeanOfExponentZeroIsTheGeometricMean) {
    const Index3 counts(3, 3, 3);
    const auto layered = psktest::cellProperty(counts, [](int, int, int k) {
        return k == 0 ? 1.0 : k == 1 ? 2.0 : 4.0;
    });
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), layered, layered, layered);
    for (int type : {4, 5}) {
        shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
        style->setSolutionType(ScaleUpPropStyle::TensorSolutionType(type));
        style->setPowerExpon(0.0);
        PressureSolverDiagonalTensor solver;
        solver.setStyle(style.get());
        numeric::Matrix3x3 k;
        k.clear();
        ASSERT_TRUE(in.find(solver, in.all(), k));
        EXPECT_NEAR(k(0, 0), 7.0 / 3.0, 1e-12) << type;
        EXPECT_NEAR(k(2, 2), 2.0, 1e-12) << type;
    }
}

// ---- scale-up settings ----

struct PskRouteCase {
    const char* name;
    int solutionType;
    int boundary;
    bool useSkin;
    int skinType;
    bool ijk;
    bool allCells;
    bool outside;
    FlowOptions flow;  // the equivalent flow settings
};

class PskSettingsRoute : public ::testing::TestWithParam<PskRouteCase> {};

TEST_P(PskSettingsRoute, ScaleUpSettingsGiveTheTensorsOfTheEquivalentFlowSettings) {
    const Index3 counts(9, 9, 6);
    PskInputs in(psktest::layeredGrid(counts, 1.0, 2.0, {0.5}, 30.0), psktest::lognormalProperty(counts, 91),
                 psktest::lognormalProperty(counts, 92), psktest::lognormalProperty(counts, 93));
    const auto cells = psktest::cellBox(counts, Index3(3, 3, 2), Index3(5, 4, 3));
    const PskRouteCase& c = GetParam();
    shared::Ptr<ScaleUpPropStyle> scaleUp = ScaleUpPropStyle::create();
    scaleUp->setSolutionType(ScaleUpPropStyle::TensorSolutionType(c.solutionType));
    scaleUp->setBoundaryType(ScaleUpPropStyle::BoundaryType(c.boundary));
    scaleUp->useSkin(c.useSkin);
    scaleUp->setTensorSkinType(ScaleUpPropStyle::TensorSkinType(c.skinType));
    scaleUp->setSkinSizeI(2);
    scaleUp->setSkinSizeJ(5);
    scaleUp->setSkinSizeK(4);
    scaleUp->ijkResult(c.ijk);
    scaleUp->velocityAllCells(c.allCells);
    scaleUp->skinOutsideZoneMapping(c.outside);
    const auto flow = psktest::flowStyle(c.flow);
    auto expectSame = [&](PressureSolverPsk& a, PressureSolverPsk& b) {
        a.setStyle(scaleUp.get());
        b.setStyle(flow.get());
        EXPECT_TRUE(a.hasSettings());
        EXPECT_EQ(a.getStyle(), nullptr);
        numeric::Matrix3x3 ka, kb;
        ka.clear();
        kb.clear();
        ASSERT_TRUE(in.find(a, cells, ka));
        ASSERT_TRUE(in.find(b, cells, kb));
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_EQ(ka(r, col), kb(r, col)) << r << col;
    };
    PressureSolverDiagonalTensor diagonalA, diagonalB;
    expectSame(diagonalA, diagonalB);
    PressureSolverFullTensor fullA, fullB;
    expectSame(fullA, fullB);
}

INSTANTIATE_TEST_SUITE_P(
    Psk, PskSettingsRoute,
    ::testing::Values(
        PskRouteCase{"skin type 0 is minSkin", 1, 2, true, 0, true, true, false,
                     FlowOptions{.algorithm = 1, .boundary = 2, .minSkin = Index3(2, 5, 4), .allCells = true}},
        PskRouteCase{"skin type 1 is extraSkin", 1, 2, true, 1, true, true, false,
                     FlowOptions{.algorithm = 1, .boundary = 2, .extraSkin = Index3(2, 5, 4), .allCells = true}},
        PskRouteCase{"no skin without useSkin", 1, 2, false, 0, true, true, false,
                     FlowOptions{.algorithm = 1, .boundary = 2, .allCells = true}},
        PskRouteCase{"ijkResult clear is XYZ", 1, 1, false, 0, false, true, false,
                     FlowOptions{.algorithm = 1, .boundary = 1, .allCells = true, .result = 1}},
        PskRouteCase{
            "harmonic averaging sealed sides inside cells only", 0, 0, true, 0, true, false, true,
            FlowOptions{
                .algorithm = 0, .boundary = 0, .minSkin = Index3(2, 5, 4), .allowOutside = true, .allCells = false}}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });


// ---- thin layers, cells of no volume, tensors that are not positive definite ----

// The tensors of both solvers by both assembly methods (the diagonal one also by the directional averages).
struct PskSolverRun {
    bool full;
    int algorithm;
};
const PskSolverRun kPskSolverRuns[] = {{false, 0}, {false, 1}, {false, 2}, {false, 3}, {true, 0}, {true, 1}};

bool pskFind(const PskSolverRun& run, const PskInputs& in, const PressureSolverPsk::CellMap& cells,
             numeric::Matrix3x3& k) {
    const auto style = psktest::flowStyle(FlowOptions{.algorithm = run.algorithm, .boundary = 1});
    std::unique_ptr<PressureSolverPsk> solver;
    if (run.full)
        solver = std::make_unique<PressureSolverFullTensor>();
    else
        solver = std::make_unique<PressureSolverDiagonalTensor>();
    solver->setStyle(style.get());
    k.clear();
    return in.find(*solver, cells, k);
}

TEST(PskRegression, GridInMillimetresGivesThePermeabilitiesOfTheSameGridInMetres) {
    const Index3 counts(4, 4, 4);
    const std::vector<double> layers{2.0, 0.5, 3.0, 1.0};
    std::vector<double> thin;
    for (double dz : layers) thin.push_back(dz * 1e-3);
    const auto permI = psktest::lognormalProperty(counts, 41), permJ = psktest::lognormalProperty(counts, 42),
               permK = psktest::lognormalProperty(counts, 43);
    PskInputs metres(psktest::layeredGrid(counts, 10.0, 10.0, layers), permI, permJ, permK);
    PskInputs millimetres(psktest::layeredGrid(counts, 0.01, 0.01, thin), permI, permJ, permK);
    for (const PskSolverRun& run : kPskSolverRuns) {
        numeric::Matrix3x3 big, small;
        ASSERT_TRUE(pskFind(run, metres, metres.all(), big));
        ASSERT_TRUE(pskFind(run, millimetres, millimetres.all(), small));
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_NEAR(small(a, b), big(a, b), 1e-8 * big(a, a)) << run.full << run.algorithm << a << b;
    }
}

// 6 x 6 columns of 10 m with lognormal layers of 1, 2, 1.5 and 1 m, and the grids with a layer of permeability
// 0.001 between the second and the third: pinched out everywhere, pinched where pillar i <= 3, or 1 m thick.
TEST(PskRegression, PinchedLayerIsLeftOutOfTheFlowGridSoTheLayersAboveAndBelowConnect) {
    const Index3 four(6, 6, 4), five(6, 6, 5);
    const double rock[4] = {1.0, 2.0, 1.5, 1.0};
    auto withLayer = [&](std::function<double(int, int)> thickness) {
        return psktest::pillarLayerGrid(five, 10.0, 10.0, [&](int pi, int pj, int k) {
            return k == 2 ? thickness(pi, pj) : rock[k < 2 ? k : k - 1];
        });
    };
    const shared::Ptr<FloatProperty> perm[3] = {psktest::lognormalProperty(four, 51),
                                                psktest::lognormalProperty(four, 52),
                                                psktest::lognormalProperty(four, 53)};
    shared::Ptr<FloatProperty> layered[3];
    for (int a = 0; a < 3; ++a)
        layered[a] = psktest::cellProperty(five, [&](int i, int j, int k) {
            return k == 2 ? 0.001 : double(perm[a]->getAtCell(Index3(i, j, k < 2 ? k : k - 1)));
        });
    PskInputs without(psktest::pillarLayerGrid(four, 10.0, 10.0, [&](int, int, int k) { return rock[k]; }), perm[0],
                      perm[1], perm[2]);
    PskInputs pinched(withLayer([](int, int) { return 0.0; }), layered[0], layered[1], layered[2]);
    PskInputs half(withLayer([](int pi, int) { return pi <= 3 ? 0.0 : 1.0; }), layered[0], layered[1], layered[2]);
    PskInputs barrier(withLayer([](int, int) { return 1.0; }), layered[0], layered[1], layered[2]);
    for (const PskSolverRun& run : kPskSolverRuns) {
        numeric::Matrix3x3 kWithout, kPinched, kHalf, kBarrier;
        ASSERT_TRUE(pskFind(run, without, without.all(), kWithout));
        ASSERT_TRUE(pskFind(run, pinched, pinched.all(), kPinched));
        ASSERT_TRUE(pskFind(run, half, half.all(), kHalf));
        ASSERT_TRUE(pskFind(run, barrier, barrier.all(), kBarrier));
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_NEAR(kPinched(a, b), kWithout(a, b), 1e-8 * kWithout(a, a))
                    << run.full << run.algorithm << a << b;
        // Averaging each layer before the harmonic mean keeps the half layer's cells a barrier.
        if (run.algorithm == 2)
            EXPECT_LE(kBarrier(2, 2), kHalf(2, 2));
        else
            EXPECT_LT(kBarrier(2, 2), kHalf(2, 2)) << run.full << run.algorithm;
        EXPECT_LT(kHalf(2, 2), kPinched(2, 2)) << run.full << run.algorithm;
        // A coarse cell of the pinched layer alone holds no rock.
        numeric::Matrix3x3 none;
        EXPECT_FALSE(pskFind(run, pinched, psktest::cellBox(five, Index3(0, 0, 2), Index3(5, 5, 2)), none));
    }
}

// The run's record of the cells without volume (3 x 3 x 3 cells, the middle layer pinched out) is read for its own
// grid only, and its bytes, counted once where the run made it, do not count in the solve's byte limit: one column's
// solve (refined to 27 local cells) reading it fits the limit of 27 local cells, not one byte less, where the solve
// that looks at the column's cells itself needs room for their bytes.
TEST(PskRegression, RunRecordOfCellsWithoutVolumeServesItsGridOnlyAndIsNotCountedInTheSolve) {
    const Index3 counts(3, 3, 3);
    const auto perm = psktest::cellProperty(counts, [](int, int, int k) {
        return k == 0 ? 100.0 : k == 1 ? 1e-3 : 1.0;
    });
    PskInputs pinched(fixtures::makePinchedGrid(counts, Vertex3(10.0, 10.0, 1.0), {1}), perm, perm, perm);
    PskInputs barrier(fixtures::makeBoxGrid(counts, Vertex3(10.0, 10.0, 1.0)), perm, perm, perm);
    const std::unique_ptr<CellsWithoutVolume> record = CellsWithoutVolume::ofEveryCell(*pinched.grid);
    EXPECT_TRUE(record->any());
    EXPECT_EQ(record->byteCount(), 27);
    const auto style = psktest::flowStyle(FlowOptions{.algorithm = 1, .boundary = 0});
    for (const PskInputs* in : {&pinched, &barrier}) {
        PressureSolverDiagonalTensor given, alone;
        given.setStyle(style.get());
        alone.setStyle(style.get());
        given.setCellsWithoutVolume(record.get());
        numeric::Matrix3x3 a, b;
        a.clear();
        b.clear();
        ASSERT_TRUE(in->find(given, in->all(), a));
        ASSERT_TRUE(in->find(alone, in->all(), b));
        for (int d = 0; d < 3; ++d) EXPECT_EQ(a(d, d), b(d, d)) << d;
    }
    const auto column = psktest::cellBox(counts, Index3(0, 0, 0), Index3(0, 0, 2));
    for (const int64_t spare : {0, -1}) {
        PressureSolverDiagonalTensor given, alone;
        given.setStyle(style.get());
        alone.setStyle(style.get());
        given.setByteLimit(27 * PressureSolverPsk::BYTES_PER_LOCAL_CELL + spare);
        alone.setByteLimit(27 * PressureSolverPsk::BYTES_PER_LOCAL_CELL + 27 + spare);
        given.setCellsWithoutVolume(record.get());
        numeric::Matrix3x3 k;
        k.clear();
        EXPECT_EQ(pinched.find(given, column, k), spare == 0) << spare;
        EXPECT_EQ(given.ranOutOfMemory(), spare != 0) << spare;
        EXPECT_TRUE(pinched.find(alone, column, k)) << spare;
    }
}

// A 3 x 3 x 3 block of permeabilities from 0.01 to 1e9 with sealed sides: the nine-entry fit has a negative
// diagonal entry (cut to 0 by the post-processing), where the diagonal solver finds thousands.
TEST(PskRegression, FullTensorThatIsNotPositiveDefiniteFailsAndLeavesTheResult) {
    const Index3 counts(3, 3, 3);
    std::mt19937 random(4);
    const auto perm = psktest::cellProperty(
        counts, [&](int, int, int) { return std::pow(10.0, -2.0 + double(random() % 1101) / 100.0); });
    PskInputs in(psktest::layeredGrid(counts, 1.0, 1.0, {1.0}), perm, perm, perm);
    for (int algorithm : {0, 1}) {
        const auto style = psktest::flowStyle(FlowOptions{.algorithm = algorithm, .boundary = 0});
        PressureSolverFullTensor full;
        full.setStyle(style.get());
        PressureSolverDiagonalTensor diagonal;
        diagonal.setStyle(style.get());
        numeric::Matrix3x3 f, d;
        for (int n = 0; n < 9; ++n) f(n / 3, n % 3) = -7.0;
        d.clear();
        EXPECT_FALSE(in.find(full, in.all(), f)) << algorithm;
        for (int n = 0; n < 9; ++n) EXPECT_EQ(f(n / 3, n % 3), -7.0) << algorithm;
        ASSERT_TRUE(in.find(diagonal, in.all(), d));
        for (int a = 0; a < 3; ++a) EXPECT_GT(d(a, a), 1000.0) << algorithm;
    }
}

TEST(PskTensor, PositiveSemiDefiniteAcceptsZeroEigenvaluesAndFailsClearlyNegativeOnes) {
    numeric::Matrix3x3 k;
    k.clear();
    for (int a = 0; a < 3; ++a) k(a, a) = 2.0;
    EXPECT_TRUE(PressureSolverFullTensor::isPositiveSemiDefinite(k));
    k(0, 1) = k(1, 0) = 2.0;  // eigenvalue 0
    EXPECT_TRUE(PressureSolverFullTensor::isPositiveSemiDefinite(k));
    k(0, 1) = k(1, 0) = 0.0;
    k(2, 2) = 0.0;  // a sealing layer across K
    EXPECT_TRUE(PressureSolverFullTensor::isPositiveSemiDefinite(k));
    // Eigenvalues about -8e-6 and -2e-6 against the tolerance 1e-6 times the trace 4: clearly negative, rounding.
    k(1, 2) = k(2, 1) = 4e-3;
    EXPECT_FALSE(PressureSolverFullTensor::isPositiveSemiDefinite(k));
    k(1, 2) = k(2, 1) = 2e-3;
    EXPECT_TRUE(PressureSolverFullTensor::isPositiveSemiDefinite(k));
    k(0, 1) = k(1, 0) = 3.0;
    EXPECT_FALSE(PressureSolverFullTensor::isPositiveSemiDefinite(k));
    k(0, 1) = k(1, 0) = std::nan("");
    EXPECT_FALSE(PressureSolverFullTensor::isPositiveSemiDefinite(k));
}

}  // namespace
