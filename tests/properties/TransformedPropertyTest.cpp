// A float property seen through a transformation chain, and the per-cell azimuth correction against the
// regular reference cell.
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "celloria/properties/DATransformedProperty.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/SimboxLVACorrection.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

constexpr float kRoundTripTolerance = 1e-4f;  // relative, forward and back through the fitted normal score
constexpr float kAngleTolerance = 1e-4f;      // degrees

// 4 x 3 x 2 = 24 cells, shared by the transformed-property tests.
const Index3 kTransformedCells(4, 3, 2);

// Values 1 .. 24 by linear index, cell 5 undefined.
shared::Ptr<FloatProperty> sourceValues() {
    return proptest::makeFloat(kTransformedCells, nullptr, [](const Index3& c) {
        // i varies fastest, then j, then k. For example, cell (1,1,0) gives (3*0 + 1)*4 + 1 = 5,
        // the undefined one.
        const int n = (kTransformedCells.j * c.k + c.j) * kTransformedCells.i + c.i;
        return n == 5 ? UNDEF_FLOAT : float(n + 1);
    });
}

// Same i-fastest order as sourceValues, so position n in this list is linear index n. Keeping the
// first 12 keeps the k = 0 layer.
Index3Vector allCells() {
    Index3Vector cells;
    for (int k = 0; k < kTransformedCells.k; ++k)
        for (int j = 0; j < kTransformedCells.j; ++j)
            for (int i = 0; i < kTransformedCells.i; ++i) cells.push_back(Index3(i, j, k));
    return cells;
}

// Logarithm first, then a normal score. The score starts unfitted, so initialize must fit it from
// listed cells.
DataTransformations logAndScore() {
    DataTransformations chain;
    chain.pushBack(DTLogarithmic::create().get());
    chain.pushBack(DTNormalScore::create().get());
    return chain;
}

// An empty chain passes every value through unchanged, the undefined one included.
TEST(DATransformedProperty, ForwardThroughAnEmptyChainReadsTheSource) {
    shared::Ptr<FloatProperty> source = sourceValues();
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kTransformedCells, Vertex3(10.0, 10.0, 1.0));
    const DataTransformations chain;
    shared::Ptr<DATransformedProperty> p = DATransformedProperty::create();
    // Before a successful initialize: no cells, every read undefined.
    EXPECT_EQ(p->getSize(), 0);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 0)), FLT_MAX);
    ASSERT_TRUE(p->initialize(source.get(), &chain, grid.get(), IntVector(), nullptr, false));
    EXPECT_EQ(p->getSize(), 24);
    for (int n = 0; n < 24; ++n) EXPECT_EQ(p->getVirtualAt(n), source->getVirtualAt(n)) << n;
    EXPECT_EQ(p->getVirtualAt(5), FLT_MAX);
}

TEST(DATransformedProperty, InitializeNeedsSourceChainAndGrid) {
    shared::Ptr<FloatProperty> source = sourceValues();
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kTransformedCells, Vertex3(10.0, 10.0, 1.0));
    const DataTransformations chain;
    shared::Ptr<DATransformedProperty> p = DATransformedProperty::create();
    ASSERT_TRUE(p->initialize(source.get(), &chain, grid.get(), IntVector(), nullptr, false));
    EXPECT_FALSE(p->initialize(nullptr, &chain, grid.get(), IntVector(), nullptr, false));
    // A failed initialize leaves no cells and no reads.
    EXPECT_EQ(p->getSize(), 0);
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 0)), FLT_MAX);
    // A missing chain or a missing grid fails in the same way as a missing source.
    EXPECT_FALSE(p->initialize(source.get(), nullptr, grid.get(), IntVector(), nullptr, false));
    EXPECT_FALSE(p->initialize(source.get(), &chain, nullptr, IntVector(), nullptr, false));
}

