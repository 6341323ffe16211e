// The engines' views of grid properties, wells, points and arrays: which cells an engine sees, how the
// stored grids order their layers, what an engine's -999 becomes, and how category probabilities turn into
// codes.
#include "celloria/geostat/PropertyData.h"
#include "celloria/modelling/DsStatistics.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/NumericDistribution2.h"
#include "host/shapes/Points2.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The grid is 4 cells in i, 3 in j and 6 layers, 72 cells in all; indexOf and getNoData both
// depend on these sizes.
const Index3 kAdapterCells(4, 3, 6);
// This cell lies in layer 3, inside the filter's layers and inside the mask, so only its missing
// volume can make the adapters skip it.
const Index3 kAdapterNoVolume(2, 1, 3);
// The column is left out in every layer, so it is unused even inside the filter's layers.
const Index2 kAdapterOutsideColumn(3, 2);  // the mask leaves this column out
// The zone bounds are inclusive: layers 2, 3 and 4 pass the filter.
constexpr int kAdapterTop = 2, kAdapterBase = 4;

// A 4x3x6 grid, one cell without volume, a filter on layers 2..4 whose mask leaves out one column.
struct AdapterGrid {
    // The fixture builds the grid and leaves the listed cell without volume; the mask does not
    // know about that cell.
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeGridWithInactiveCells(kAdapterCells, Vertex3(10.0, 20.0, 2.0), {kAdapterNoVolume});
    // The mask has the grid's own size and decides, together with the zone, which cells the filter
    // admits.
    shared::Ptr<DefGrid3> mask = DefGrid3::create(kAdapterCells);
    PropertyFilter filter;
    shared::Ptr<FloatProperty> input = FloatProperty::createByCellSize(kAdapterCells);

    // One pass fills both the mask and the input property, so every cell gets a mask flag and a
    // distinct value.
    AdapterGrid() {
        for (int k = 0; k < kAdapterCells.k; ++k)
            for (int j = 0; j < kAdapterCells.j; ++j)
                for (int i = 0; i < kAdapterCells.i; ++i) {
                    const Index3 cell(i, j, k);
                    // Layers 2 to 4 are set everywhere except column (3, 2): that is 4·3·3 − 3 =
                    // 33 mask cells, including the cell without volume.
                    mask->setCellDefAt(cell, k >= kAdapterTop && k <= kAdapterBase &&
                                                 !(i == kAdapterOutsideColumn.i && j == kAdapterOutsideColumn.j));
                    // Each cell holds its own value, so a read that lands on the wrong cell fails
                    // the comparison.
                    input->setFloatAt(cell, valueOf(cell));
                }
        filter.setFilterGrid(mask.get());
        filter.setInsideZone(kAdapterTop, kAdapterBase);
    }
    // The digits spell the cell with an added half: (1, 2, 3) gives 300 + 20 + 1 + 0.5 = 321.5.
    // All indices stay below 10, so no two cells share a value.
    static float valueOf(const Index3& c) { return float(100 * c.k + 10 * c.j + c.i) + 0.5f; }
    // The linear index runs fastest in i, then j, then k: (1, 2, 3) gives (3·3 + 2)·4 + 1 = 45.
    // The by-index accessors of these adapters take this same order.
    static int indexOf(const Index3& c) { return (kAdapterCells.j * c.k + c.j) * kAdapterCells.i + c.i; }
};

// Each case is a cell and whether every adapter should treat it as used; the name becomes the
// test's suffix.
struct AdapterCellCase {
    const char* name;
    Index3 cell;
    bool used;
};

class AdapterCellTest : public ::testing::TestWithParam<AdapterCellCase> {};

