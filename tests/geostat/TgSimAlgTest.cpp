// The truncated Gaussian facies driver on small box grids: the facies trend of fronts drawn in map view, the
// class distribution and its fraction factors, the truncation and code conversion, the method-11 trend-only
// run and the nested sequential Gaussian run.
#include "celloria/geostat/TgSimAlg.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/modelling/DsTgsimFacies.h"
#include "celloria/modelling/DsTgsimGeometry.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Polygon3.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/modelling/EngineRoute.h"
#include "tests/modelling/UpscaledWells.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// The access struct wraps the driver's own steps, fixing the zone to layers 0 through n.k − 1 for
// every helper except computeTrend.
struct TgSimAlgTestAccess {
    static bool computeTrend(TgSimAlg& alg, const Interpolate3Style& s, int ni, int nj, int kmin, int kmax,
                             FloatProperty* t, IntProperty* out) {
        // The last argument is the cell count of the zone, e.g. 4·1·(1 − 0 + 1) = 8 for a 4x1x2
        // rig over both layers.
        return alg.computeTrend(s, ni, nj, kmin, kmax, ni * nj * (kmax - kmin + 1), t, out);
    }
    static void computeFraction(const TgSimAlg& alg, const Interpolate3Style& s, const Index3& n,
                                const IntVector& codes, const FloatProperty* t, FloatVector& factors,
                                BoolVector& flags) {
        // Fills factors with one fraction factor per code and flags with the trust flags, while
        // writing any probability properties the geometry lists.
        alg.computeFraction(s, n.i, n.j, 0, n.k - 1, codes, t, factors, flags);
    }
    static void makeFaciesByPdf(const TgSimAlg& alg, const Interpolate3Style& s, const Index3& n,
                                const IntVector& codes, const FloatVector& global, const FloatProperty* trend,
                                const FloatVector& factors, const FloatProperty* gaussian, IntProperty* out) {
        // The truncation from global proportions, a trend or fraction factors, with no trust
        // flags, attribute, curves or probability trends.
        alg.makeFaciesByPdf(s, n.i, n.j, 0, n.k - 1, codes, global, factors, BoolVector(), trend, nullptr,
                            PtrVector<Function2>(), PtrVector<ProbabilityTrend>(), gaussian, out);
    }
    // The truncation with the class distribution from trust flags, attribute curves or probability trends.
    static void makeFaciesBySources(const TgSimAlg& alg, const Interpolate3Style& s, const Index3& n,
                                    const IntVector& codes, const BoolVector& flags, const FloatProperty* attribute,
                                    const PtrVector<Function2>& curves, const PtrVector<ProbabilityTrend>& trends,
                                    const FloatProperty* gaussian, IntProperty* out) {
        // Global proportions and factors stay empty here, so only the passed flags, attribute,
        // curves and trends shape each cell's classes.
        alg.makeFaciesByPdf(s, n.i, n.j, 0, n.k - 1, codes, FloatVector(), FloatVector(), flags, nullptr, attribute,
                            curves, trends, gaussian, out);
    }
    static void convertFaciesCode(const TgSimAlg& alg, const Interpolate3Style& s, const Index3& n, int lowest,
                                  const IntVector& codes, IntProperty* out) {
        // Class indices in out become codes; lowest is the smallest index that is allowed.
        alg.convertFaciesCode(s, n.i, n.j, 0, n.k - 1, lowest, codes, out);
    }
    static bool computePdf(const TgSimAlg& alg, const Interpolate3Style& s, const IntVector& codes,
                           const FloatVector& global, const FloatProperty* gaussian) {
        // Only global proportions are passed: each conditioning code is turned into a Gaussian
        // value.
        return alg.computePdf(s, codes, global, FloatVector(), BoolVector(), nullptr, nullptr, PtrVector<Function2>(),
                              PtrVector<ProbabilityTrend>(), gaussian);
    }
    static bool computePdfWithCurvesOnly(const TgSimAlg& alg, const Interpolate3Style& s, const IntVector& codes,
                                         const FloatProperty* gaussian) {
        // One curve, but neither a trend nor an attribute property to evaluate it on.
        PtrVector<Function2> curves;
        curves.push_back(Function2::create().get());
        return alg.computePdf(s, codes, FloatVector(), FloatVector(), BoolVector(), nullptr, nullptr, curves,
                              PtrVector<ProbabilityTrend>(), gaussian);
    }
};

namespace {

// Absolute tolerance for trend ratios, probabilities and factors.
constexpr double kTgTol = 1e-4;

// The polygon lies in map view at z 0; closed means a ring, open means a line.
shared::Ptr<Polygon3> tgPolygon(const std::vector<Vertex2>& points, bool closed) {
    shared::Ptr<Polygon3> p = Polygon3::create();
    for (const Vertex2& v : points) p->push_back(Vertex3(v.x, v.y, 0.0));
    p->setClosed(closed);
    return p;
}

// A square centred on the origin, with sides at ±half in x and y.
shared::Ptr<Polygon3> tgSquare(double half) {
    return tgPolygon({{-half, -half}, {half, -half}, {half, half}, {-half, half}}, true);
}

// A line along x at height y, long enough to cross any rig used here.
shared::Ptr<Polygon3> tgLineAtY(double y) { return tgPolygon({{-1000.0, y}, {1000.0, y}}, false); }

// A facies record with its code and its two fronts; either polygon may be null.
DsTgsimFacies tgRecord(int code, shared::Ptr<Polygon3> inner, shared::Ptr<Polygon3> outer) {
    DsTgsimFacies record;
    record.setFaciesCode(code);
    record.setInnerPolygon(inner);
    record.setOuterPolygon(outer);
    return record;
}

// A box grid of 100 m x 100 m x 10 m cells with its regular grid, and a driver on all its layers writing a
// facies property.
struct TgRig {
    // The cell counts of the rig, kept for indexing and for sizing new properties.
    Index3 n;
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<IntProperty> output;
    shared::Ptr<FloatProperty> trend;
    shared::Ptr<TgSimAlg> alg = TgSimAlg::create();
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    // The sink records progress, warnings and errors; scoped is declared after it, so it is built
    // after the sink and removed before it.
    ms::RecordingSink sink;
    ms::ScopedSink scoped{sink};