TEST(DATransformedProperty, FitsAnUnfittedNormalScoreFromTheListedCells) {
    shared::Ptr<FloatProperty> source = sourceValues();
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kTransformedCells, Vertex3(10.0, 10.0, 1.0));
    DataTransformations chain = logAndScore();
    shared::Ptr<DATransformedProperty> p = DATransformedProperty::create();
    // With no listed cells, the unfitted normal score has nothing to fit from. initialize fails
    // and the chain stays not ok.
    EXPECT_FALSE(p->initialize(source.get(), &chain, grid.get(), IntVector(), nullptr, false));
    EXPECT_FALSE(chain.isOk());

    // Cells 0..11 listed, cell 5 undefined: the step sees ln(1..12) without ln(6).
    Index3Vector cells = allCells();
    cells.resize(12);
    ASSERT_TRUE(p->initialize(source.get(), &chain, grid.get(), IntVector(), &cells, false));
    EXPECT_TRUE(chain.isOk());

    // A reference score is fitted from the same eleven logarithms, taken in float and then
    // widened. The view must match it exactly.
    shared::Ptr<DTNormalScore> expected = DTNormalScore::create();
    DoubleVector logs;
    for (int v = 1; v <= 12; ++v)
        if (v != 6) logs.push_back(double(std::log(float(v))));
    expected->initialize(logs);
    for (int n = 0; n < 24; ++n) {
        const float v = source->getVirtualAt(n);
        // Every defined cell is transformed, listed or not, because only the fit is limited to the
        // listed cells. Undefined cells stay UNDEF_FLOAT.
        const float want = ::isDef(v) ? expected->transform(std::log(v), Vertex3::undef(), Index3()) : UNDEF_FLOAT;
        EXPECT_EQ(p->getVirtualAt(n), want) << n;
    }
}

// Cells without a value leave the normal score without data: the view serves its placeholder distribution, and the
// step's edit function stays empty, so that a later modelling run does not take it for one the user gave.
TEST(DATransformedProperty, ListedCellsWithoutValuesLeaveTheEditFunctionEmpty) {
    shared::Ptr<FloatProperty> source = sourceValues();
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kTransformedCells, Vertex3(10.0, 10.0, 1.0));
    DataTransformations chain = logAndScore();
    const Index3Vector undefinedCell{Index3(1, 1, 0)};  // linear index 5
    shared::Ptr<DATransformedProperty> p = DATransformedProperty::create();
    // The only listed cell is linear index 5, which has no value. Initialize still succeeds.
    ASSERT_TRUE(p->initialize(source.get(), &chain, grid.get(), IntVector(), &undefinedCell, true));
    const DTNormalScore* score = DTNormalScore::narrow(chain.getAt(1));
    ASSERT_NE(score, nullptr);
    EXPECT_FALSE(score->hasEditPoints());
}

TEST(DATransformedProperty, BackwardUndoesForward) {
    shared::Ptr<FloatProperty> source = sourceValues();
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kTransformedCells, Vertex3(10.0, 10.0, 1.0));
    DataTransformations chain = logAndScore();
    const Index3Vector cells = allCells();
    shared::Ptr<DATransformedProperty> forward = DATransformedProperty::create();
    ASSERT_TRUE(forward->initialize(source.get(), &chain, grid.get(), IntVector(), &cells, false));
    // The forward view is copied into a plain float property, which then serves as the source for
    // the backward view.
    shared::Ptr<FloatProperty> scores = FloatProperty::createByVirtual(forward.get());
    ASSERT_TRUE(scores);
    ASSERT_EQ(scores->getSize(), 24);

    shared::Ptr<DATransformedProperty> backward = DATransformedProperty::create();
    // With this call the view reports isBackward, and it runs the same fitted chain back toward
    // the source values.
    ASSERT_TRUE(backward->initialize(scores.get(), &chain, grid.get(), IntVector(), nullptr, true));
    EXPECT_TRUE(backward->isBackward());
    for (int n = 0; n < 24; ++n) {
        const float v = source->getVirtualAt(n);
        if (!::isDef(v)) {
            EXPECT_EQ(backward->getVirtualAt(n), FLT_MAX);
            continue;
        }
        // The tolerance scales with the value: for v = 24 it is 2.4e-3.
        EXPECT_NEAR(backward->getVirtualAt(n), v, kRoundTripTolerance * v) << n;
    }
}

// ---- azimuth correction ----

