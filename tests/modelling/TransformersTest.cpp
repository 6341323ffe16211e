/*
 * Checks the 3D transformers (logarithm, shift and scale, property trend, surface trend, function
 * trend and normal score) by a forward transform of cell records and a back transform of float
 * properties, mostly as round trips. Each test builds records and properties with the shared
 * helpers, initializes a transformer from records or from given parameters, runs transform, then
 * backTransform through a whole-grid or masked filter, often with a variance property scaled
 * alongside the output. For the log, shift-scale and normal transformers a back transform changes
 * nothing until the transformer is marked used, by a transform call or by isUsed(true). Expected
 * numbers are worked by hand on small lattices, and undefined values are traced through both
 * directions.
 */
#include "celloria/modelling/FunctionTransformer3D.h"
#include "celloria/modelling/LogTransform3D.h"
#include "celloria/modelling/NormalTransformer3D.h"
#include "celloria/modelling/PropertyTransformer3D.h"
#include "celloria/modelling/ShiftScaleTransformer3D.h"
#include "celloria/modelling/SurfaceTransformer3D.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/modelling/TransformerTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using transformtest::makeProperty;
using transformtest::makeRecords;
using transformtest::RecordingProperty;
using transformtest::valuesOf;

// Marks an undefined value in records and properties; the expectations compare exactly against it,
// so undefined cells must come back bit for bit.
constexpr float transformerUndefFloat = 3.4028235e38f;
// Float arithmetic of a transform and its inverse loses a few units in the last place.
constexpr double roundTripTolerance = 1e-5;

// Five cells in a row, so record r lands on cell (r, 0, 0) and property index n is cell (n, 0, 0).
const Index3 row5(5, 1, 1);

// ---------------------------------------------------------------------------------------------------------
// Logarithm

TEST(LogTransform3D, ForwardTakesLogAndDropsUndefinedRecords) {
    // Covers every branch of the forward log: zero, a negative value, one, an undefined value and
    // e squared.
    Cell3InfoArray records = makeRecords(row5, {0.0f, -3.0f, 1.0f, transformerUndefFloat, std::exp(2.0f)});
    LogTransform3D log;
    log.transform(records);
    EXPECT_TRUE(log.isUsed());
    // Zero and -3 both come out as ln(0.0001), so non-positive values are raised to 0.0001 before
    // the logarithm rather than failing.
    const float small = std::log(0.0001f);
    // The undefined record is removed, not turned into ln(3.4e38) = 88.7.
    ASSERT_EQ(records.getSize(), 4);
    // Compared with exact equality, since the expected values are computed with the same float
    // logarithm.
    EXPECT_EQ(valuesOf(records), (std::vector<float>{small, small, 0.0f, std::log(std::exp(2.0f))}));
    // After the record at index 3 is dropped, the last record keeps its own cell (4, 0, 0), so
    // removal shifts positions but not cells.
    EXPECT_EQ(records[3].getCell(), Index3(4, 0, 0));
}

// The variance is multiplied by the exponential of the log-space output at the same cell, e.g. 3
// at output 1 becomes 3e, so it must be read before the output is overwritten.
TEST(LogTransform3D, BackScalesVarianceThenExponentiates) {
    shared::Ptr<FloatProperty> output = makeProperty(row5, {0.0f, 1.0f, transformerUndefFloat, 2.0f, -1.0f});
    shared::Ptr<FloatProperty> variance = makeProperty(row5, {2.0f, 3.0f, 4.0f, transformerUndefFloat, 1.0f});
    LogTransform3D unused;
    // A transformer that never transformed leaves the output alone: cell 1 still holds 1, not e.
    unused.backTransform(output.get(), PropertyFilter::null(), variance.get());
    EXPECT_EQ(valuesOf(*output)[1], 1.0f);

    LogTransform3D log;
    Cell3InfoArray none;
    // Transforming an empty array is enough to mark the transformer used without touching any
    // record.
    log.transform(none);
    log.backTransform(output.get(), PropertyFilter::null(), variance.get());
    const std::vector<float> y = valuesOf(*output);
    const std::vector<float> w = valuesOf(*variance);
    EXPECT_FLOAT_EQ(y[0], 1.0f);
    EXPECT_FLOAT_EQ(y[1], std::exp(1.0f));
    EXPECT_EQ(y[2], transformerUndefFloat);
    EXPECT_FLOAT_EQ(y[3], std::exp(2.0f));
    EXPECT_FLOAT_EQ(w[0], 2.0f);
    EXPECT_FLOAT_EQ(w[1], 3.0f * std::exp(1.0f));
    EXPECT_EQ(w[2], 4.0f);  // no output value there
    EXPECT_EQ(w[3], transformerUndefFloat);
    EXPECT_FLOAT_EQ(w[4], std::exp(-1.0f));
}