    explicit TgRig(const Index3& cells, const Vertex2& origin = Vertex2(0.0, 0.0))
        : n(cells),
          grid(fixtures::makeBoxGrid(cells, Vertex3(100.0, 100.0, 10.0), Vertex3(origin.x, origin.y, -1000.0))),
          output(IntProperty::createByCellSize(cells)),
          trend(FloatProperty::createByCellSize(cells)) {
        // The regular grid must exist before the trend step, which reads its heights.
        EXPECT_TRUE(grid->createRegularGrid());
        alg->setPillarGrid(grid.get(), nullptr);
        alg->setNewProperty(output.get());
        // The driver works on every layer, with the last flag off.
        alg->setZone(0, cells.k - 1, false);
        // Method 11 is the fronts method; tests of method 9 set it themselves.
        settings->setMethod(geoEnums::GlobalInterpType(11));
        settings->getTgsimGeometry().useSpline(false);
    }
    // Source type 0 treats the fronts as open lines and 1 as closed polygons.
    void sourceType(int type) { settings->getTgsimGeometry().setSourceType(DsTgsimGeometry::SourceType(type)); }
    // `count` empty probability properties, handed to the geometry with its createProba switch on.
    std::vector<shared::Ptr<FloatProperty>> probabilityProperties(int count) {
        // The rig keeps ownership of the properties, while the geometry gets only raw pointers
        // through view.
        std::vector<shared::Ptr<FloatProperty>> props;
        FloatPropertyVector view;
        for (int j = 0; j < count; ++j) {
            props.push_back(FloatProperty::createByCellSize(n));
            view.push_back(props.back().get());
        }
        settings->getTgsimGeometry().createProba(true);
        settings->getTgsimGeometry().setProbaProperties(view);
        return props;
    }
    bool computeTrend() {
        return TgSimAlgTestAccess::computeTrend(*alg, *settings, n.i, n.j, 0, n.k - 1, trend.get(), output.get());
    }
    // The cell whose centre lies at (x, y) in layer k.
    Index3 cellAt(double x, double y, int k, const Vertex2& origin = Vertex2(0.0, 0.0)) const {
        // The index is the offset from the origin divided by 100 and truncated: x 250 gives cell
        // 2.
        return Index3(int((x - origin.x) / 100.0), int((y - origin.y) / 100.0), k);
    }
};

// ---- trend of the fronts ----

TEST(TgSimTrend, ClosedSquaresGiveTheDistanceRatioBetweenFrontsAndTheBand) {
    // Four cells in a row, centred at x 50, 150, 250 and 350 and y 50, in two layers.
    TgRig rig(Index3(4, 1, 2));
    rig.sourceType(1);
    for (double half : {100.0, 200.0, 300.0})
        rig.settings->getTgsimFacies().push_back(tgRecord(int(half), tgSquare(half), tgSquare(half)));
    ASSERT_TRUE(rig.computeTrend());
    // x 150 lies 50 from the 100 square and 50 from the 200 square, giving 0 + 50/100 = 0.5 in
    // band 1. x 250 gives 1.5 in band 2. x 350 lies beyond every front and is held at 2.0.
    const std::vector<std::pair<float, int>> expected = {{0.0f, 0}, {0.5f, 1}, {1.5f, 2}, {2.0f, 2}};
    // The fronts do not move with height, so both layers must match.
    for (int k = 0; k < rig.n.k; ++k)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i) + " layer " + std::to_string(k));
            EXPECT_NEAR(rig.trend->getFloatAt(Index3(i, 0, k)), expected[size_t(i)].first, kTgTol);
            EXPECT_EQ(rig.output->getIntAt(Index3(i, 0, k)), expected[size_t(i)].second);
        }
}

TEST(TgSimTrend, OpenLinesGiveTheStripRatioInsideAndTheLastBandOutside) {
    // With this origin, the rows centre at y -50, 50, 150 and 250.
    const Vertex2 origin(0.0, -100.0);
    TgRig rig(Index3(1, 4, 1), origin);
    rig.sourceType(0);
    rig.settings->getTgsimFacies().push_back(tgRecord(4, tgLineAtY(0.0), tgLineAtY(0.0)));
    // Two open lines, at y 0 and y 100, with codes 4 and 6.
    rig.settings->getTgsimFacies().push_back(tgRecord(6, tgLineAtY(100.0), tgLineAtY(100.0)));
    ASSERT_TRUE(rig.computeTrend());
    struct TgLineCase {
        double y;
        float trend;
        int band;
    };
    // y 50 lies halfway between the lines: 0.5 in band 1. y 250 lies beyond the second line and y
    // -50 lies on the far side of the first; both take 1.0 in the last band.
    for (const TgLineCase& c : {TgLineCase{50.0, 0.5f, 1}, TgLineCase{250.0, 1.0f, 1}, TgLineCase{-50.0, 1.0f, 1}}) {
        const Index3 cell = rig.cellAt(50.0, c.y, 0, origin);
        SCOPED_TRACE("y = " + std::to_string(c.y));
        EXPECT_NEAR(rig.trend->getFloatAt(cell), c.trend, kTgTol);
        EXPECT_EQ(rig.output->getIntAt(cell), c.band);
    }
}

TEST(TgSimTrend, FrontMovesLinearlyWithHeightFromInnerToOuterAndBeyond) {
    // One column of 20 cells, y from 50 to 1950, in three layers.
    TgRig rig(Index3(1, 20, 3));
    rig.sourceType(0);
    // The first front moves from y 100 at the inner height to y 300 at the outer one; the second
    // stays at y 2000.
    rig.settings->getTgsimFacies().push_back(tgRecord(4, tgLineAtY(100.0), tgLineAtY(300.0)));
    rig.settings->getTgsimFacies().push_back(tgRecord(6, tgLineAtY(2000.0), tgLineAtY(2000.0)));
    ASSERT_TRUE(rig.computeTrend());
    const MyRegGrid3& regular = *rig.grid->getRegularGrid();
    const int nk = rig.n.k;
    // The outer height is the regular grid's top layer, and the inner height lies one step below
    // layer 0.
    const double zO = regular.getZ(nk - 1), zI = regular.getZ(-1), dz = regular.getInc().z;
    ASSERT_NEAR(zI, regular.getZ(0) - dz, 1e-9);
    for (int k = 0; k < nk; ++k) {
        // Grid layer k maps to regular layer nk − k − 1, measured at mid-height.
        const double zM = regular.getZ(nk - k - 1) + dz / 2.0;
        // The front moves linearly with height. If z rises by dz per layer, then zO − zI = 3dz and
        // layer 0 sits 3.5dz above zI, so its front lies at 100 + 200·3.5/3 ≈ 333.3.
        const double front = 100.0 + 200.0 * (zM - zI) / (zO - zI);
        if (k == 0) {
            ASSERT_GT(front, 300.0);  // the top layer lies above the outer height: extrapolated
        }
        for (int j = 0; j < rig.n.j; ++j) {
            const double y = 50.0 + 100.0 * j;
            // Only cells beyond the moving front are checked; those behind it are skipped.
            if (y <= front) continue;
            SCOPED_TRACE("layer " + std::to_string(k) + " y " + std::to_string(y));
            // The ratio runs from the moving front to the fixed one: front 333.3 and y 350 give
            // 16.7/1666.7 ≈ 0.01.
            EXPECT_NEAR(rig.trend->getFloatAt(Index3(0, j, k)), (y - front) / (2000.0 - front), kTgTol);
            EXPECT_EQ(rig.output->getIntAt(Index3(0, j, k)), 1);
        }
    }
}

TEST(TgSimTrend, UseTrendCopiesTheTrendIntoTheHostProperty) {
    TgRig rig(Index3(4, 1, 1));
    rig.sourceType(1);
    for (double half : {100.0, 200.0})
        rig.settings->getTgsimFacies().push_back(tgRecord(int(half), tgSquare(half), tgSquare(half)));
    shared::Ptr<FloatProperty> copy = FloatProperty::createByCellSize(rig.n);
    rig.settings->getTgsimGeometry().useTrend(true);
    // The host property is written only with useTrend on and a trend property set.
    rig.settings->getTgsimGeometry().setTrendProperty(copy.get());
    ASSERT_TRUE(rig.computeTrend());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(copy->getFloatAt(Index3(i, 0, 0)), rig.trend->getFloatAt(Index3(i, 0, 0))) << i;
}