// The three adapters must agree on each cell, whether it is addressed by (i, j, k) or by linear
// index.
TEST_P(AdapterCellTest, InputKeyoutAndOutputSeeOnlyUsedCells) {
    const AdapterCellCase& c = GetParam();
    AdapterGrid g;
    InputPropertyData in(g.grid.get(), &g.filter, g.input.get());
    // An unused cell reads as UNDEF_FLOAT and never as the value stored in the property.
    const float expected = c.used ? AdapterGrid::valueOf(c.cell) : UNDEF_FLOAT;
    EXPECT_EQ(in.getFloatValueAt(c.cell.i, c.cell.j, c.cell.k, 0), expected);
    EXPECT_EQ(in.getFloatValue(AdapterGrid::indexOf(c.cell), 0), expected);

    KeyoutData keyout(g.grid.get(), &g.filter);
    // Keyout marks a used cell with 1 and every other cell with 0.
    EXPECT_EQ(keyout.getIntValueAt(c.cell.i, c.cell.j, c.cell.k, 0), c.used ? 1 : 0);
    EXPECT_EQ(keyout.getIntValue(AdapterGrid::indexOf(c.cell), 0), c.used ? 1 : 0);

    shared::Ptr<FloatProperty> out = FloatProperty::createByCellSize(kAdapterCells);
    // The preset 1.0 stays in an unused cell, which shows that the adapter dropped the write
    // instead of storing it.
    out->setFloatAt(c.cell, 1.0f);
    OutputPropertyData output(g.grid.get(), &g.filter, out.get(), nullptr);
    output.setFloatValueAt(c.cell.i, c.cell.j, c.cell.k, 0, 5.0f);
    EXPECT_EQ(out->getFloatAt(c.cell), c.used ? 5.0f : 1.0f);
    // The write by index must reach the same cell as the write by (i, j, k) and obey the same
    // filter.
    output.setFloatValue(AdapterGrid::indexOf(c.cell), 0, 6.0f);
    EXPECT_EQ(out->getFloatAt(c.cell), c.used ? 6.0f : 1.0f);
}

// (1, 2, 3) passes every test; (1, 2, 1) lies above zone top 2; (3, 2, 2) is the masked column;
// the last case is the cell without volume.
INSTANTIATE_TEST_SUITE_P(Cells, AdapterCellTest,
                         ::testing::Values(AdapterCellCase{"InsideTheFilter", Index3(1, 2, 3), true},
                                           AdapterCellCase{"LayerAboveTheFilter", Index3(1, 2, 1), false},
                                           AdapterCellCase{"ColumnOutsideTheMask", Index3(3, 2, 2), false},
                                           AdapterCellCase{"WithoutVolume", kAdapterNoVolume, false}),
                         [](const ::testing::TestParamInfo<AdapterCellCase>& info) { return info.param.name; });

TEST(PropertyDataTest, GridAnswersAndKeyoutComment) {
    AdapterGrid g;
    KeyoutData keyout(g.grid.get(), &g.filter);
    EXPECT_EQ(keyout.getComment(), "TARVIK: Keyout array");
    EXPECT_TRUE(keyout.isIntData());
    // The data count covers all 4·3·6 = 72 grid cells, not only the cells the filter admits.
    EXPECT_EQ(keyout.getNoData(), 4 * 3 * 6);
    EXPECT_EQ(keyout.getNoCellsI(), 4);
    EXPECT_EQ(keyout.getNoCellsJ(), 3);
    // The engine's layer range comes from the filter's zone, not from the grid's 6 layers.
    EXPECT_EQ(keyout.getMinK(), kAdapterTop);
    EXPECT_EQ(keyout.getMaxK(), kAdapterBase);
    double x = 0, y = 0, z = 0;
    // The centre is handed back through the three pointers and must equal the grid's own centre
    // exactly.
    keyout.getCellCenter(1, 2, 3, &x, &y, &z);
    const Vertex3 c = g.grid->getCellCenter(Index3(1, 2, 3));
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(z, c.z);
}