// The mask covers 3 cells against 5-cell properties; neither property changes, even on cells 0 to
// 2 that the mask would cover.
TEST(LogTransform3D, FilterOfAnotherSizeChangesNeitherProperty) {
    shared::Ptr<FloatProperty> output = makeProperty(row5, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    shared::Ptr<FloatProperty> variance = makeProperty(row5, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(3, 1, 1));
    LogTransform3D log;
    // Sets the flag directly, so the refusal is due to the size mismatch and not to an unused
    // transformer.
    log.isUsed(true);
    log.backTransform(output.get(), PropertyFilter(mask.get()), variance.get());
    EXPECT_EQ(valuesOf(*output), std::vector<float>(5, 1.0f));
    EXPECT_EQ(valuesOf(*variance), std::vector<float>(5, 1.0f));
}

// ---------------------------------------------------------------------------------------------------------
// Standardisation

TEST(ShiftScaleTransformer3D, InitializeFromRecords) {
    // Records {1, undefined, 3} give mean 2 and a spread of sqrt(((1-2)^2 + (3-2)^2) / 2) = 1, so
    // the undefined record is left out of both.
    ShiftScaleTransformer3D s;
    s.initialize(makeRecords(row5, {1.0f, transformerUndefFloat, 3.0f}));
    EXPECT_EQ(s.getShift(), 2.0);
    EXPECT_EQ(s.getScale(), 1.0);

    // Equal values have no spread: the scale is 1, not a rounding residue.
    ShiftScaleTransformer3D constant;
    // Five copies of 0.1 have zero spread, and the scale falls back to exactly 1.
    constant.initialize(makeRecords(row5, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(constant.getShift(), double(0.1f));
    EXPECT_EQ(constant.getScale(), 1.0);

    ShiftScaleTransformer3D zero;
    // A scale of 0 given directly is also replaced by 1, so forward division by the scale cannot
    // divide by zero.
    zero.initialize(5.0, 0.0);
    EXPECT_EQ(zero.getShift(), 5.0);
    EXPECT_EQ(zero.getScale(), 1.0);

    // Without a defined record the earlier shift and scale stay.
    ShiftScaleTransformer3D kept;
    kept.initialize(4.0, 2.0);
    // Neither an all-undefined nor an empty array overwrites shift 4 and scale 2 set before.
    kept.initialize(makeRecords(row5, {transformerUndefFloat, transformerUndefFloat}));
    kept.initialize(Cell3InfoArray());
    EXPECT_EQ(kept.getShift(), 4.0);
    EXPECT_EQ(kept.getScale(), 2.0);
}

TEST(ShiftScaleTransformer3D, ForwardKeepsUndefinedAndBackRestores) {
    const std::vector<float> input{1.0f, 3.0f, transformerUndefFloat, 10.0f, -4.0f};
    Cell3InfoArray records = makeRecords(row5, input);
    ShiftScaleTransformer3D s;
    // Forward maps x to (x - 2) / 4, e.g. 10 to 2 and -4 to -1.5; the undefined record passes
    // through unchanged.
    s.initialize(2.0, 4.0);
    s.transform(records);
    EXPECT_TRUE(s.isUsed());
    EXPECT_EQ(valuesOf(records), (std::vector<float>{-0.25f, 0.25f, transformerUndefFloat, 2.0f, -1.5f}));

    shared::Ptr<FloatProperty> output = makeProperty(row5, valuesOf(records));
    shared::Ptr<FloatProperty> variance = makeProperty(row5, {1.0f, transformerUndefFloat, 2.0f, 0.5f, 0.0f});
    // Back maps y to 4 y + 2, which recovers the inputs exactly since quarters are exact in float.
    s.backTransform(output.get(), PropertyFilter::null(), variance.get());
    EXPECT_EQ(valuesOf(*output), input);
    // Each defined variance is multiplied by the scale 4, e.g. 0.5 becomes 2 and 0 stays 0; the
    // undefined variance stays undefined.
    EXPECT_EQ(valuesOf(*variance), (std::vector<float>{4.0f, transformerUndefFloat, 8.0f, 2.0f, 0.0f}));
}

TEST(ShiftScaleTransformer3D, BackDeltaScalesAlsoWhenUnused) {
    ShiftScaleTransformer3D s;
    // Records {0, 4} give mean 2 and spread sqrt((4 + 4) / 2) = 2.
    s.initialize(makeRecords(row5, {0.0f, 4.0f}));  // shift 2, scale 2
    shared::Ptr<FloatProperty> output = makeProperty(row5, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    // No transform has run, so the output stays at 1.
    s.backTransform(output.get(), PropertyFilter::null(), nullptr);
    EXPECT_EQ(valuesOf(*output), std::vector<float>(5, 1.0f));
    shared::Ptr<FloatProperty> variance = makeProperty(row5, {1.0f, transformerUndefFloat, 3.0f, 1.0f, 1.0f});
    // The delta back transform multiplies by the scale 2 even though the transformer is unused.
    s.backTransformDelta(variance.get(), PropertyFilter::null());
    EXPECT_EQ(valuesOf(*variance), (std::vector<float>{2.0f, transformerUndefFloat, 6.0f, 2.0f, 2.0f}));
}

// Back transforms walk the linear indices of the filter's layer range that its mask admits, in increasing
// order; the cell list is not walked.
TEST(ShiftScaleTransformer3D, BackVisitsTheFilterIndicesInOrder) {
    // A 2 x 2 x 3 lattice has 4 cells per layer, so layer k holds linear indices 4k to 4k + 3.
    const Index3 cells(2, 2, 3);
    shared::Ptr<RecordingProperty> output = RecordingProperty::make(cells, 1.0f);
    // make fills every cell, so the list is emptied to keep only the writes of the back transform
    // under test.
    output->written.clear();
    shared::Ptr<DefGrid3> mask = DefGrid3::create(cells);
    mask->setAllCellDefs(true);
    mask->setCellDefAt(5, false);
    PropertyFilter filter(mask.get());
    // Layers 1 and 2 give indices 4 to 11; the mask then drops index 5.
    filter.setInsideZone(1, 2);
    Index3Vector list{Index3(0, 0, 0)};
    // This single-cell list would point at index 0, but the expected writes show it is not used
    // for the walk.
    filter.setCells(&list);
    ShiftScaleTransformer3D s;
    // With shift 1 and scale 2 a visited cell goes from 1 to 2 * 1 + 1 = 3, while index 0 (outside
    // the layers) and index 5 (masked out) keep 1.
    s.initialize(1.0, 2.0);
    s.isUsed(true);
    s.backTransform(output.get(), filter, nullptr);
    EXPECT_EQ(output->written, (std::vector<int>{4, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(output->getFloatAt(0), 1.0f);
    EXPECT_EQ(output->getFloatAt(4), 3.0f);
    EXPECT_EQ(output->getFloatAt(5), 1.0f);
}

// A variance of another grid is written only inside its own cells.
TEST(ShiftScaleTransformer3D, VarianceOfAnotherGridIsReadOnlyInsideIt) {
    shared::Ptr<FloatProperty> output = makeProperty(row5, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    // Two cells against a five-cell output: only variance cells 0 and 1 are scaled, by 3.
    shared::Ptr<FloatProperty> variance = makeProperty(Index3(2, 1, 1), {1.0f, 1.0f});
    ShiftScaleTransformer3D s;
    // Shift 0 and scale 3 turn each output of 1 into 3 across all five cells.
    s.initialize(0.0, 3.0);
    s.isUsed(true);
    s.backTransform(output.get(), PropertyFilter::null(), variance.get());
    EXPECT_EQ(valuesOf(*variance), (std::vector<float>{3.0f, 3.0f}));
    EXPECT_EQ(valuesOf(*output), std::vector<float>(5, 3.0f));
}

// ---------------------------------------------------------------------------------------------------------
// Property trend

TEST(PropertyTransformer3D, LogTrendFittedRemovedAndRestored) {
    const Index3 cells(6, 1, 1);
    // Trend values are powers of two, so the log-trend regression has well-spread abscissae.
    const std::vector<float> t{0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
    shared::Ptr<FloatProperty> trend = makeProperty(cells, t);
    std::vector<float> v;
    // Each value is exactly 2 ln t + 1, so a fit on the logarithm of the trend must find slope 2
    // and intercept 1.
    for (float x : t) v.push_back(2.0f * std::log(x) + 1.0f);
    Cell3InfoArray records = makeRecords(cells, v);

    PropertyTransformer3D p;
    // The last two flags ask for the log of the trend and for a fitted line; the test reads them
    // this way from the expected slope and intercept.
    ASSERT_TRUE(p.initialize(records, trend.get(), true, true));
    EXPECT_TRUE(p.isUsed());
    EXPECT_NEAR(p.getSlope(), 2.0, roundTripTolerance);
    EXPECT_NEAR(p.getIntercept(), 1.0, roundTripTolerance);
    p.transform(records);
    // Each residual is the value minus slope times ln t plus intercept, and vanishes up to float
    // rounding.
    for (float residual : valuesOf(records)) EXPECT_NEAR(residual, 0.0, roundTripTolerance);

    shared::Ptr<FloatProperty> output = makeProperty(cells, valuesOf(records));
    shared::Ptr<FloatProperty> variance = makeProperty(cells, std::vector<float>(6, 1.0f));
    p.backTransform(output.get(), PropertyFilter::null(), variance.get());
    const std::vector<float> back = valuesOf(*output);
    for (size_t n = 0; n < v.size(); ++n) EXPECT_NEAR(back[n], v[n], roundTripTolerance) << n;
    // A unit variance comes back as 0.5 for the fitted slope 2.
    for (float w : valuesOf(*variance)) EXPECT_NEAR(w, 0.5, roundTripTolerance);
}

TEST(PropertyTransformer3D, WithoutFittingSlopeOneAndUndefinedTrends) {
    const Index3 cells(4, 1, 1);
    shared::Ptr<FloatProperty> trend = makeProperty(cells, {1.0f, transformerUndefFloat, 3.0f, 4.0f});
    // Record 1 sits on an undefined trend and record 2 has an undefined value, so both undefined
    // paths are taken.
    Cell3InfoArray records = makeRecords(cells, {5.0f, 5.0f, transformerUndefFloat, 6.0f});
    PropertyTransformer3D p;
    // Without fitting, the slope is 1 and the intercept 0, so the residual is value minus trend.
    ASSERT_TRUE(p.initialize(records, trend.get(), false, false));
    EXPECT_EQ(p.getSlope(), 1.0);
    EXPECT_EQ(p.getIntercept(), 0.0);
    p.transform(records);
    // The record without a trend is removed; an undefined value stays undefined, not 3.4e38 - 3.
    ASSERT_EQ(records.getSize(), 3);
    // Residuals are 5 - 1 = 4 and 6 - 4 = 2; the undefined value is kept as undefined rather than
    // having the trend subtracted.
    EXPECT_EQ(valuesOf(records), (std::vector<float>{4.0f, transformerUndefFloat, 2.0f}));

    shared::Ptr<FloatProperty> output = makeProperty(cells, {1.0f, 1.0f, transformerUndefFloat, 1.0f});
    p.backTransform(output.get(), PropertyFilter::null(), nullptr);
    // Back adds the trend: 1 + 1 = 2 and 1 + 4 = 5, while an undefined trend (cell 1) or output
    // (cell 2) gives undefined.
    EXPECT_EQ(valuesOf(*output), (std::vector<float>{2.0f, transformerUndefFloat, transformerUndefFloat, 5.0f}));
}

TEST(PropertyTransformer3D, FailedFitStaysUnused) {
    const Index3 cells(3, 1, 1);
    // A constant trend has no spread, so no line can be fitted and initialize returns false.
    shared::Ptr<FloatProperty> flat = makeProperty(cells, {2.0f, 2.0f, 2.0f});
    Cell3InfoArray records = makeRecords(cells, {1.0f, 2.0f, 3.0f});
    PropertyTransformer3D p;
    EXPECT_FALSE(p.initialize(records, flat.get(), false, true));
    EXPECT_FALSE(p.isUsed());
    p.transform(records);
    EXPECT_EQ(valuesOf(records), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // A null trend property is refused too.
    EXPECT_FALSE(p.initialize(records, nullptr, false, true));
}

// A trend property of another grid reads undefined past its own cells, by cell and by index.
TEST(PropertyTransformer3D, TrendOfAnotherGridReadsUndefinedOutside) {
    // The trend property has two cells while the records and output use five.
    shared::Ptr<FloatProperty> small = makeProperty(Index3(2, 1, 1), {1.0f, 2.0f});
    Cell3InfoArray records = makeRecords(row5, {3.0f, 3.0f, 3.0f});
    PropertyTransformer3D p;
    ASSERT_TRUE(p.initialize(records, small.get(), false, false));
    p.transform(records);
    // Residuals are 3 - 1 = 2 and 3 - 2 = 1; the third record, on cell 2 beyond the trend's cells,
    // is removed.
    EXPECT_EQ(valuesOf(records), (std::vector<float>{2.0f, 1.0f}));
    shared::Ptr<FloatProperty> output = makeProperty(row5, std::vector<float>(5, 0.0f));
    p.backTransform(output.get(), PropertyFilter::null(), nullptr);
    // Back adds trend values 1 and 2 to zero outputs, and indices 2 to 4 past the trend's two
    // cells become undefined.
    EXPECT_EQ(valuesOf(*output),
              (std::vector<float>{1.0f, 2.0f, transformerUndefFloat, transformerUndefFloat, transformerUndefFloat}));
}

// ---------------------------------------------------------------------------------------------------------
// Surface trend

TEST(SurfaceTransformer3D, FittedPlaneRoundTrip) {
    const Index3 cells(3, 2, 1);
    // Cells are 100 by 100 in plan and 10 thick, so column i has its centre at x = 100 i + 50.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(100.0, 100.0, 10.0));
    // Surface value x / 100 over the grid; records v = 3 * trend - 2 at the cell centres (x = 50, 150, 250).
    shared::Ptr<Surface> surface = Surface::create(Vertex2(0.0, 0.0), 100.0, 100.0, 4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) surface->setAt(i, j, i);
    Cell3InfoArray records;
    std::vector<float> input;
    for (int n = 0; n < 6; ++n) {
        const Index3 cell(n % 3, n / 3, 0);
        Cell3Info record;
        record.setCell(cell);
        record.setCenter(grid->getCellCenter(cell));
        // Value 3 (i + 0.5) - 2 is 3 times the surface value at the centre minus 2, e.g. -0.5 for
        // i = 0.
        record.setValue(float(3.0 * (cell.i + 0.5) - 2.0));
        input.push_back(record.getFloatValue());
        records.push_back(record);
    }
    SurfaceTransformer3D s;
    // The last argument asks for a fitted line, which recovers slope 3 and intercept -2.
    ASSERT_TRUE(s.initialize(records, surface.get(), true));
    EXPECT_NEAR(s.getSlope(), 3.0, roundTripTolerance);
    EXPECT_NEAR(s.getIntercept(), -2.0, roundTripTolerance);
    s.transform(records);
    shared::Ptr<FloatProperty> output = makeProperty(cells, valuesOf(records));
    s.backTransform(output.get(), PropertyFilter::null(), grid.get(), nullptr);
    const std::vector<float> back = valuesOf(*output);
    for (size_t n = 0; n < input.size(); ++n) EXPECT_NEAR(back[n], input[n], roundTripTolerance);

    // Without a grid no cell has a centre, so no trend.
    s.backTransform(output.get(), PropertyFilter::null(), nullptr, nullptr);
    EXPECT_EQ(valuesOf(*output), std::vector<float>(6, transformerUndefFloat));
}

// ---------------------------------------------------------------------------------------------------------
// Function (vertical) trend

struct DepthCase {
    // Used both as the instantiated test's name suffix and for printing the case.
    const char* name;
    // Cast to propEnums::TrendType; the case names show which coordinate each number selects.
    int type;
    Index3 cell;
    // Kept as double so the undefined marker compares equal to UNDEF_DOUBLE exactly.
    double expected;  // UNDEF_DOUBLE: undefined
};

using fixtures::PrintTo;

// Only binds DepthCase as the parameter; each instantiation runs CoordinateOfTheCell once.
class FunctionTrendDepth : public ::testing::TestWithParam<DepthCase> {};

// Box grid of 2 x 1 x 5 layers of 10 m, top at z = -1000 (z up): cell k has its centre at -1005 - 10 k.
// Top layer 1, base layer 3.
TEST_P(FunctionTrendDepth, CoordinateOfTheCell) {
    const DepthCase& c = GetParam();
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(2, 1, 5), Vertex3(100.0, 100.0, 10.0));
    FunctionTransformer3D f;
    // No record to fit: only the coordinate is asked for.
    f.initialize(Cell3InfoArray(), nullptr, propEnums::TrendType(c.type), 1, 3, grid.get(), false);
    const double depth = f.getTrendDepth(c.cell, grid.get());
    if (c.expected == UNDEF_DOUBLE)
        EXPECT_FALSE(isDef(depth));
    else
        EXPECT_NEAR(depth, c.expected, 1e-9);
}

// Worked cases: layer index 4 is itself; cell k = 2 has centre -1005 - 20 = -1025; layer 3 is (3 -
// 1) * 10 = 20 below top layer 1; layer 0 is (3 - 0) * 10 = 30 above base layer 3.
INSTANTIATE_TEST_SUITE_P(Types, FunctionTrendDepth,
                         ::testing::Values(DepthCase{"LayerIndex", 0, Index3(1, 0, 4), 4.0},
                                           DepthCase{"CentreElevation", 1, Index3(0, 0, 2), -1025.0},
                                           DepthCase{"BelowTopLayer", 2, Index3(0, 0, 3), 20.0},
                                           DepthCase{"AboveBaseLayer", 3, Index3(1, 0, 0), 30.0},
                                           DepthCase{"OutsideTheGrid", 1, Index3(0, 0, 7), UNDEF_DOUBLE},
                                           DepthCase{"BelowTopOutside", 2, Index3(5, 0, 1), UNDEF_DOUBLE},
                                           DepthCase{"UnknownType", 4, Index3(0, 0, 1), UNDEF_DOUBLE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FunctionTransformer3D, LayerValuesFromTheTopLayer) {
    shared::Ptr<Function2> function = Function2::create();
    // The function runs linearly from 10 at 0 to 50 at 4.
    function->addPoint(0.0, 10.0);
    function->addPoint(4.0, 50.0);
    FunctionTransformer3D f;
    // Layers 2 to 6 take the function at k - 2, giving 10 (k - 1): five values from 10 to 50.
    ASSERT_TRUE(f.initialize(Cell3InfoArray(), function.get(), propEnums::TREND_LAYER, 2, 6, nullptr, false));
    EXPECT_EQ(f.getLayerValues(), (FloatVector{10.0f, 20.0f, 30.0f, 40.0f, 50.0f}));
    EXPECT_EQ(f.getY(f.getTrendDepth(Index3(0, 0, 2), nullptr), Index3(0, 0, 2)), 10.0);
    EXPECT_EQ(f.getY(f.getTrendDepth(Index3(0, 0, 4), nullptr), Index3(0, 0, 4)), 30.0);
    // Layers 1 and 7 lie outside 2 to 6, so they have no layer value and the trend is undefined.
    EXPECT_FALSE(isDef(f.getY(f.getTrendDepth(Index3(0, 0, 1), nullptr), Index3(0, 0, 1))));
    EXPECT_FALSE(isDef(f.getY(f.getTrendDepth(Index3(0, 0, 7), nullptr), Index3(0, 0, 7))));

    // Records v = 2 * layer value + 1 fit exactly; the record outside the layers and the undefined one go.
    Cell3InfoArray records;
    // Layer 1 is outside the range and layer 4 gets the undefined value, so 3 of the 5 records
    // survive transform.
    for (int k : {2, 3, 6, 1, 4}) {
        Cell3Info record;
        record.setCell(Index3(0, 0, k));
        // For the other layers the value is 2 times the layer value 10 (k - 1) plus 1, e.g. 21 for
        // layer 2.
        record.setValue(k == 4 ? transformerUndefFloat : float(2.0 * (10.0 * (k - 1)) + 1.0));
        records.push_back(record);
    }
    ASSERT_TRUE(f.initialize(records, function.get(), propEnums::TREND_LAYER, 2, 6, nullptr, true));
    EXPECT_NEAR(f.getSlope(), 2.0, roundTripTolerance);
    EXPECT_NEAR(f.getIntercept(), 1.0, roundTripTolerance);
    f.transform(records, nullptr);
    ASSERT_EQ(records.getSize(), 3);
    for (float residual : valuesOf(records)) EXPECT_NEAR(residual, 0.0, roundTripTolerance);
}

// A layer trend with a function needs a layer range; without one every cell would lose its value.
TEST(FunctionTransformer3D, LayerTrendWithoutRangeIsRefused) {
    shared::Ptr<Function2> function = Function2::create();
    function->addPoint(0.0, 1.0);
    function->addPoint(1.0, 2.0);
    // A missing start, a missing end, and a start above the end are each refused.
    for (const Index2& range : {Index2(UNDEF_INT, 4), Index2(0, UNDEF_INT), Index2(4, 2)}) {
        FunctionTransformer3D f;
        EXPECT_FALSE(
            f.initialize(Cell3InfoArray(), function.get(), propEnums::TREND_LAYER, range.i, range.j, nullptr, false));
        EXPECT_FALSE(f.isUsed());
        // A refused initialize leaves no layer values behind.
        EXPECT_TRUE(f.getLayerValues().empty());
    }
    // Without a function the layer index itself is the trend: no layer values are asked for.
    Cell3InfoArray records = makeRecords(Index3(1, 1, 3), {1.0f, 3.0f, 5.0f});
    FunctionTransformer3D plain;
    // No layer range is given, yet initialize succeeds because no function has to be sampled.
    ASSERT_TRUE(plain.initialize(records, nullptr, propEnums::TREND_LAYER, UNDEF_INT, UNDEF_INT, nullptr, false));
    EXPECT_NEAR(plain.getSlope(), 2.0, roundTripTolerance);
    EXPECT_NEAR(plain.getIntercept(), 1.0, roundTripTolerance);
}

// Without a function the depth itself is fitted, whatever the fit flag says.
TEST(FunctionTransformer3D, WithoutFunctionTheDepthIsFittedAndRestored) {
    const Index3 cells(1, 1, 4);
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(100.0, 100.0, 10.0));
    Cell3InfoArray records;
    std::vector<float> input;
    for (int k = 0; k < 4; ++k) {
        Cell3Info record;
        record.setCell(Index3(0, 0, k));
        // Centre depths of the four layers feed a line of slope 0.01 and intercept 20.
        record.setValue(float(0.01 * grid->getCellCenterDepth(Index3(0, 0, k), false) + 20.0));
        input.push_back(record.getFloatValue());
        records.push_back(record);
    }
    FunctionTransformer3D f;
    // The fit flag is false, but the expected slope and intercept show the depth is still fitted.
    ASSERT_TRUE(f.initialize(records, nullptr, propEnums::TREND_DEPTH, 0, 3, grid.get(), false));
    EXPECT_NEAR(f.getSlope(), 0.01, 1e-6);
    // Wider tolerance than the slope, since depths of hundreds of metres times 0.01 leave float
    // error in the intercept.
    EXPECT_NEAR(f.getIntercept(), 20.0, 1e-3);
    f.transform(records, grid.get());
    shared::Ptr<FloatProperty> output = makeProperty(cells, valuesOf(records));
    shared::Ptr<FloatProperty> variance = makeProperty(cells, std::vector<float>(4, 0.01f));
    f.backTransform(output.get(), PropertyFilter::null(), grid.get(), variance.get());
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(output->getFloatAt(k), input[size_t(k)], 1e-4);
        // A variance of 0.01 comes back as 1 for slope 0.01, as 1 came back as 0.5 for slope 2 in
        // the property trend.
        EXPECT_NEAR(variance->getFloatAt(k), 1.0, 1e-4);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Normal score

TEST(NormalTransformer3D, SpecifiedDistributionAndItsTails) {
    NormalTransformer3D n;
    // A new transformer has open tails: the specified normal is (x - mean) / sd.
    ASSERT_TRUE(n.initializeSpecifiedDistr(10.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(n.getTailMin(), -DBL_MAX);
    EXPECT_EQ(n.getTailMax(), DBL_MAX);
    Cell3InfoArray records = makeRecords(row5, {10.0f, 12.5f, 8.0f, transformerUndefFloat});
    n.transform(records);
    EXPECT_TRUE(n.isUsed());
    const std::vector<float> scores = valuesOf(records);
    EXPECT_NEAR(scores[0], 0.0, 1e-6);
    EXPECT_NEAR(scores[1], 2.5, 1e-6);
    EXPECT_NEAR(scores[2], -2.0, 1e-6);
    // An undefined record stays undefined instead of being scored.
    EXPECT_EQ(scores[3], transformerUndefFloat);

    // Tails (0, 5) replace both ends; (0, 0) keep the earlier ones.
    ASSERT_TRUE(n.initializeSpecifiedDistr(2.0, 1.0, 0.0, 5.0));
    EXPECT_EQ(n.getTailMin(), 0.0);
    EXPECT_EQ(n.getTailMax(), 5.0);
    // Tails (0, 0) leave the earlier tails 0 and 5 in place.
    ASSERT_TRUE(n.initializeSpecifiedDistr(2.0, 2.0, 0.0, 0.0));
    EXPECT_EQ(n.getTailMin(), 0.0);
    EXPECT_EQ(n.getTailMax(), 5.0);
}

TEST(NormalTransformer3D, TransformClampsToTheTailsFirst) {
    NormalTransformer3D n;
    // Mean 0, spread 10, tails -5 and 30.
    ASSERT_TRUE(n.initializeSpecifiedDistr(0.0, 10.0, -5.0, 30.0));
    Cell3InfoArray records = makeRecords(row5, {40.0f, 30.0f, -50.0f, -5.0f});
    n.transform(records);
    const std::vector<float> scores = valuesOf(records);
    // 40 is clamped to 30 and -50 to -5 before scoring, so each pair shares a score.
    EXPECT_EQ(scores[0], scores[1]);
    EXPECT_EQ(scores[2], scores[3]);

    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(1.0, 2.0, 40.0));
    points->push_back(Vertex3(1.0, 2.0, UNDEF_DOUBLE));
    // Only z is transformed, with the same clamping: 40 scores as 30 did, x stays 1, and an
    // undefined z stays undefined.
    n.transformZ(*points);
    EXPECT_FLOAT_EQ(float(points->getAt(0).z), scores[1]);
    EXPECT_EQ(points->getAt(0).x, 1.0);
    EXPECT_FALSE(isDef(points->getAt(1).z));
}

TEST(NormalTransformer3D, ScoreRoundTripWithVariance) {
    const std::vector<float> input{3.0f, 1.0f, 4.0f, 1.5f, 9.0f, 2.6f, transformerUndefFloat, 5.0f};
    Cell3InfoArray records = makeRecords(Index3(8, 1, 1), input);
    NormalTransformer3D n;
    // Tails 0 and 10 bound the table; the last argument is passed as given.
    ASSERT_TRUE(n.initializeNormalScore(records, 0.0, 10.0, 1911));
    ASSERT_NE(n.getDistribution(), nullptr);
    n.transform(records);
    // All eight records remain, the undefined one included at its own index.
    ASSERT_EQ(records.getSize(), 8);
    EXPECT_EQ(records[6].getFloatValue(), transformerUndefFloat);

    shared::Ptr<FloatProperty> output = makeProperty(Index3(8, 1, 1), valuesOf(records));
    // The score is read before backTransform overwrites cell 0, since the variance at cell 0 is
    // computed from it.
    const float y0 = output->getFloatAt(0);
    shared::Ptr<FloatProperty> variance = makeProperty(Index3(8, 1, 1), std::vector<float>(8, 0.5f));
    n.backTransform(output.get(), PropertyFilter::null(), variance.get());
    for (size_t i = 0; i < input.size(); ++i) {
        if (i == 6)
            EXPECT_EQ(output->getFloatAt(6), transformerUndefFloat);
        else
            EXPECT_NEAR(output->getFloatAt(int(i)), input[i], 1e-4) << i;
    }
    // The variance at cell 0 equals the distribution's delta for variance 0.5 at score y0.
    EXPECT_FLOAT_EQ(variance->getFloatAt(0), float(n.getDistribution()->backTransformDeltaAt(0.5, y0, 1.0)));
    EXPECT_EQ(variance->getFloatAt(6), 0.5f);  // no output value: copyUndefs decides

    // Copies undefined cells of the output into the variance: cell 6 turns undefined, cell 0 keeps
    // its value.
    Transformer3D::copyUndefs(output.get(), PropertyFilter::null(), variance.get());
    EXPECT_EQ(variance->getFloatAt(6), transformerUndefFloat);
    EXPECT_FLOAT_EQ(variance->getFloatAt(0), float(n.getDistribution()->backTransformDeltaAt(0.5, y0, 1.0)));
}

// Undefined records are never fed to the distribution, and without a defined record none is made.
TEST(NormalTransformer3D, UndefinedRecordsMakeNoDistribution) {
    NormalTransformer3D n;
    EXPECT_FALSE(
        n.initializeNormalScore(makeRecords(row5, {transformerUndefFloat, transformerUndefFloat}), -1.0, 1.0, 0));
    EXPECT_EQ(n.getDistribution(), nullptr);
    // The tails are stored even though initialize failed.
    EXPECT_EQ(n.getTailMin(), -1.0);

    // Records beyond absolute tails are clamped to them, as transform clamps them, so a table is made.
    ASSERT_TRUE(n.initializeNormalScore(makeRecords(row5, {-5.0f, 0.0f, 0.5f, 7.0f}), -1.0, 1.0, 0));
    Cell3InfoArray records = makeRecords(row5, {7.0f, 1.0f});
    n.transform(records);
    // 7 is clamped to 1 before scoring, so both records get the same defined score.
    EXPECT_EQ(records[0].getFloatValue(), records[1].getFloatValue());
    EXPECT_TRUE(isDef(records[0].getFloatValue()));
}

TEST(NormalTransformer3D, GridFormBacktransformsDefinedNodes) {
    NormalTransformer3D n;
    // Mean 100 and spread 10, so a score s goes back to 100 + 10 s.
    ASSERT_TRUE(n.initializeSpecifiedDistr(100.0, 10.0, 0.0, 0.0));
    shared::Ptr<PosGrid2> grid = PosGrid2::create(Index2(2, 2), Vertex2(0.0, 0.0), 1.0, 1.0);
    grid->setValueAt(Index2(0, 0), 1.0);
    grid->setValueAt(Index2(1, 0), -2.0);
    grid->setNodeDefAt(Index2(0, 1), false);
    // The transformer has not been used yet, so this call leaves the grid unchanged.
    n.backTransform(*grid);
    EXPECT_EQ(grid->getValueAt(Index2(0, 0)), 1.0);  // unused: nothing
    n.isUsed(true);
    n.backTransform(*grid);
    // 1 goes back to 110 and -2 to 80.
    EXPECT_NEAR(grid->getValueAt(Index2(0, 0)), 110.0, 1e-9);
    EXPECT_NEAR(grid->getValueAt(Index2(1, 0)), 80.0, 1e-9);
    // The undefined node is skipped and still reads 0.
    EXPECT_EQ(grid->getValueAt(Index2(0, 1)), 0.0);
}

}  // namespace