TEST(TgSimTrend, ProgressEveryThousandCellsAndACancelKeepsWhatWasWritten) {
    {
        // 20·20·5 = 2000 cells, 400 per layer.
        TgRig rig(Index3(20, 20, 5));
        rig.sourceType(1);
        for (double half : {300.0, 900.0})
            rig.settings->getTgsimFacies().push_back(tgRecord(1, tgSquare(half), tgSquare(half)));
        ASSERT_TRUE(rig.computeTrend());
        // Progress is reported at every thousandth cell and at the end: 1000/2000, then 2000/2000.
        EXPECT_EQ(rig.sink.texts("progress"), (std::vector<std::string>{"1000/2000", "2000/2000"}));
    }
    TgRig rig(Index3(20, 20, 5));
    rig.sourceType(1);
    for (double half : {300.0, 900.0})
        rig.settings->getTgsimFacies().push_back(tgRecord(1, tgSquare(half), tgSquare(half)));
    // The sink cancels at its first report, after 1000 cells, which falls in layer 2.
    rig.sink.cancelAfter(1);
    EXPECT_FALSE(rig.computeTrend());
    // A cancel ends the step without an error message.
    EXPECT_TRUE(rig.sink.texts("error").empty());
    EXPECT_TRUE(rig.sink.isBalanced());
    // Layers 0 and 1 (800 cells) were written before the report, layer 4 never.
    EXPECT_TRUE(isDef(rig.trend->getFloatAt(Index3(0, 0, 0))));
    // Layer 4 was never reached: the trend is undefined there and the output holds UNDEF_INT.
    EXPECT_FALSE(isDef(rig.trend->getFloatAt(Index3(0, 0, 4))));
    EXPECT_EQ(rig.output->getIntAt(Index3(0, 0, 4)), UNDEF_INT);
}

TEST(TgSimTrend, RecordWithoutFaciesSurfaceEndsTheTrendBeforeWritingRegression) {
    TgRig rig(Index3(4, 1, 1));
    rig.sourceType(1);
    // The extended zone name is added to the error text.
    rig.alg->setExtZoneName("Z9");
    rig.settings->getTgsimFacies().push_back(tgRecord(4, tgSquare(100.0), tgSquare(100.0)));
    // The second record has no outer polygon.
    rig.settings->getTgsimFacies().push_back(tgRecord(6, tgSquare(200.0), nullptr));
    EXPECT_FALSE(rig.computeTrend());
    EXPECT_EQ(rig.sink.texts("error"),
              (std::vector<std::string>{"Missing inner or outer polygon for facies 6\n(For zone: Z9)"}));
    // Not even cell 0 was written, so the records are checked before any cell.
    EXPECT_FALSE(isDef(rig.trend->getFloatAt(Index3(0, 0, 0))));
}

// ---- class distribution of a trend, fraction factors ----

// A trend property holding one value everywhere.
shared::Ptr<FloatProperty> tgTrendOf(const Index3& n, float t) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(n);
    // Cells are set by linear index, all n.i·n.j·n.k of them.
    for (int c = 0; c < n.i * n.j * n.k; ++c) p->setFloatAt(c, t);
    return p;
}

struct TgPdfCase {
    std::string name;
    float trend;
    double sill;
    std::vector<float> expected;
};

class TgSimTrendDistribution : public ::testing::TestWithParam<TgPdfCase> {};

TEST_P(TgSimTrendDistribution, ProbabilityPropertiesHoldTheClassProbabilities) {
    const TgPdfCase& c = GetParam();
    TgRig rig(Index3(2, 1, 1));
    // Four records give three classes, one per code, since record 0 is the background.
    for (int r = 0; r < 4; ++r) rig.settings->getTgsimFacies().push_back(DsTgsimFacies());
    // The sill sets the spread of each class's probability around the trend.
    rig.settings->getVariogram().getSill().set(c.sill);
    const std::vector<shared::Ptr<FloatProperty>> props = rig.probabilityProperties(3);
    FloatVector factors;
    BoolVector flags;
    TgSimAlgTestAccess::computeFraction(*rig.alg, *rig.settings, rig.n, IntVector{1, 2, 3},
                                        tgTrendOf(rig.n, c.trend).get(), factors, flags);
    // With sill 1 and trend t, the boundaries lie at 1 and 2 and class j takes Φ(j + 1 − t) − Φ(j
    // − t). Trend 0.5 gives Φ(0.5) = 0.6915, then 0.9332 − 0.6915 = 0.2417, then 0.0668. Sill 0
    // with trend 1.5 falls wholly in class 1, and a NaN sill with trend 2 falls wholly in class 2.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(props[size_t(j)]->getFloatAt(1), c.expected[size_t(j)], kTgTol) << j;
}