TEST(PropertyDataTest, OutputStoresEngineUndefAsUndefinedAndIgnoresAMissingSecondProperty) {
    AdapterGrid g;
    // Cell (0, 0, 2) lies in the bottom zone layer and in the mask, so writes to it are kept.
    const Index3 cell(0, 0, 2);
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(kAdapterCells);
    codes->setIntAt(cell, 3);
    OutputPropertyData output(g.grid.get(), &g.filter, codes.get(), nullptr);
    EXPECT_TRUE(output.isIntData());
    EXPECT_EQ(output.getNoAttr(), 1);
    // -999 is the engine's no-value marker; an int property stores it as UNDEF_INT, not as -999.
    output.setFloatValueAt(cell.i, cell.j, cell.k, 0, -999.0f);
    EXPECT_EQ(codes->getIntAt(cell), UNDEF_INT);
    // Without a second property, attribute 1 is neither written nor readable: the read gives
    // UNDEF_FLOAT.
    output.setFloatValueAt(cell.i, cell.j, cell.k, 1, 4.0f);
    EXPECT_EQ(output.getFloatValueAt(cell.i, cell.j, cell.k, 1), UNDEF_FLOAT);

    shared::Ptr<FloatProperty> estimate = FloatProperty::createByCellSize(kAdapterCells);
    shared::Ptr<FloatProperty> variance = FloatProperty::createByCellSize(kAdapterCells);
    // With two properties, attribute 0 goes to the first and attribute 1 to the second.
    OutputPropertyData both(g.grid.get(), &g.filter, estimate.get(), variance.get());
    EXPECT_EQ(both.getNoAttr(), 2);
    both.setFloatValueAt(cell.i, cell.j, cell.k, 0, 12.5f);
    // The -999 conversion also holds for the second property and for float data.
    both.setFloatValueAt(cell.i, cell.j, cell.k, 1, -999.0f);
    EXPECT_EQ(estimate->getFloatAt(cell), 12.5f);
    EXPECT_EQ(variance->getFloatAt(cell), UNDEF_FLOAT);
    // A read by index gives back the value the adapter has just stored.
    EXPECT_EQ(both.getFloatValue(AdapterGrid::indexOf(cell), 0), 12.5f);
}

TEST(PropertyDataTest, WellsGiveValuesSecondaryAndUnitCoordinates) {
    AdapterGrid g;
    // One well cell at (1, 2, 2) with its own centre and log value 0.25.
    Cell3Info a;
    a.setCell(Index3(1, 2, 2));
    a.setCenter(Vertex3(15.0, 50.0, -1005.0));
    a.setValue(0.25f);
    const Cell3InfoArray cells{a};
    // With a secondary property, the well data carry two attributes: the log value and the
    // property's value in the well's cell.
    WellData wells(&cells, Vertex3(10.0, 20.0, 2.0), 4, g.input.get());
    EXPECT_EQ(wells.getNoData(), 1);
    EXPECT_EQ(wells.getNoAttr(), 2);
    EXPECT_EQ(wells.getFloatValue(0, 0), 0.25f);
    // The secondary value is read from the input property at the well's cell: 221.5.
    EXPECT_EQ(wells.getFloatValue(0, 1), AdapterGrid::valueOf(Index3(1, 2, 2)));
    // An attribute or data index beyond the store gives 0, not an undefined value.
    EXPECT_EQ(wells.getFloatValue(0, 2), 0.0f);
    EXPECT_EQ(wells.getFloatValue(1, 0), 0.0f);
    EXPECT_EQ(wells.getI(0), 1);
    EXPECT_EQ(wells.getK(0), 2);
    EXPECT_EQ(wells.getX(0), 15.0);
    EXPECT_EQ(wells.getUnitX(0), 10.0);
    EXPECT_EQ(wells.getUnitY(0), 40.0);
    EXPECT_EQ(wells.getUnitZ(0), 4.0);
    // Without a property, only the log value is left as an attribute.
    EXPECT_EQ(WellData(&cells, Vertex3(1, 1, 1), 4).getNoAttr(), 1);

    // This adapter puts the property first and the log value second, the reverse of WellData.
    WellPropertyData withProperty(&cells, g.input.get(), 4);
    EXPECT_EQ(withProperty.getNoAttr(), 2);
    EXPECT_EQ(withProperty.getFloatValue(0, 0), AdapterGrid::valueOf(Index3(1, 2, 2)));
    EXPECT_EQ(withProperty.getFloatValue(0, 1), 0.25f);
    EXPECT_EQ(withProperty.getFloatValue(0, 2), 0.0f);
}