shared::Ptr<PillarGrid2> transformedBoxGrid(double rotation) {
    fixtures::GridSpec spec;
    // 3 x 2 x 2 gives the 12 cells the correction tests expect from getSize.
    spec.cells = Index3(3, 2, 2);
    spec.cellSize = Vertex3(100.0, 50.0, 10.0);
    spec.origin = Vertex3(1e6, 2e6, -1000.0);  // map coordinates far from the origin
    spec.rotation = rotation;
    return fixtures::makeGrid(spec);
}

using Method = SimboxLVACorrection::AngleMethod;
using Type = SimboxLVACorrection::AngleType;

// Reads every cell in linear order, so two corrections can be compared as whole vectors.
std::vector<float> readAll(const SimboxLVACorrection& p) {
    std::vector<float> values;
    for (int n = 0; n < p.getSize(); ++n) values.push_back(p.getVirtualAt(n));
    return values;
}

struct CorrectionCase {
    const char* name;
    Method method;
    Type type;
    float rotated30;  // expected reading on the grid rotated by 30 degrees
};

using fixtures::PrintTo;

class SimboxLVACorrectionCases : public testing::TestWithParam<CorrectionCase> {};

// On the unrotated grid every method and type reads 0. On the 30-degree grid each cell reads the
// case's signed angle.
TEST_P(SimboxLVACorrectionCases, ReadsTheCellRotation) {
    const CorrectionCase& c = GetParam();
    for (double rotation : {0.0, 30.0}) {
        shared::Ptr<PillarGrid2> grid = transformedBoxGrid(rotation);
        shared::Ptr<SimboxLVACorrection> p =
            SimboxLVACorrection::create(grid.get(), false, c.type, c.method, Vertex2(1.0, 0.0));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getSize(), 12);
        const float expected = rotation == 0.0 ? 0.0f : c.rotated30;
        for (float v : readAll(*p)) EXPECT_NEAR(v, expected, kAngleTolerance) << rotation;
    }
}

// Plane-angle methods, weighted or not, give -30 for type 0 and +30 for type 1. Corner rotation
// gives the opposite signs.
INSTANTIATE_TEST_SUITE_P(
    SignRules, SimboxLVACorrectionCases,
    testing::Values(
        CorrectionCase{"PlaneType0", SimboxLVACorrection::PLANE_ANGLE, SimboxLVACorrection::ANGLE_TYPE_0, -30.0f},
        CorrectionCase{"PlaneType1", SimboxLVACorrection::PLANE_ANGLE, SimboxLVACorrection::ANGLE_TYPE_1, 30.0f},
        CorrectionCase{"WeightedType0", SimboxLVACorrection::PLANE_ANGLE_WEIGHTED, SimboxLVACorrection::ANGLE_TYPE_0,
                       -30.0f},
        CorrectionCase{"WeightedType1", SimboxLVACorrection::PLANE_ANGLE_WEIGHTED, SimboxLVACorrection::ANGLE_TYPE_1,
                       30.0f},
        CorrectionCase{"CornersType0", SimboxLVACorrection::CORNER_ROTATION, SimboxLVACorrection::ANGLE_TYPE_0, 30.0f},
        CorrectionCase{"CornersType1", SimboxLVACorrection::CORNER_ROTATION, SimboxLVACorrection::ANGLE_TYPE_1,
                       -30.0f}),
    [](const testing::TestParamInfo<CorrectionCase>& info) { return std::string(info.param.name); });

TEST(SimboxLVACorrection, ReferenceCellChoices) {
    shared::Ptr<PillarGrid2> grid = transformedBoxGrid(30.0);
    // The regular grid of a rotated grid is rotated with it: against its own nodes the cells do not turn.
    shared::Ptr<SimboxLVACorrection> onNodes = SimboxLVACorrection::create(
        grid.get(), true, SimboxLVACorrection::ANGLE_TYPE_0, SimboxLVACorrection::CORNER_ROTATION, Vertex2());
    // Cells turn with the grid's own regular nodes, so the correction is 0.
    for (float v : readAll(*onNodes)) EXPECT_NEAR(v, 0.0f, kAngleTolerance);
    // Without a regular grid the reference is the unit square.
    grid->saveMemory();
    // saveMemory drops the regular grid, so the next correction must fall back to the unit square.
    ASSERT_EQ(grid->getRegularGrid(), nullptr);
    shared::Ptr<SimboxLVACorrection> unitSquare = SimboxLVACorrection::create(
        grid.get(), true, SimboxLVACorrection::ANGLE_TYPE_0, SimboxLVACorrection::CORNER_ROTATION, Vertex2());
    // Against the unrotated unit square, each cell reads the full 30-degree rotation.
    for (float v : readAll(*unitSquare)) EXPECT_NEAR(v, 30.0f, kAngleTolerance);
}