// A sill that is not positive used to give every class but the last 0 (the deviation had no normal
// distribution): the bands are sharp steps instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, TgSimTrendDistribution,
    ::testing::Values(TgPdfCase{"trend 0.5", 0.5f, 1.0, {0.6915f, 0.2417f, 0.0668f}},
                      TgPdfCase{"trend below the first band", -2.0f, 1.0, {0.99865f, 0.00135f, 0.0f}},
                      TgPdfCase{"trend beyond the last band", 5.0f, 1.0, {0.0f, 0.00135f, 0.99865f}},
                      TgPdfCase{"sill 0 regression", 1.5f, 0.0, {0.0f, 1.0f, 0.0f}},
                      TgPdfCase{"negative sill regression", 0.5f, -1.0, {1.0f, 0.0f, 0.0f}},
                      TgPdfCase{"sill not finite regression", 2.0f, std::nan(""), {0.0f, 0.0f, 1.0f}}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

// The fraction factors of the classes (records 1 on; record 0 is the background class) for facies codes.
struct TgFractionCase {
    // The name becomes the test's suffix after caseName.
    std::string name;
    Index3 cells;
    // Any value that is not positive, including 0, leaves the settings' own sill in place.
    double sill;                         // 0: the settings' own
    std::vector<DsTgsimFacies> records;  // record 0 first
    std::optional<float> trend;          // none: no trend property, so no cell may be read
    IntVector codes;
    FloatVector factors;
    BoolVector flags;  // empty: not checked
};

// A record with a manual fraction in percent and its trust flag.
DsTgsimFacies tgManual(double fraction, bool trusted) {
    DsTgsimFacies record;
    record.useManual(true);
    record.trustFraction(trusted);
    record.getFraction().set(fraction);
    return record;
}

// A record whose fraction type is OTHER, which without manual settings keeps the factor 1.
DsTgsimFacies tgOtherType() {
    DsTgsimFacies record;
    record.setFractionType(DsFraction::OTHER);
    return record;
}

class TgSimFractionFactors : public ::testing::TestWithParam<TgFractionCase> {};

TEST_P(TgSimFractionFactors, FactorsAndTrustFlagsOfTheClasses) {
    const TgFractionCase& c = GetParam();
    TgRig rig(c.cells);
    // Only a positive sill is written into the variogram.
    if (c.sill > 0.0) rig.settings->getVariogram().getSill().set(c.sill);
    rig.settings->getTgsimFacies() = c.records;
    // With no trend value, the trend pointer is null, so any read of a cell would fail.
    const shared::Ptr<FloatProperty> trend = c.trend ? tgTrendOf(rig.n, *c.trend) : nullptr;
    FloatVector factors;
    BoolVector flags;
    TgSimAlgTestAccess::computeFraction(*rig.alg, *rig.settings, rig.n, c.codes, trend.get(), factors, flags);
    // There is one factor per code, and each is the manual fraction divided by the class's mean
    // probability.
    ASSERT_EQ(factors.size(), c.factors.size());
    for (size_t i = 0; i < factors.size(); ++i) EXPECT_NEAR(factors[i], c.factors[i], kTgTol) << i;
    // The trust flags are checked only when the case lists them.
    if (!c.flags.empty()) { EXPECT_EQ(flags, c.flags); }
}

// Trend 1 everywhere puts the mean probabilities of classes 1 and 2 at 0.5 each: manual fractions of 30 % and
// 70 % give the factors 0.6 and 1.4. With a tiny sill and trend 0, class 1 has probability 0 in every cell:
// its factor stays 1 rather than a division by nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TgSimFractionFactors,
    ::testing::Values(TgFractionCase{"manual fractions over the mean probability",
                                     Index3(3, 2, 1),
                                     0.0,
                                     {DsTgsimFacies(), tgManual(30.0, false), tgManual(70.0, true)},
                                     1.0f,
                                     {5, 7},
                                     {0.6f, 1.4f},
                                     {false, true}},
                      TgFractionCase{"other fraction type without manual keeps one",
                                     Index3(2, 2, 1),
                                     0.0,
                                     {tgOtherType(), tgOtherType(), tgOtherType()},
                                     std::nullopt,
                                     {1, 2},
                                     {1.0f, 1.0f},
                                     {}},
                      TgFractionCase{"class no cell reaches keeps factor one regression",
                                     Index3(2, 2, 1),
                                     1e-6,
                                     {DsTgsimFacies(), tgManual(50.0, false), tgManual(50.0, false)},
                                     0.0f,
                                     {1, 2},
                                     {0.5f, 1.0f},
                                     {}}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

TEST(TgSimFraction, ProbabilityPropertyCountMismatchWarnsAndWritesNone) {
    TgRig rig(Index3(2, 1, 1));
    // Three records give two classes, one per code.
    for (int r = 0; r < 3; ++r) rig.settings->getTgsimFacies().push_back(DsTgsimFacies());
    const std::vector<shared::Ptr<FloatProperty>> props = rig.probabilityProperties(3);
    FloatVector factors;
    BoolVector flags;
    // Three probability properties face two codes, so the counts differ.
    TgSimAlgTestAccess::computeFraction(*rig.alg, *rig.settings, rig.n, IntVector{1, 2}, tgTrendOf(rig.n, 0.5f).get(),
                                        factors, flags);
    EXPECT_EQ(rig.sink.texts("warning"), (std::vector<std::string>{"Number of probability trends mismatch (3 != 2)"}));
    // After the warning, none of the properties is written, not even its first cell.
    for (const auto& p : props) EXPECT_FALSE(isDef(p->getFloatAt(0)));
}

// ---- truncation and code conversion ----

TEST(TgSimTruncation, GaussianValuesPickTheClassOfTheirCumulativeInterval) {
    TgRig rig(Index3(5, 1, 1));
    shared::Ptr<FloatProperty> gaussian = FloatProperty::createByCellSize(rig.n);
    // The Gaussian values are 0, -1, 0.3, undefined and NaN.
    const std::vector<float> values = {0.0f, -1.0f, 0.3f, UNDEF_FLOAT, std::nanf("")};
    for (int i = 0; i < 5; ++i) gaussian->setFloatAt(i, values[size_t(i)]);
    // Proportions 0.2, 0.4 and 0.4 give the cumulative sums 0.2, 0.6 and 1.0. Φ(0) = 0.5 picks
    // class 1, Φ(-1) = 0.159 picks class 0 and Φ(0.3) = 0.618 picks class 2; undefined and NaN
    // values give UNDEF_INT.
    TgSimAlgTestAccess::makeFaciesByPdf(*rig.alg, *rig.settings, rig.n, IntVector{3, 5, 7},
                                        FloatVector{0.2f, 0.4f, 0.4f}, nullptr, FloatVector(), gaussian.get(),
                                        rig.output.get());
    // The output holds class indices here, not codes; code conversion is a later step.
    const std::vector<int> expected = {1, 0, 2, UNDEF_INT, UNDEF_INT};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.output->getIntAt(i), expected[size_t(i)]) << i;

    // Proportions short of 1: a probability above every cumulative sum takes the last class.
    gaussian->setFloatAt(0, 3.0f);
    TgSimAlgTestAccess::makeFaciesByPdf(*rig.alg, *rig.settings, rig.n, IntVector{3, 5, 7},
                                        FloatVector{0.2f, 0.2f, 0.2f}, nullptr, FloatVector(), gaussian.get(),
                                        rig.output.get());
    EXPECT_EQ(rig.output->getIntAt(0), 2);
}

TEST(TgSimTruncation, FractionFactorsWeighTheTrendDistributionBeforeScaling) {
    TgRig rig(Index3(1, 1, 1));
    shared::Ptr<FloatProperty> gaussian = FloatProperty::createByCellSize(rig.n);
    // Trend 1 with m 2 gives (0.5, 0.5); factors (3, 1) make it (0.75, 0.25) after scaling.
    gaussian->setFloatAt(0, static_cast<float>(statsLib::getInvCumNormal(0.7, 0.0, 1.0)));
    TgSimAlgTestAccess::makeFaciesByPdf(*rig.alg, *rig.settings, rig.n, IntVector{5, 7}, FloatVector(),
                                        tgTrendOf(rig.n, 1.0f).get(), FloatVector{3.0f, 1.0f}, gaussian.get(),
                                        rig.output.get());
    // (0.75, 0.25) puts 0.7 inside the first class.
    EXPECT_EQ(rig.output->getIntAt(0), 0);
    TgSimAlgTestAccess::makeFaciesByPdf(*rig.alg, *rig.settings, rig.n, IntVector{5, 7}, FloatVector(),
                                        tgTrendOf(rig.n, 1.0f).get(), FloatVector{1.0f, 1.0f}, gaussian.get(),
                                        rig.output.get());
    // With equal factors, (0.5, 0.5) puts 0.7 into the second class.
    EXPECT_EQ(rig.output->getIntAt(0), 1);
}

// A row of cells whose Gaussian values have the given standard normal probabilities.
shared::Ptr<FloatProperty> tgGaussianOfProbabilities(const Index3& n, const std::vector<double>& p) {
    shared::Ptr<FloatProperty> gaussian = FloatProperty::createByCellSize(n);
    for (size_t c = 0; c < p.size(); ++c)
        gaussian->setFloatAt(int(c), static_cast<float>(statsLib::getInvCumNormal(p[c], 0.0, 1.0)));
    return gaussian;
}

// Cells are visited from the last i down: i = 3, 2, 1, 0. Curve 0 is x / 10 on [0, 10], curve 1 is 1 - x / 10
// on [0, 6] only.
TEST(TgSimTruncation, AttributeCurvesReadTheAttributeAndAnUndefinedAttributeKeepsThePreviousCell) {
    TgRig rig(Index3(4, 1, 1));
    shared::Ptr<Function2> rising = Function2::create(), falling = Function2::create();
    rising->addPoint(0.0, 0.0);
    rising->addPoint(10.0, 1.0);
    falling->addPoint(0.0, 1.0);
    falling->addPoint(6.0, 0.4);
    PtrVector<Function2> curves;
    curves.push_back(rising.get());
    curves.push_back(falling.get());
    shared::Ptr<FloatProperty> attribute = FloatProperty::createByCellSize(rig.n);
    // The attribute is 8 at i = 0 and 2 at i = 2, and undefined at i = 1 and i = 3.
    const std::vector<float> x = {8.0f, UNDEF_FLOAT, 2.0f, UNDEF_FLOAT};
    for (int i = 0; i < 4; ++i) attribute->setFloatAt(i, x[size_t(i)]);
    // i = 3: undefined at the first cell, every class 0, so the last class;
    // i = 2: (0.2, 0.8) picks class 0 at p 0.15;
    // i = 1: undefined, keeps (0.2, 0.8): class 0 again (a fresh all-0 vector would give class 1);
    // i = 0: curve 1 has no value at 8 and counts 0: (1, 0) picks class 0 even at p 0.9.
    shared::Ptr<FloatProperty> gaussian = tgGaussianOfProbabilities(rig.n, {0.9, 0.15, 0.15, 0.5});
    // Curve j gives the weight of class j at the cell's attribute value.
    TgSimAlgTestAccess::makeFaciesBySources(*rig.alg, *rig.settings, rig.n, IntVector{1, 2}, BoolVector(),
                                            attribute.get(), curves, PtrVector<ProbabilityTrend>(), gaussian.get(),
                                            rig.output.get());
    const std::vector<int> expected = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.output->getIntAt(i), expected[size_t(i)]) << i;
}