TEST(PropertyDataTest, PointsTakeLogarithmsAndExchangeAndArraysGiveFloats) {
    shared::Ptr<Points2> points = Points2::create();
    points->add(Vertex2(2.0, 0.0));
    points->add(Vertex2(-1.0, std::exp(1.0)));
    // With neither switch, attribute 0 is x; attribute 2 lies beyond the two values and reads 0.
    PointsData plain(points, false, false);
    EXPECT_EQ(plain.getNoData(), 2);
    EXPECT_EQ(plain.getFloatValue(0, 0), 2.0f);
    EXPECT_EQ(plain.getFloatValue(0, 2), 0.0f);
    PointsData logged(points, true, true);  // (y, ln x)... the second value after the exchange is x
    // After the exchange, attribute 0 of the first point is its y, which is 0.
    EXPECT_EQ(logged.getFloatValue(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(logged.getFloatValue(0, 1), std::log(2.0f));
    // The second point has x = -1; a value that is not positive is logged as ln 0.0001, never as
    // NaN.
    EXPECT_FLOAT_EQ(logged.getFloatValue(1, 1), float(std::log(0.0001)));

    shared::Ptr<Function2> curve = Function2::create();
    curve->add(Vertex2(0.0, 0.0));
    curve->add(Vertex2(1.0, 1.0));
    // The first sample of the curve has x = 0, which takes the same ln 0.0001 floor; the assertion
    // keeps the read at index 0 in range.
    PointsData fromCurve(*curve, true);
    ASSERT_GT(fromCurve.getNoData(), 0);
    EXPECT_FLOAT_EQ(fromCurve.getFloatValue(0, 0), float(std::log(0.0001)));

    // Doubles are handed out as floats by index, with a single attribute.
    ArrayData array(DoubleVector{1.25, -3.5});
    EXPECT_EQ(array.getNoData(), 2);
    EXPECT_EQ(array.getFloatValue(1, 0), -3.5f);
    EXPECT_FALSE(array.isIntData());
}

// ---- stored grids ----

TEST(PropertyDataTest, WorkingDataStoreTheLargestLayerFirst) {
    // The grid has 13 layers, but only the three zone layers are stored below.
    const Index3 cells(3, 2, 13);
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(10.0, 10.0, 1.0));
    PropertyFilter filter;
    filter.setInsideZone(10, 12);
    shared::Ptr<WorkingPropertyData> working = WorkingPropertyData::create();
    working->set(grid.get(), &filter);
    // Two attributes of 3·2·3 = 18 values each: only zone layers 10 to 12 are held.
    ASSERT_TRUE(working->allocate(2));
    EXPECT_EQ(working->getNoAttr(), 2);
    EXPECT_EQ(working->getValuesPerAttribute(), 3 * 2 * 3);
    // Layer 12, the largest, is stored first: (0, 0, 12) lands at index 0.
    working->setFloatValueAt(0, 0, 12, 0, 1.5f);
    working->setFloatValueAt(0, 0, 10, 1, 2.5f);
    EXPECT_EQ(working->getFloatValue(0, 0), 1.5f);
    // Layer 10 comes last, starting at 2·(3·2) = 12, so here the index is the store's own order
    // and not the grid's linear index.
    EXPECT_EQ(working->getFloatValue(2 * 3 * 2, 1), 2.5f);
    EXPECT_EQ(working->getFloatValueAt(0, 0, 10, 1), 2.5f);
    // Attribute 2 of 2 and indices outside the store: undefined and not written.
    working->setFloatValueAt(0, 0, 12, 2, 9.0f);
    // Index -1, index 18 (one past the last of 0 to 17) and layer 13 (beyond the grid) all fall
    // outside the store.
    working->setFloatValue(-1, 0, 9.0f);
    working->setFloatValue(18, 0, 9.0f);
    working->setFloatValueAt(0, 0, 13, 0, 9.0f);
    EXPECT_EQ(working->getFloatValueAt(0, 0, 12, 2), UNDEF_FLOAT);
    EXPECT_EQ(working->getFloatValue(18, 0), UNDEF_FLOAT);
    EXPECT_EQ(working->getFloatValue(-1, 0), UNDEF_FLOAT);
    // Index 0 still holds 1.5, so none of the rejected writes landed on a stored value.
    EXPECT_EQ(working->getFloatValue(0, 0), 1.5f);

    // cast gives the pointer back only for a WorkingPropertyData; any other data type gives
    // nullptr.
    EXPECT_EQ(WorkingPropertyData::cast(working.get()), working.get());
    shared::Ptr<InputNSPropertyData> other = InputNSPropertyData::create();
    EXPECT_EQ(WorkingPropertyData::cast(other.get()), nullptr);
}

TEST(PropertyDataTest, NormalScoredInputHoldsValuesTransformsAndScores) {
    AdapterGrid g;
    shared::Ptr<InputNSPropertyData> plain = InputNSPropertyData::create();
    plain->set(g.grid.get(), &g.filter, g.input.get());
    // Mode 0 stores the plain values and needs no distribution.
    ASSERT_TRUE(plain->initialize(0, nullptr));
    // The store holds whole zone layers, 4·3·3 = 36 values, masked cells included.
    EXPECT_EQ(plain->getNoStored(), 4 * 3 * 3);
    // Storage runs from layer 4 down to 2: the first stored value is (0, 0, 4).
    EXPECT_EQ(plain->getFloatValue(AdapterGrid::indexOf(Index3(0, 0, 4)), 0), AdapterGrid::valueOf(Index3(0, 0, 4)));
    // The cell without volume is in the zone and in the mask, yet it reads as undefined.
    EXPECT_EQ(plain->getFloatValueAt(kAdapterNoVolume.i, kAdapterNoVolume.j, kAdapterNoVolume.k, 0), UNDEF_FLOAT);

    shared::Ptr<NumericDistribution2> d = NumericDistribution2::create();
    // A normal distribution with mean 300 and deviation 100, with no truncation.
    ASSERT_TRUE(d->initTruncGaussian(300.0, 100.0, -DBL_MAX, DBL_MAX));
    shared::Ptr<InputNSPropertyData> transformed = InputNSPropertyData::create();
    transformed->set(g.grid.get(), &g.filter, g.input.get());
    // Mode 1 stores each value after the distribution's transform.
    ASSERT_TRUE(transformed->initialize(1, d.get()));
    const Index3 cell(1, 1, 3);
    // Cell (1, 1, 3) holds 311.5 before the transform.
    EXPECT_FLOAT_EQ(transformed->getFloatValueAt(1, 1, 3, 0), float(d->transform(AdapterGrid::valueOf(cell))));
    EXPECT_EQ(transformed->getFloatValueAt(3, 2, 3, 0), UNDEF_FLOAT);  // outside the mask

    shared::Ptr<InputNSPropertyData> scores = InputNSPropertyData::create();
    scores->set(g.grid.get(), &g.filter, g.input.get());
    // Mode 2 stores normal scores of the stored values.
    ASSERT_TRUE(scores->initialize(2, nullptr));
    DynamicHugeVector<float> values, expected;
    int n = 0;
    // The loop collects the plain values in storage order, from layer 4 down to 2, so expected[n]
    // lines up with the n-th stored value.
    ASSERT_TRUE(values.resize(plain->getNoStored()));
    for (int k = kAdapterBase; k >= kAdapterTop; --k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) values[n++] = plain->getFloatValueAt(i, j, k, 0);
    // The reference scores come from the same library routine, applied to the same 36 values
    // including the undefined ones.
    ASSERT_TRUE(VirtualProperty::normalScore(values, expected));
    n = 0;
    for (int k = kAdapterBase; k >= kAdapterTop; --k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i, ++n)
                EXPECT_EQ(scores->getFloatValueAt(i, j, k, 0), expected[n]) << i << " " << j << " " << k;
}

TEST(PropertyDataTest, StoredGridsRefuseMissingOrDiscreteInputAndAFilterWithoutZoneRange) {
    AdapterGrid g;
    shared::Ptr<InputNSPropertyData> none = InputNSPropertyData::create();
    // No input property: initialize refuses.
    none->set(g.grid.get(), &g.filter, nullptr);
    EXPECT_FALSE(none->initialize(0, nullptr));
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(kAdapterCells);
    shared::Ptr<InputNSPropertyData> discrete = InputNSPropertyData::create();
    discrete->set(g.grid.get(), &g.filter, codes.get());
    // An int property is refused as well, and nothing is stored.
    EXPECT_FALSE(discrete->initialize(0, nullptr));
    EXPECT_EQ(discrete->getNoStored(), 0);

    // A filter with a mask but no zone has no layer range, and stored grids need one to size their
    // store.
    PropertyFilter noZone(g.mask.get());
    ASSERT_EQ(noZone.getMinK(), UNDEF_INT);
    shared::Ptr<InputNSPropertyData> ns = InputNSPropertyData::create();
    ns->set(g.grid.get(), &noZone, g.input.get());
    EXPECT_FALSE(ns->initialize(0, nullptr));
    EXPECT_EQ(ns->getNoStored(), 0);
    shared::Ptr<WorkingPropertyData> working = WorkingPropertyData::create();
    working->set(g.grid.get(), &noZone);
    // The working store refuses to allocate and keeps zero values per attribute.
    EXPECT_FALSE(working->allocate(1));
    EXPECT_EQ(working->getValuesPerAttribute(), 0);
}

TEST(PropertyDataTest, NormalScoredReadByIndexReadsThatGridCell) {
    AdapterGrid g;
    shared::Ptr<InputNSPropertyData> plain = InputNSPropertyData::create();
    plain->set(g.grid.get(), &g.filter, g.input.get());
    ASSERT_TRUE(plain->initialize(0, nullptr));
    // Three cells pass the filter, (0, 0, 2), (1, 2, 3) and (3, 1, 4), and (0, 0, 0) lies below
    // the zone; none is the cell without volume, so the mask alone tells which are used.
    for (const Index3& cell : {Index3(0, 0, 2), Index3(1, 2, 3), Index3(3, 1, 4), Index3(0, 0, 0)}) {
        // A grid index given to the normal-scored store reads that grid cell, unlike the working
        // store's own order.
        const bool used = g.mask->isCellDefAt(cell);
        EXPECT_EQ(plain->getFloatValue(AdapterGrid::indexOf(cell), 0), used ? AdapterGrid::valueOf(cell) : UNDEF_FLOAT)
            << cell.i << " " << cell.j << " " << cell.k;
    }
}

// ---- categories ----

struct IndicatorCase {
    const char* name;
    // Probabilities of the three categories, in the order of the codes 1, 4 and 7.
    std::vector<float> values;
    std::vector<float> weights;
    int expected;
};

class IndicatorAdapterTest : public ::testing::TestWithParam<IndicatorCase> {};

// The code is written only once the last category's probability has arrived.
TEST_P(IndicatorAdapterTest, CodeArrivesWithTheLastCategory) {
    const IndicatorCase& c = GetParam();
    AdapterGrid g;
    const Index3 cell(1, 0, 3);
    shared::Ptr<IntProperty> out = IntProperty::createByCellSize(kAdapterCells);
    // 99 marks a cell that no write has reached.
    out->setIntAt(cell, 99);
    IndicatorPropertyData indicators(g.grid.get(), &g.filter, out.get());
    indicators.setCategories(IntVector{1, 4, 7}, FloatVector(c.weights.begin(), c.weights.end()));
    for (int a = 0; a < 3; ++a) {
        // After the first or second category, the cell must still hold 99.
        EXPECT_EQ(out->getIntAt(cell), 99) << "written before the last category";
        indicators.setFloatValueAt(cell.i, cell.j, cell.k, a, c.values[size_t(a)]);
    }
    EXPECT_EQ(out->getIntAt(cell), c.expected);
    EXPECT_EQ(indicators.getIntValueAt(cell.i, cell.j, cell.k, 0), c.expected);
    // By index the same; an attribute beyond the buffer is ignored.
    out->setIntAt(cell, 99);
    // Attribute 5 lies beyond the three categories and is dropped without changing the cell.
    indicators.setFloatValue(AdapterGrid::indexOf(cell), 5, 1.0f);
    // The same three probabilities written by index must give the same code.
    for (int a = 0; a < 3; ++a) indicators.setFloatValue(AdapterGrid::indexOf(cell), a, c.values[size_t(a)]);
    EXPECT_EQ(out->getIntAt(cell), c.expected);
}

// Equal weights pick the largest probability, 0.7, which is code 4. Sums of 0.3 and 1.9 give
// UNDEF_INT. Weights (1, 0.2, 1) let the first category beat the larger 0.5 of the second.
INSTANTIATE_TEST_SUITE_P(Categories, IndicatorAdapterTest,
                         ::testing::Values(IndicatorCase{"EqualWeightsLargest", {0.1f, 0.7f, 0.2f}, {1, 1, 1}, 4},
                                           IndicatorCase{"SumTooSmall", {0.1f, 0.1f, 0.1f}, {1, 1, 1}, UNDEF_INT},
                                           IndicatorCase{"SumTooLarge", {0.9f, 0.9f, 0.1f}, {1, 1, 1}, UNDEF_INT},
                                           IndicatorCase{"WeightsChooseTheFirst", {0.3f, 0.5f, 0.2f}, {1, 0.2f, 1}, 1}),
                         [](const ::testing::TestParamInfo<IndicatorCase>& info) { return info.param.name; });

TEST(PropertyDataTest, PdfFromCurvesOrTrendsScaledWithAFloor) {
    AdapterGrid g;
    DsStatistics stats;
    // Two use codes: two categories, so two attributes.
    stats.getUseCodes().resize(2);
    const Index3 cell(1, 1, 3);

    // One curve per category of the conditioning value; the second curve gives 0 there.
    shared::Ptr<FloatProperty> conditioning = FloatProperty::createByCellSize(kAdapterCells);
    conditioning->setFloatAt(cell, 0.5f);
    shared::Ptr<Function2> rising = Function2::create();
    rising->add(Vertex2(0.0, 0.0));
    // The rising curve gives 2x, which is 1.0 at the conditioning value 0.5.
    rising->add(Vertex2(1.0, 2.0));
    shared::Ptr<Function2> zero = Function2::create();
    zero->add(Vertex2(0.0, 0.0));
    zero->add(Vertex2(1.0, 0.0));
    PdfPropertyData curves(g.grid.get(), &g.filter);
    curves.setFunctions({rising, zero}, conditioning.get(), stats);
    EXPECT_EQ(curves.getNoAttr(), 2);
    // The entries are scaled to sum to one: 1.0 against the floor 1e-10 stays 1.0 within float
    // precision.
    EXPECT_FLOAT_EQ(curves.getFloatValueAt(cell.i, cell.j, cell.k, 0), 1.0f);
    // The zero curve's 0 is raised to the 1e-10 floor.
    EXPECT_EQ(curves.getFloatValueAt(cell.i, cell.j, cell.k, 1), 1e-10f);
    // Attribute 2 lies beyond the two categories and reads 0.
    EXPECT_EQ(curves.getFloatValueAt(cell.i, cell.j, cell.k, 2), 0.0f);
    // An undefined conditioning value: every entry at the floor.
    EXPECT_EQ(curves.getFloatValue(AdapterGrid::indexOf(Index3(0, 0, 3)), 0), 1e-10f);
    EXPECT_EQ(curves.getFloatValue(AdapterGrid::indexOf(Index3(0, 0, 3)), 1), 1e-10f);

    // Trends: a ProbabilityTrend per category; another property counts 0.
    shared::Ptr<ProbabilityTrend> trend = ProbabilityTrend::create(kAdapterCells);
    // The constant trend is 0.25 everywhere; scaled against the second entry's floor it becomes
    // 1.0.
    ASSERT_TRUE(trend->initConstant(0.25f));
    PdfPropertyData trends(g.grid.get(), &g.filter);
    // The second entry is a plain FloatProperty rather than a ProbabilityTrend, so it adds 0 and
    // its category sits at the floor.
    trends.setTrends({trend, g.input}, stats);
    EXPECT_FLOAT_EQ(trends.getFloatValueAt(cell.i, cell.j, cell.k, 0), 1.0f);
    EXPECT_EQ(trends.getFloatValueAt(cell.i, cell.j, cell.k, 1), 1e-10f);
}

struct AzimuthCase {
    double value;
    float expected;
};

class AzimuthAdapterTest : public ::testing::TestWithParam<AzimuthCase> {};

TEST_P(AzimuthAdapterTest, FoldsIntoMinus90To90) {
    AdapterGrid g;
    const Index3 cell(0, 1, 2);
    // The input value at cell (0, 1, 2) is replaced by the case's azimuth.
    g.input->setFloatAt(cell, float(GetParam().value));
    InputLVAPropertyData azimuth(g.grid.get(), &g.filter, g.input.get());
    EXPECT_FLOAT_EQ(azimuth.getFloatValueAt(cell.i, cell.j, cell.k, 0), GetParam().expected);
    EXPECT_FLOAT_EQ(azimuth.getFloatValue(AdapterGrid::indexOf(cell), 0), GetParam().expected);
}

// The fold steps by 180 into (-90, 90]: 120 becomes -60; -90, -270 and 270 all become 90; 90 and
// 45 stay.
INSTANTIATE_TEST_SUITE_P(Azimuths, AzimuthAdapterTest,
                         ::testing::Values(AzimuthCase{120.0, -60.0f}, AzimuthCase{-90.0, 90.0f},
                                           AzimuthCase{-270.0, 90.0f}, AzimuthCase{90.0, 90.0f},
                                           AzimuthCase{270.0, 90.0f}, AzimuthCase{45.0, 45.0f}),
                         [](const ::testing::TestParamInfo<AzimuthCase>& info) {
                             // The case name is built from the input angle.
                             return fixtures::caseName("Azimuth " + fixtures::numberText(info.param.value));
                         });

TEST(PropertyDataTest, AzimuthFoldOfAHugeValueEnds) {
    AdapterGrid g;
    const Index3 cell(0, 1, 2);
    InputLVAPropertyData azimuth(g.grid.get(), &g.filter, g.input.get());
    // At these sizes, adding or subtracting 180 in float leaves the value unchanged, so a fold
    // that steps by 180 would never end; the result must still end inside (-90, 90].
    for (float v : {1e20f, -4e9f, 3.0e38f}) {
        g.input->setFloatAt(cell, v);
        const float folded = azimuth.getFloatValueAt(cell.i, cell.j, cell.k, 0);
        EXPECT_GT(folded, -90.0f) << v;
        EXPECT_LE(folded, 90.0f) << v;
    }
    // An undefined azimuth stays undefined rather than being folded.
    g.input->setFloatAt(cell, UNDEF_FLOAT);
    EXPECT_EQ(azimuth.getFloatValueAt(cell.i, cell.j, cell.k, 0), UNDEF_FLOAT);
}

}  // namespace