TEST(SimboxLVACorrection, UndefinedDirectionMeansCornerRotation) {
    shared::Ptr<PillarGrid2> grid = transformedBoxGrid(30.0);
    // An undefined direction switches the method from plane angle to corner rotation, so both
    // corrections read the same values.
    shared::Ptr<SimboxLVACorrection> undefinedDirection =
        SimboxLVACorrection::create(grid.get(), false, SimboxLVACorrection::ANGLE_TYPE_1,
                                    SimboxLVACorrection::PLANE_ANGLE, Vertex2(UNDEF_DOUBLE, UNDEF_DOUBLE));
    shared::Ptr<SimboxLVACorrection> corners = SimboxLVACorrection::create(
        grid.get(), false, SimboxLVACorrection::ANGLE_TYPE_1, SimboxLVACorrection::CORNER_ROTATION, Vertex2(1.0, 0.0));
    EXPECT_EQ(undefinedDirection->getAngleMethod(), SimboxLVACorrection::CORNER_ROTATION);
    EXPECT_EQ(readAll(*undefinedDirection), readAll(*corners));
    // A direction is normalised: its length does not matter, a zero one gives no angle.
    shared::Ptr<SimboxLVACorrection> longDirection = SimboxLVACorrection::create(
        grid.get(), false, SimboxLVACorrection::ANGLE_TYPE_1, SimboxLVACorrection::PLANE_ANGLE, Vertex2(0.0, 7.0));
    // (0, 7) counts as the unit direction (0, 1). With type 1 on the 30-degree grid, cell 0 reads
    // -60.
    EXPECT_NEAR(longDirection->getVirtualAt(0), -60.0f, kAngleTolerance);
    shared::Ptr<SimboxLVACorrection> zero = SimboxLVACorrection::create(
        grid.get(), false, SimboxLVACorrection::ANGLE_TYPE_0, SimboxLVACorrection::PLANE_ANGLE, Vertex2(0.0, 0.0));
    EXPECT_EQ(zero->getVirtualAt(0), FLT_MAX);  // not the negated undefined marker
}

TEST(SimboxLVACorrection, CellsWithoutGeometryReadNoCorrection) {
    // Without a grid there is nothing to measure, so create returns an empty handle.
    EXPECT_FALSE(SimboxLVACorrection::create(nullptr, false, SimboxLVACorrection::ANGLE_TYPE_0,
                                             SimboxLVACorrection::PLANE_ANGLE, Vertex2(1.0, 0.0)));
    shared::Ptr<PillarGrid2> grid = transformedBoxGrid(30.0);
    shared::Ptr<SimboxLVACorrection> p = SimboxLVACorrection::create(
        grid.get(), false, SimboxLVACorrection::ANGLE_TYPE_0, SimboxLVACorrection::CORNER_ROTATION, Vertex2(1.0, 0.0));
    // Cells outside the grid read 0, no correction, rather than an undefined value.
    EXPECT_EQ(p->getAtCell(Index3(3, 0, 0)), 0.0f);
    EXPECT_EQ(p->getAtCell(Index3()), 0.0f);
    // A cell whose pillar is undefined has no corners either.
    ASSERT_TRUE(grid->setPillar(Index2(0, 0), Vertex3(), Vertex3()));
    EXPECT_EQ(p->getAtCell(Index3(0, 0, 0)), 0.0f);
    EXPECT_NEAR(p->getAtCell(Index3(2, 1, 1)), 30.0f, kAngleTolerance);
    // The grid is held by the property.
    const int refs = grid->getRefCount();
    const SimboxLVACorrection copy(*p);
    EXPECT_EQ(grid->getRefCount(), refs + 1);
}

}  // namespace