// Trend 0 is 0.2 everywhere, trend 1 missing, trend 2 a property of 0.6 and 0.2, class 3 has no trend at all:
// (0.25, 0, 0.75, 0) in cell 0 and (0.5, 0, 0.5, 0) in cell 1.
TEST(TgSimTruncation, ProbabilityTrendsAreReadPerCellAndMissingTrendsCountZero) {
    TgRig rig(Index3(2, 1, 1));
    // The trends are built on nodes, one more than the cells in each direction.
    const Index3 nodes(rig.n.i + 1, rig.n.j + 1, rig.n.k + 1);
    shared::Ptr<ProbabilityTrend> constant = ProbabilityTrend::create(nodes);
    constant->initConstant(0.2f);
    shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(rig.n);
    values->setFloatAt(0, 0.6f);
    values->setFloatAt(1, 0.2f);
    shared::Ptr<ProbabilityTrend> byCell = ProbabilityTrend::create(nodes);
    // This trend takes its values from the property, one per cell.
    byCell->initProperty(values.get(), 0, 0);
    PtrVector<ProbabilityTrend> trends;
    trends.push_back(constant.get());
    // The missing trend for class 1 counts as 0.
    trends.push_back(nullptr);
    trends.push_back(byCell.get());
    // Both cells sit at probability 0.3. Cell 0 has the cumulative sums 0.25, 0.25, 1.0 and 1.0,
    // so class 2; cell 1 has 0.5 first, so class 0.
    shared::Ptr<FloatProperty> gaussian = tgGaussianOfProbabilities(rig.n, {0.3, 0.3});
    TgSimAlgTestAccess::makeFaciesBySources(*rig.alg, *rig.settings, rig.n, IntVector{1, 2, 3, 4}, BoolVector(),
                                            nullptr, PtrVector<Function2>(), trends, gaussian.get(), rig.output.get());
    EXPECT_EQ(rig.output->getIntAt(0), 2);
    EXPECT_EQ(rig.output->getIntAt(1), 0);
}

// Flags come from the probability set-up, which may give fewer than there are classes: the missing ones count
// as not trusted. Trends (0.5, 0.2, 0.2) with class 0 trusted become (0.5, 0.25, 0.25); untrusted all, they
// become (0.556, 0.222, 0.222); trusted all, they stay.
TEST(TgSimTruncation, MissingTrustFlagsCountAsNotTrustedRegression) {
    struct TgFlagCase {
        const char* name;
        BoolVector flags;
        // The expected classes are listed for the two cells, which sit at probabilities 0.53 and
        // 0.72.
        std::vector<int> classes;  // at p 0.53 and 0.72
    };
    for (const TgFlagCase& c :
         {TgFlagCase{"first trusted, two missing", BoolVector{true}, {1, 1}}, TgFlagCase{"none", BoolVector(), {0, 1}},
          TgFlagCase{"all trusted", BoolVector{true, true, true}, {1, 2}}}) {
        SCOPED_TRACE(c.name);
        TgRig rig(Index3(2, 1, 1));
        const Index3 nodes(rig.n.i + 1, rig.n.j + 1, rig.n.k + 1);
        PtrVector<ProbabilityTrend> trends;
        std::vector<shared::Ptr<ProbabilityTrend>> owned;
        for (float v : {0.5f, 0.2f, 0.2f}) {
            owned.push_back(ProbabilityTrend::create(nodes));
            owned.back()->initConstant(v);
            trends.push_back(owned.back().get());
        }
        // (0.5, 0.25, 0.25) sums to 0.5 and 0.75, so both probabilities land in class 1. (0.556,
        // 0.222, 0.222) sums to 0.556 and 0.778, giving classes 0 and 1. The raw (0.5, 0.2, 0.2)
        // sums to 0.5 and 0.7, giving classes 1 and 2.
        shared::Ptr<FloatProperty> gaussian = tgGaussianOfProbabilities(rig.n, {0.53, 0.72});
        TgSimAlgTestAccess::makeFaciesBySources(*rig.alg, *rig.settings, rig.n, IntVector{1, 2, 3}, c.flags, nullptr,
                                                PtrVector<Function2>(), trends, gaussian.get(), rig.output.get());
        EXPECT_EQ(rig.output->getIntAt(0), c.classes[0]);
        EXPECT_EQ(rig.output->getIntAt(1), c.classes[1]);
    }
}

TEST(TgSimTruncation, CodeConversionClampsToTheLowestIndexAndTheLastCodeAndKeepsUndefined) {
    TgRig rig(Index3(5, 1, 1));
    const std::vector<int> indices = {0, 1, 2, 5, UNDEF_INT};
    for (int i = 0; i < 5; ++i) rig.output->setIntAt(i, indices[size_t(i)]);
    // Indices below 1 are raised to 1 and indices beyond the last code become the last: 0 and 1
    // give 6, 2 and 5 give 8.
    TgSimAlgTestAccess::convertFaciesCode(*rig.alg, *rig.settings, rig.n, 1, IntVector{4, 6, 8}, rig.output.get());
    const std::vector<int> expected = {6, 6, 8, 8, UNDEF_INT};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.output->getIntAt(i), expected[size_t(i)]) << i;
}

TEST(TgSimPdf, CurvesWithoutTrendOrAttributePropertyAreRefusedSilently) {
    TgRig rig(Index3(1, 1, 1));
    shared::Ptr<FloatProperty> gaussian = FloatProperty::createByCellSize(rig.n);
    EXPECT_FALSE(
        TgSimAlgTestAccess::computePdfWithCurvesOnly(*rig.alg, *rig.settings, IntVector{1, 2}, gaussian.get()));
    EXPECT_TRUE(rig.sink.texts("error").empty());
}

// ---- the driver ----

TEST(TgSimExecute, RegisteredForGlobalProportionsAndFronts) {
    for (int method : {9, 11}) {
        shared::Ptr<BasePropModAlg> alg = PropModAlgRegistry::create(method);
        // Both method numbers must create a driver that narrows to TgSimAlg.
        EXPECT_TRUE(alg && TgSimAlg::narrow(alg.get())) << method;
    }
}

TEST(TgSimExecute, TrendOnlyTurnsBandsIntoTheCodesOfRecordsOneOnward) {
    TgRig rig(Index3(4, 1, 1));
    rig.sourceType(1);
    const std::vector<int> codes = {4, 6, 8};
    for (size_t r = 0; r < 3; ++r) {
        const double half = 100.0 * double(r + 1);
        // The codes are 4, 6 and 8 on squares of half-width 100, 200 and 300.
        rig.settings->getTgsimFacies().push_back(tgRecord(codes[r], tgSquare(half), tgSquare(half)));
    }
    // trendOnly turns the bands straight into codes, without the nested simulation.
    rig.settings->getTgsimGeometry().trendOnly(true);
    rig.settings->doSmooth(true);
    ASSERT_TRUE(rig.alg->execute(*rig.settings));
    // Bands become codes with the lowest index 1: band 0 is raised to index 1, so bands 0 and 1
    // both give 6.
    const std::vector<int> expected = {6, 6, 8, 8};  // bands 0, 1, 2, 2
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.output->getIntAt(i), expected[size_t(i)]) << i;
    EXPECT_TRUE(rig.sink.texts("error").empty());
}

TEST(TgSimExecute, OneRecordIsRefusedAndAnOutputThatIsNoFaciesPropertySilently) {
    TgRig rig(Index3(2, 1, 1));
    rig.settings->getTgsimFacies().push_back(tgRecord(4, tgSquare(100.0), tgSquare(100.0)));
    // A single record is refused with an error message.
    EXPECT_FALSE(rig.alg->execute(*rig.settings));
    EXPECT_EQ(rig.sink.texts("error"), (std::vector<std::string>{"At least 2 facies must be selected"}));

    TgRig floatRun(Index3(2, 1, 1));
    shared::Ptr<FloatProperty> notFacies = FloatProperty::createByCellSize(floatRun.n);
    floatRun.alg->setNewProperty(notFacies.get());
    // A float output is refused, and no error message is sent.
    EXPECT_FALSE(floatRun.alg->execute(*floatRun.settings));
    EXPECT_TRUE(floatRun.sink.texts("error").empty());
}


// The nested simulation runs the stand-alone sgsim, which the library looks for under the application folder:
// the build folder for the scope of a test.
struct TgBuildFolderAsApplication {
    // The application folder is set to the build folder and cleared again on leaving, so no other
    // test sees it.
    TgBuildFolderAsApplication() { sys::setApplicationFolder(CString(BUILD_DIR)); }
    ~TgBuildFolderAsApplication() { sys::setApplicationFolder(CString()); }
};

// What the nested run received, and the field it writes: a stand-in for method 8 that records its settings and
// puts an independent standard normal value (seeded by the cell) into every admitted cell without a value.
struct TgNestedSeen {
    // Each default differs from what the tests expect, so a field the probe never wrote fails the
    // check; for example, the stamp starts at 1 because 0 is expected.
    bool ran = false;
    int method = -1;
    bool doNotTransform = false;
    int variogramType = -1;
    double nugget = 0.0;
    std::string nuggetExpr;
    uint32_t nuggetStamp = 1;
    const DanZoneStyle* dan = nullptr;
    const Property* bcv = nullptr;
    bool fractionDan = true;
    bool trendDan = true;
};
// These are globals because the registry builds the probe from a factory that takes no arguments.
TgNestedSeen tgNestedSeen;
bool tgNestedSucceeds = true;

class TgNestedProbe : public BasePropModAlg {
public:
    // A copy of the probe; it has no state of its own to carry over.
    Shared* duplicate() const override { return new TgNestedProbe(*this); }
    bool execute(const Interpolate3Style& settings) override {
        TgNestedSeen& seen = tgNestedSeen;
        seen.ran = true;
        seen.method = int(settings.getMethod());
        seen.doNotTransform = settings.doNotTransform();
        seen.variogramType = settings.getVariogram().getType();
        // The nugget that the nested settings hold, with its expression and stamp, is captured as
        // seen.
        seen.nugget = settings.getVariogram().getNugget().getStoredValue();
        seen.nuggetExpr = std::string(settings.getVariogram().getNugget().getExpr());
        seen.nuggetStamp = settings.getVariogram().getNugget().getStamp();
        seen.dan = settings.getDanStyle();
        seen.bcv = settings.getKriging().getBCVProperty();
        // This is true if either data-analysis probability switch of the fraction is still on.
        seen.fractionDan = settings.getFraction().useDanVertProb() || settings.getFraction().useDanAttrProb();
        seen.trendDan = settings.getTrend().useDan();
        // The simulation draws the seed it leaves in its settings.
        const_cast<Interpolate3Style&>(settings).getSeed().getSeed().set(999);
        // Every cell is filled through the output property set by the driver.
        Property* field = getOutput();
        int first = 0, last = -1, count = 0;
        // The range of cell indices that the probe walks.
        findCellIndexLimit(&first, &last, &count);
        for (int n = first; n <= last; ++n) {
            // Cells the filter excludes and cells already holding a value, such as conditioning
            // data, are left as they are.
            if (!getFilter().isFilterDef(n) || field->isDefAt(n)) continue;
            uint32_t h = uint32_t(n) * 2654435761u + 12345u;
            h ^= h >> 15;
            h *= 2246822519u;
            h ^= h >> 13;
            // (h % 1000000 + 0.5)/1000000 lies strictly between 0 and 1, so the inverse normal
            // never gets 0 or 1.
            const double u = (double(h % 1000000u) + 0.5) / 1000000.0;
            field->setVirtualAt(n, float(statsLib::getInvCumNormal(u, 0.0, 1.0)));
        }
        // The outcome is whatever the test scope asked for, even though the field is written
        // either way.
        return tgNestedSucceeds;
    }
};

shared::Ptr<BasePropModAlg> makeTgNestedProbe() { return shared::Ptr<BasePropModAlg>(new TgNestedProbe()); }

// Puts the probe in place of method 8 for one test.
struct TgNestedProbeScope {
    // add returns the creator it replaces; saved is set before the constructor body runs, and the
    // destructor puts it back.
    PropModAlgRegistry::Creator saved = PropModAlgRegistry::add(8, &makeTgNestedProbe);
    explicit TgNestedProbeScope(bool succeed) {
        // The globals are reset so that no test sees another test's run.
        tgNestedSeen = TgNestedSeen();
        tgNestedSucceeds = succeed;
    }
    ~TgNestedProbeScope() { PropModAlgRegistry::add(8, saved); }
};

// Method 9 on the rig with facies 1, 2, 3 of 20, 30 and 50 percent, conditioned on the listed cells.
struct TgGlobalRun : TgRig {
    shared::Ptr<IntProperty> conditioning;
    shared::Ptr<LogsInCells> wells;

    TgGlobalRun(const Index3& cells, const std::vector<std::pair<Index3, int>>& data)
        : TgRig(cells), conditioning(IntProperty::createByCellSize(cells)) {
        settings->setMethod(geoEnums::GlobalInterpType(9));
        // getByFaciesCode creates the record when it is missing; fractions are in percent.
        for (const auto& [code, fraction] : std::vector<std::pair<int, double>>{{1, 20.0}, {2, 30.0}, {3, 50.0}})
            settings->getByFaciesCode(code, true)->getFraction().getGlobalFraction().set(fraction);
        std::vector<Index3> listed;
        for (const auto& [cell, code] : data) {
            // Each listed cell gets its code in the conditioning property and becomes one cell of
            // the wells.
            conditioning->setIntAt(cell, code);
            listed.push_back(cell);
        }
        wells = algtest::makeWells({listed});
        alg->setOldProperty(conditioning.get());
        alg->setLogsInCells(wells.get());
    }
};

TEST(TgSimPdf, UpscaledCodesBecomeTheQuantileAtTheMiddleOfTheirClass) {
    TgGlobalRun run(Index3(4, 1, 1),
                    {{Index3(0, 0, 0), 3}, {Index3(1, 0, 0), 5}, {Index3(2, 0, 0), 7}, {Index3(3, 0, 0), 9}});
    shared::Ptr<FloatProperty> gaussian = FloatProperty::createByCellSize(run.n);
    ASSERT_TRUE(TgSimAlgTestAccess::computePdf(*run.alg, *run.settings, IntVector{3, 5, 7},
                                               FloatVector{0.2f, 0.3f, 0.5f}, gaussian.get()));
    // Code 3 spans [0, 0.2], and the middle, 0.1, gives Φ⁻¹(0.1) = -1.28155. Code 5 spans [0.2,
    // 0.5], whose middle 0.35 gives -0.38532. Code 7 spans [0.5, 1], whose middle 0.75 gives
    // 0.67449.
    EXPECT_NEAR(gaussian->getFloatAt(0), -1.28155f, kTgTol);
    EXPECT_NEAR(gaussian->getFloatAt(1), -0.38532f, kTgTol);
    EXPECT_NEAR(gaussian->getFloatAt(2), 0.67449f, kTgTol);
    // Code 9 has no class, so its cell stays undefined.
    EXPECT_FALSE(isDef(gaussian->getFloatAt(3)));
}

TEST(TgSimExecute, NestedRunGetsTheSecondVariogramAndDropsTheDataAnalysisSwitches) {
    TgNestedProbeScope probe(true);
    TgGlobalRun run(Index3(3, 2, 1), {});
    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();
    shared::Ptr<FloatProperty> bcv = FloatProperty::createByCellSize(run.n);
    DsVariogram& variogram = run.settings->getVariogram();
    variogram.setType(1);
    // The second variogram's type and nugget are set apart from the zone's own type 1.
    variogram.setSecondType(3);
    variogram.getSecondNugget().set(0.25);
    variogram.getSecondNugget().setExpr("nugget2");
    run.settings->setDanStyle(dan.get());
    run.settings->getKriging().setBCVProperty(bcv.get());
    run.settings->getTrend().useDan(true);
    run.settings->getSeed().getSeed().set(5);
    // A seed with an expression: after the run, only the nested run's value must remain.
    run.settings->getSeed().getSeed().setExpr("seedExpr");
    ASSERT_TRUE(run.alg->execute(*run.settings)) << ::testing::PrintToString(run.sink.texts("error"));
    const TgNestedSeen& seen = tgNestedSeen;
    ASSERT_TRUE(seen.ran);
    // The nested run is method 8, with transformation off.
    EXPECT_EQ(seen.method, 8);
    EXPECT_TRUE(seen.doNotTransform);
    EXPECT_EQ(seen.variogramType, 3);
    EXPECT_EQ(seen.nugget, 0.25);
    EXPECT_EQ(seen.nuggetExpr, "nugget2");
    // The nested settings' nugget stamp must be 0.
    EXPECT_EQ(seen.nuggetStamp, 0u);
    EXPECT_EQ(seen.dan, dan.get());
    EXPECT_EQ(seen.bcv, bcv.get());
    // The copy has its data-analysis switches off; the zone's own are checked after the run.
    EXPECT_FALSE(seen.fractionDan);
    EXPECT_FALSE(seen.trendDan);
    // The zone keeps the seed the nested run used, as a plain value; its own switches stay.
    EXPECT_EQ(run.settings->getSeed().getSeed().getStoredValue(), 999);
    EXPECT_TRUE(run.settings->getSeed().getSeed().getExpr().IsEmpty());
    EXPECT_TRUE(run.settings->getTrend().useDan());
    // The zone keeps its own variogram type, since the second type went only to the nested
    // settings.
    EXPECT_EQ(run.settings->getVariogram().getType(), 1);
}

TEST(TgSimExecute, NestedRunFailureStillWritesTheSeedBackAndKeepsTheBands) {
    TgNestedProbeScope probe(false);
    TgRig rig(Index3(4, 1, 1));
    rig.sourceType(1);
    for (int r = 0; r < 3; ++r) {
        const double half = 100.0 * (r + 1);
        rig.settings->getTgsimFacies().push_back(tgRecord(4 + 2 * r, tgSquare(half), tgSquare(half)));
    }
    rig.settings->getSeed().getSeed().set(4321);
    // After a failed nested run, the stored value becomes 999 and the expression is cleared.
    rig.settings->getSeed().getSeed().setExpr("1234");
    EXPECT_FALSE(rig.alg->execute(*rig.settings));
    EXPECT_TRUE(tgNestedSeen.ran);
    EXPECT_EQ(rig.settings->getSeed().getSeed().getStoredValue(), 999);
    EXPECT_TRUE(rig.settings->getSeed().getSeed().getExpr().IsEmpty());
    // A failed run keeps the bands and never converts them to codes.
    const std::vector<int> bands = {0, 1, 2, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.output->getIntAt(i), bands[size_t(i)]) << i;
}

TEST(TgSimExecute, CancelDuringTheTrendEndsTheRunSilentlyWithTheBandsWrittenSoFar) {
    TgNestedProbeScope probe(true);
    TgRig rig(Index3(20, 20, 5));
    rig.sourceType(1);
    for (int r = 0; r < 3; ++r) {
        // Squares of half-width 300, 600 and 900 on 400 cells per layer.
        const double half = 300.0 * (r + 1);
        rig.settings->getTgsimFacies().push_back(tgRecord(4 + 2 * r, tgSquare(half), tgSquare(half)));
    }
    rig.settings->getSeed().getSeed().setExpr("1234");
    // The cancel comes at the first progress report of the trend step.
    rig.sink.cancelAfter(1);
    EXPECT_FALSE(rig.alg->execute(*rig.settings));
    EXPECT_TRUE(rig.sink.texts("error").empty());
    EXPECT_TRUE(rig.sink.isBalanced());
    // The nested run never started, and the seed expression was left as it was.
    EXPECT_FALSE(tgNestedSeen.ran);
    EXPECT_EQ(std::string(rig.settings->getSeed().getSeed().getExpr()), "1234");
    // The report came in layer 2: layer 0 holds bands, not yet codes; layer 4 was never reached.
    for (int c = 0; c < 400; ++c) {
        const int band = rig.output->getIntAt(c);
        EXPECT_TRUE(band >= 0 && band <= 2) << c << ": " << band;
    }
    EXPECT_EQ(rig.output->getIntAt(Index3(0, 0, 4)), UNDEF_INT);
}

// The driver's own share with independent normal values in place of the simulation: the classes come out in
// their proportions and every upscaled cell gets its own code back.
TEST(TgSimExecute, TruncationKeepsTheProportionsAndTheUpscaledCodes) {
    TgNestedProbeScope probe(true);
    std::vector<std::pair<Index3, int>> data;
    // Thirty data cells spread over the grid, with codes 1, 2 and 3 in turn.
    for (int w = 0; w < 30; ++w) data.push_back({Index3((w * 7) % 40, (w * 13) % 40, w % 10), 1 + w % 3});
    TgGlobalRun run(Index3(40, 40, 10), data);
    ASSERT_TRUE(run.alg->execute(*run.settings)) << ::testing::PrintToString(run.sink.texts("error"));
    // Every conditioning cell keeps its code.
    for (const auto& [cell, code] : data) EXPECT_EQ(run.output->getIntAt(cell), code);
    std::vector<int> counts(4, 0);
    const int total = 40 * 40 * 10;
    for (int c = 0; c < total; ++c) {
        const int code = run.output->getIntAt(c);
        // Every cell of the zone gets one of the three codes.
        ASSERT_TRUE(code >= 1 && code <= 3) << c;
        ++counts[size_t(code)];
    }
    const std::vector<double> expected = {0.0, 0.2, 0.3, 0.5};
    // Over 16000 cells, each proportion must come within 0.02 of its target.
    for (int code = 1; code <= 3; ++code)
        EXPECT_NEAR(double(counts[size_t(code)]) / total, expected[size_t(code)], 0.02);
}

TEST(TgSimExecute, ThreeFaciesWithoutDataComeOutNearTheirProportions) {
    // The sgsim program is run for real, so the application folder must point at the build folder.
    TgBuildFolderAsApplication application;
    const Index3 n(40, 40, 10);
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(n, Vertex3(100.0, 100.0, 10.0));
    shared::Ptr<IntProperty> output = IntProperty::createByCellSize(n);
    shared::Ptr<IntProperty> conditioning = IntProperty::createByCellSize(n);
    shared::Ptr<TgSimAlg> alg = TgSimAlg::create();
    alg->setPillarGrid(grid.get(), nullptr);
    alg->setNewProperty(output.get());
    alg->setOldProperty(conditioning.get());
    alg->setZone(0, n.k - 1, false);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    settings->setMethod(geoEnums::GlobalInterpType(9));
    settings->doCalculate(true);
    settings->getVariogram().setRange(Vertex3(400.0, 400.0, 40.0));
    const std::vector<std::pair<int, double>> facies = {{1, 0.2}, {2, 0.3}, {3, 0.5}};
    // Fractions are set in percent, 20, 30 and 50.
    for (const auto& [code, fraction] : facies)
        settings->getByFaciesCode(code, true)->getFraction().getGlobalFraction().set(100.0 * fraction);
    ASSERT_TRUE(alg->execute(*settings));
    std::vector<int> counts(4, 0);
    for (int c = 0; c < n.i * n.j * n.k; ++c) {
        const int code = output->getIntAt(c);
        ASSERT_TRUE(code >= 1 && code <= 3) << c;
        ++counts[size_t(code)];
    }
    for (const auto& f : facies)
        EXPECT_NEAR(double(counts[size_t(f.first)]) / (n.i * n.j * n.k), f.second, 0.05) << f.first;
}

struct TgEndToEndCase {
    std::string name;
    int method;
    bool inProcess;
};

class TgSimEndToEnd : public ::testing::TestWithParam<TgEndToEndCase> {};

// Through the run driver's entry on the lower zone (layers 2 .. 5) of a zoned grid, with facies logs upscaled
// into two wells: the upscaled cells keep their codes, every other zone cell gets a code of the classes, the
// other zone stays, the seed keeps its value without expression.
TEST_P(TgSimEndToEnd, FillsTheZoneWithClassCodesAndKeepsTheWells) {
    const TgEndToEndCase& c = GetParam();
    // The route runs the engine in process or as the external program.
    fixtures::EngineRoute route(c.inProcess);
    const Index3 n(6, 5, 6);
    const std::vector<int> zoneLayers = {2, 4};
    shared::Ptr<PillarGrid2> grid = fixtures::makeZonedGrid(n, Vertex3(100.0, 100.0, 10.0), zoneLayers);
    ASSERT_TRUE(grid->createRegularGrid());
    // Method 11 models the codes of records 1 and 2 (6 and 8), never record 0's 4.
    const std::vector<int> classCodes = c.method == 11 ? std::vector<int>{6, 8} : std::vector<int>{1, 2};
    const float first = float(classCodes[0]), second = float(classCodes[1]);
    // Column (0, 0) has codes in layers 2 to 5, and column (4, 3) in layers 2, 3 and 5.
    const std::vector<fixtures::VerticalWell> wells = {
        {Index2(0, 0), {{2, first}, {3, first}, {4, second}, {5, first}}},
        {Index2(4, 3), {{2, second}, {3, second}, {5, first}}},
    };
    shared::Ptr<IntProperty> conditioning = IntProperty::createByCellSize(n);
    fixtures::UpscaledVerticalWells upscaled;
    fixtures::upscaleVerticalWells(*grid, wells, zoneLayers, 2.0, true, conditioning.get(), upscaled);
    // A fatal failure inside the upscaling helper stops the test here.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    shared::Ptr<IntProperty> output = IntProperty::createByCellSize(n);
    // The first two layers, 6·5·2 = 60 cells, get 9 so that any write outside the zone shows.
    for (int cell = 0; cell < n.i * n.j * 2; ++cell) output->setIntAt(cell, 9);
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();
    driver->setPillarGrid(grid.get(), nullptr);
    driver->setNewProperty(output.get());
    driver->setOldProperty(conditioning.get());
    driver->setLogsInCells(upscaled.records.get());
    // The run works on layers 2 to 5 only.
    driver->setZone(2, 5, false);
    driver->setZoneName("Z2");
    driver->setExtZoneName("Z2");
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    settings->setMethod(geoEnums::GlobalInterpType(c.method));
    settings->doCalculate(true);
    settings->removeEngineFiles(true);
    settings->getVariogram().setRange(Vertex3(300.0, 300.0, 20.0));
    settings->getSeed().getSeed().set(77);
    // The seed is 77 with an expression; afterwards it must be a plain 77.
    settings->getSeed().getSeed().setExpr("seed");
    if (c.method == 11) {
        settings->getTgsimGeometry().setSourceType(DsTgsimGeometry::SourceType(1));
        settings->getTgsimGeometry().useSpline(false);
        const std::vector<int> codes = {4, 6, 8};
        for (size_t r = 0; r < codes.size(); ++r) {
            // Codes 4, 6 and 8 on squares of half-width 150, 300 and 450.
            const double half = 150.0 * double(r + 1);
            settings->getTgsimFacies().push_back(tgRecord(codes[r], tgSquare(half), tgSquare(half)));
        }
    } else {
        // Method 9 uses codes 1 and 2, with fractions of 40 and 60 percent.
        for (const auto& [code, fraction] : std::vector<std::pair<int, double>>{{1, 40.0}, {2, 60.0}})
            settings->getByFaciesCode(code, true)->getFraction().getGlobalFraction().set(fraction);
    }
    ms::RecordingSink sink;
    ms::ScopedSink scoped{sink};
    ASSERT_TRUE(driver->mainExecute(settings.get(), true)) << ::testing::PrintToString(sink.texts("error"));
    EXPECT_TRUE(sink.texts("error").empty());
    for (const fixtures::VerticalWell& well : wells)
        for (const auto& [k, code] : well.values)
            EXPECT_EQ(output->getIntAt(Index3(well.column.i, well.column.j, k)), int(code))
                << well.column.i << " " << k;
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const int code = output->getIntAt(Index3(i, j, k));
                // The other zone's cells keep the preset 9.
                if (k < 2)
                    EXPECT_EQ(code, 9);
                else
                    EXPECT_TRUE(code == classCodes[0] || code == classCodes[1]) << i << " " << j << " " << k;
            }
    // The seed keeps its value, 77, but loses its expression.
    EXPECT_EQ(settings->getSeed().getSeed().getStoredValue(), 77);
    EXPECT_TRUE(settings->getSeed().getSeed().getExpr().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Methods, TgSimEndToEnd,
                         ::testing::Values(TgEndToEndCase{"global proportions in process", 9, true},
                                           TgEndToEndCase{"global proportions by the program", 9, false},
                                           TgEndToEndCase{"fronts in process", 11, true},
                                           TgEndToEndCase{"fronts by the program", 11, false}),
                         [](const auto& info) { return fixtures::caseName(info.param.name); });

}  // namespace
