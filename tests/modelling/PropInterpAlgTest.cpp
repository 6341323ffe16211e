// The interpolation algorithm with fake interpolators that record what they are given.
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropInterpAlg.h"
#include "host/geometry/Interpolator2.h"
#include "host/math/Undef.h"
#include "host/util/RecordingSink.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using algtest::makeWells;

// What the fakes were given, shared by the test and the interpolator the settings make.
struct Journal {
    // Each start call appends an empty list and each later add goes into the last one, so an empty
    // list is a target that received no point.
    std::vector<std::vector<Vertex3>> pointsPerStart;  // incremental: the points added after each start
    std::vector<Vertex3> targets;
    // load pushes the count before it returns, so a failing load is counted too; {2, 1} means one
    // load of two points and then one of one.
    std::vector<int> loads;  // one-system: the point count of each load
    std::vector<Vertex3> loaded;
    // Compared with loads.size() before the push, so 1 makes the second load fail; the default -1
    // matches no size.
    int failLoad = -1;  // the load (0-based) that fails
    // Counts calls to FakeStyle::createInterpolator.
    int created = 0;
};

// Incremental: the sum of the added values; undefined without a point.
class FakeIncremental : public Interpolator2 {
public:
    explicit FakeIncremental(Journal& journal) : journal_(journal) {}
    // Resets the sum and the count, so each target's value comes only from the points added after
    // its own start.
    void start(const Vertex3& target) override {
        journal_.targets.push_back(target);
        journal_.pointsPerStart.emplace_back();
        sum_ = 0.0;
        n_ = 0;
    }
    void add(const Vertex3& point, float value) override {
        journal_.pointsPerStart.back().push_back(point);
        sum_ += value;
        ++n_;
    }

protected:
    // Returns the sum rather than a mean, so a cell holding old(a) + old(b) shows exactly which
    // records reached it; the tests expect a cell with no point to stay undefined.
    double calculate() const override { return n_ ? sum_ : UNDEF_DOUBLE; }

private:
    Journal& journal_;
    double sum_ = 0.0;
    int n_ = 0;
};

// One system: the mean of the loaded values, variance 0.25.
class FakeOneSystem : public Interpolator2 {
public:
    explicit FakeOneSystem(Journal& journal) : journal_(journal) {}
    // With this true, start and add do nothing and values come only through load and interpolate.
    bool isOneSystem() const override { return true; }
    void start(const Vertex3&) override {}
    void add(const Vertex3&, float) override {}
    bool load(const Vertex3* points, int count, const float* values) override {
        // Decided before the push: the load whose 0-based number equals failLoad returns false.
        const bool ok = int(journal_.loads.size()) != journal_.failLoad;
        journal_.loads.push_back(count);
        journal_.loaded.assign(points, points + count);
        mean_ = 0.0;
        // Each value is divided by count, so values 2 and 12 give a mean of 7; with count 0 the
        // loop does not run and the mean stays 0.
        for (int n = 0; n < count; ++n) mean_ += values[n] / count;
        return ok;
    }

protected:
    // Always undefined; this fake gives values only through interpolate.
    double calculate() const override { return UNDEF_DOUBLE; }
    double interpolate(const Vertex3& target, double* variance) const override {
        journal_.targets.push_back(target);
        // A fixed 0.25 lets the tests tell a written variance from an undefined one.
        if (variance) *variance = 0.25;
        return mean_;
    }

private:
    Journal& journal_;
    double mean_ = 0.0;
};

// None makes createInterpolator return a null pointer, the case where execute must fail.
enum class Kind { None, Incremental, OneSystem };

class FakeStyle : public Interpolate3Style {
public:
    // The bool argument is ignored; each call counts in the journal and hands out a new raw object
    // that shares that journal.
    Interpolator2* createInterpolator(bool) const override {
        ++journal.created;
        switch (kind) {
        case Kind::Incremental: return new FakeIncremental(journal);
        case Kind::OneSystem: return new FakeOneSystem(journal);
        default: return nullptr;
        }
    }
    Kind kind = Kind::Incremental;
    // Mutable because createInterpolator is const and still writes to it.
    mutable Journal journal;
};

// Subclassed only to make the protected getUpscaled reachable, so a test can move an upscaled
// record before a run.
class OpenInterpAlg : public PropInterpAlg {
public:
    static shared::Ptr<OpenInterpAlg> make() { return shared::Ptr<OpenInterpAlg>(new OpenInterpAlg()); }
    using PropInterpAlg::getUpscaled;
};

// A 3 x 4 x 5 box grid (100 x 50 x 10 m cells), conditioning value n + 1 at linear index n, undefined output.
struct InterpZone {
    static constexpr int NI = 3, NJ = 4, NK = 5;
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(Index3(NI, NJ, NK), Vertex3(100.0, 50.0, 10.0), Vertex3(1.0e6, 2.0e6, -2000.0));
    // Conditioning value n + 1 at linear index n, so every value is distinct and non-zero and a
    // sum identifies the records behind it.
    shared::Ptr<FloatProperty> old = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
    shared::Ptr<FloatProperty> variance = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
    shared::Ptr<OpenInterpAlg> alg = OpenInterpAlg::make();
    shared::Ptr<FakeStyle> style{new FakeStyle()};
    shared::Ptr<LogsInCells> wells;

    // horizontal chooses between the horizontal and the layer-following mode; d is the variogram's
    // vertical range, the distance limit under test.
    explicit InterpZone(const std::vector<Index3>& wellCells, bool horizontal, double d) {
        for (int n = 0; n < old->getNoCells(); ++n) old->setFloatAt(n, float(n + 1));
        wells = makeWells({wellCells});
        // No mask is given.
        alg->setPillarGrid(grid.get(), nullptr);
        alg->setNewProperty(output.get());
        alg->setOldProperty(old.get());
        alg->setLogsInCells(wells.get());
        alg->setZone(0, NK - 1, false);
        style->isHorizontal(horizontal);
        DsVariogram& variogram = style->getVariogram();
        // The horizontal ranges of 1000 m exceed the whole 300 x 200 m grid, so only the vertical
        // range d limits which records a cell uses.
        variogram.setRange(Vertex3(1000.0, 1000.0, d));
        // Variance output is on in every zone; the tests check whether each interpolator kind
        // actually writes it.
        style->useKrigingVarianceOutput(true);
        style->setVarianceProperty(variance.get());
    }
    float at(int i, int j, int k) const { return output->getAtCell(Index3(i, j, k)); }
    float oldAt(int i, int j, int k) const { return old->getAtCell(Index3(i, j, k)); }
    // Counts defined cells of layer k, from 0 to NI * NJ = 12.
    int definedInLayer(const FloatProperty& p, int k) const {
        int n = 0;
        for (int j = 0; j < NJ; ++j)
            for (int i = 0; i < NI; ++i) n += isDef(p.getAtCell(Index3(i, j, k)));
        return n;
    }
};

// The zone settings hand the smart variogram's vertical range to the interpolator they make.
TEST(Interpolate3StyleInterpolator, CarriesTheVerticalRange) {
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    style->getVariogram().setRange(Vertex3(500.0, 500.0, 25.0));
    // Codes 6 and 7 are cast to the method enum; the test expects 6 to give a one-system
    // interpolator and 7 not.
    for (int method : {6, 7}) {
        style->setMethod(static_cast<geoEnums::GlobalInterpType>(method));
        // The real style returns a raw pointer, which the unique_ptr deletes.
        std::unique_ptr<Interpolator2> interpolator(style->createInterpolator(false));
        ASSERT_TRUE(interpolator);
        EXPECT_EQ(interpolator->isOneSystem(), method == 6);
        // The vertical range 25 set on the variogram is expected as the interpolator's maximum
        // vertical distance.
        EXPECT_EQ(interpolator->getMaxVerticalDistance(), 25.0);
    }
}

TEST(PropInterpAlgIdentity, ClassIdDuplicateAndNarrow) {
    shared::Ptr<PropInterpAlg> alg = PropInterpAlg::create();
    EXPECT_STREQ(alg->getClassId(), "PropInterpAlg");
    EXPECT_STREQ(alg->getBaseClassId(1), "BasePropModAlg");
    EXPECT_TRUE(alg->isA(BasePropModAlg::ID));
    // duplicate of a PropInterpAlg gives a value that tests true; of another algorithm type it
    // gives one that tests false.
    EXPECT_TRUE(PropInterpAlg::duplicate(alg.get()));
    algtest::RunState other;
    EXPECT_FALSE(PropInterpAlg::duplicate(other.alg.get()));
    // narrow of an object that is not a PropInterpAlg gives a null pointer.
    EXPECT_EQ(PropInterpAlg::narrow(static_cast<Identifyable*>(other.alg.get())), nullptr);
}

TEST(PropInterpAlgHorizontal, ZeroDistanceUsesRecordsStrictlyInsideTheCell) {
    InterpZone run({Index3(1, 1, 2)}, true, 0.0);
    // Layer 2 of cells 10 m thick with the top at -2000 spans -2020 to -2030, with centre -2025.
    const Window3 cell = run.grid->getCellLimit(Index3(0, 0, 2));
    // A reference into the algorithm's records, so setCenter changes what the next execute uses.
    Cell3InfoArray& records = run.alg->getUpscaled();
    ASSERT_EQ(records.size(), 1u);
    Vertex3 centre = records[0].getCenter();

    // Exactly at the top of layer 2 (the base of the layer above): used by no cell.
    centre.z = cell.hi.z;
    records[0].setCenter(centre);
    ASSERT_TRUE(run.alg->execute(*run.style));
    for (int k = 0; k < InterpZone::NK; ++k) EXPECT_EQ(run.definedInLayer(*run.output, k), 0) << k;

    // Strictly inside: every cell of layer 2 uses it, with its offset from the cell centre.
    centre.z = cell.hi.z - 1.0;
    records[0].setCenter(centre);
    // A fresh journal so only the second run's starts and points are checked.
    run.style->journal = Journal();
    ASSERT_TRUE(run.alg->execute(*run.style));
    EXPECT_EQ(run.definedInLayer(*run.output, 2), InterpZone::NI * InterpZone::NJ);
    EXPECT_EQ(run.definedInLayer(*run.output, 1), 0);
    const Vertex3 c00 = run.grid->getCellCenter(Index3(0, 0, 2));
    // One point reached the cell, so the summing fake returns exactly the record's conditioning
    // value.
    EXPECT_FLOAT_EQ(run.at(0, 0, 2), run.oldAt(1, 1, 2));
    // Only layer 2's cells received the point, at its offset from their (common) centre height.
    int seen = 0;
    for (const std::vector<Vertex3>& added : run.style->journal.pointsPerStart) {
        if (added.empty()) continue;
        ASSERT_EQ(added.size(), 1u);
        EXPECT_DOUBLE_EQ(added[0].z, centre.z - c00.z);
        ++seen;
    }
    // Targets are given at height 0, with points placed relative to the target's centre height.
    for (const Vertex3& target : run.style->journal.targets) EXPECT_EQ(target.z, 0.0);
    EXPECT_EQ(seen, InterpZone::NI * InterpZone::NJ);
    // The incremental fake yields no variance, so none is written even with the output switched
    // on.
    EXPECT_EQ(run.definedInLayer(*run.variance, 2), 0);  // no variance in this geometry
}

TEST(PropInterpAlgHorizontal, AnOffsetOfExactlyTheDistanceIsIgnored) {
    // Records at layer centres 10 m apart: with d = 10 only the own layer, with d = 15 the neighbours too.
    for (const auto& [d, layers] : std::vector<std::pair<double, std::vector<int>>>{{10.0, {2}}, {15.0, {1, 2, 3}}}) {
        InterpZone run({Index3(1, 1, 2)}, true, d);
        ASSERT_TRUE(run.alg->execute(*run.style));
        for (int k = 0; k < InterpZone::NK; ++k) {
            const bool expected = std::find(layers.begin(), layers.end(), k) != layers.end();
            EXPECT_EQ(run.definedInLayer(*run.output, k), expected ? InterpZone::NI * InterpZone::NJ : 0)
                << d << " " << k;
        }
    }
}

TEST(PropInterpAlgHorizontal, DefinedCellsStayAndUnsuitableInterpolatorsFailSilently) {
    InterpZone run({Index3(1, 1, 2)}, true, 15.0);
    // A defined value already in the output must survive the run.
    run.output->setFloatAt(0, -5.0f);
    // Kept to show that the cell was undefined before 42 was written into it.
    const float before = run.output->getAtCell(Index3(2, 3, 2));
    run.output->setAtCell(Index3(2, 3, 2), 42.0f);
    ASSERT_TRUE(run.alg->execute(*run.style));
    EXPECT_EQ(run.output->getFloatAt(0), -5.0f);
    EXPECT_EQ(run.at(2, 3, 2), 42.0f);
    EXPECT_FALSE(isDef(before));

    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // In horizontal mode a missing interpolator and a one-system one both make execute return
    // false, and the test expects no error message and no written cell.
    for (Kind kind : {Kind::None, Kind::OneSystem}) {
        InterpZone fresh({Index3(1, 1, 2)}, true, 15.0);
        fresh.style->kind = kind;
        EXPECT_FALSE(fresh.alg->execute(*fresh.style));
        EXPECT_EQ(fresh.definedInLayer(*fresh.output, 2), 0);
    }
    EXPECT_EQ(sink.count("error"), 0);
}

TEST(PropInterpAlgFollow, ZeroDistanceTakesTheSameLayerOnlyCentredOnThePoints) {
    // Follow mode with d = 0: two records in layer 1 and one in layer 3.
    InterpZone run({Index3(0, 0, 1), Index3(2, 3, 1), Index3(1, 1, 3)}, false, 0.0);
    run.output->setAtCell(Index3(1, 2, 1), 42.0f);
    ASSERT_TRUE(run.alg->execute(*run.style));
    for (int k : {0, 2, 4}) EXPECT_EQ(run.definedInLayer(*run.output, k), 0) << k;
    EXPECT_EQ(run.definedInLayer(*run.output, 3), InterpZone::NI * InterpZone::NJ);
    EXPECT_EQ(run.at(1, 2, 1), 42.0f);
    // Both layer-1 records reach every cell of layer 1, so the summing fake returns old(0,0,1) +
    // old(2,3,1).
    EXPECT_FLOAT_EQ(run.at(0, 1, 1), run.oldAt(0, 0, 1) + run.oldAt(2, 3, 1));
    EXPECT_FLOAT_EQ(run.at(2, 2, 3), run.oldAt(1, 1, 3));

    // Layer 1's points and targets are shifted by the middle of the points' window, z 0.
    const Vertex3 a = run.grid->getCellCenter(Index3(0, 0, 1));
    const Vertex3 b = run.grid->getCellCenter(Index3(2, 3, 1));
    // The two records are two 100 m cells apart in i, so each one's x offset from the window's
    // middle is 100 m in size.
    const double cx = 0.5 * (a.x + b.x), cy = 0.5 * (a.y + b.y);
    const Journal& journal = run.style->journal;
    ASSERT_FALSE(journal.pointsPerStart.empty());
    ASSERT_EQ(journal.pointsPerStart[0].size(), 2u);
    EXPECT_NEAR(journal.pointsPerStart[0][0].x, a.x - cx, 1e-6);
    EXPECT_NEAR(journal.pointsPerStart[0][0].y, a.y - cy, 1e-6);
    EXPECT_EQ(journal.pointsPerStart[0][0].z, 0.0);
    // The first start belongs to layer 1's first cell, so layer 0, which has no record, produced
    // no start call.
    const Vertex3 first = run.grid->getCellCenter(Index3(0, 0, 1));
    EXPECT_NEAR(journal.targets[0].x, first.x - cx, 1e-6);
    EXPECT_NEAR(journal.targets[0].y, first.y - cy, 1e-6);
    EXPECT_EQ(run.definedInLayer(*run.variance, 1), 0);  // incremental: no variance
}

TEST(PropInterpAlgFollow, PositiveDistanceCountsRecordsByTheirColumnsDepth) {
    // One record in layer 2; with d = 15 it counts in layers 1 to 3 at its column's depth there.
    InterpZone run({Index3(1, 1, 2)}, false, 15.0);
    ASSERT_TRUE(run.alg->execute(*run.style));
    for (int k = 0; k < InterpZone::NK; ++k)
        EXPECT_EQ(run.definedInLayer(*run.output, k), k >= 1 && k <= 3 ? InterpZone::NI * InterpZone::NJ : 0) << k;
    const Journal& journal = run.style->journal;
    const double z = run.grid->getCellCenter(Index3(1, 1, 2)).z;
    const double h1 = run.grid->getCellCenterDepth(Index3(1, 1, 1), false);
    ASSERT_FALSE(journal.pointsPerStart.empty());
    // The point's height is the column's centre depth in layer 1 minus the record's z.
    EXPECT_NEAR(journal.pointsPerStart.front()[0].z, h1 - z, 1e-9);  // layer 1 is the first with points
}

TEST(PropInterpAlgFollow, OneSystemLoadsOncePerLayerAndWritesTheVariance) {
    InterpZone run({Index3(0, 0, 1), Index3(2, 3, 1), Index3(1, 1, 3)}, false, 0.0);
    run.style->kind = Kind::OneSystem;
    ASSERT_TRUE(run.alg->execute(*run.style));
    // One load per layer with records: two points for layer 1, one for layer 3; layers without
    // records load nothing.
    EXPECT_EQ(run.style->journal.loads, (std::vector<int>{2, 1}));
    // The one-system fake returns the mean of the loaded values.
    EXPECT_FLOAT_EQ(run.at(1, 2, 1), 0.5f * (run.oldAt(0, 0, 1) + run.oldAt(2, 3, 1)));
    // Only the one-system fake gives a variance, and it is written to all 12 cells of each layer
    // it fills.
    EXPECT_EQ(run.definedInLayer(*run.variance, 1), InterpZone::NI * InterpZone::NJ);
    EXPECT_FLOAT_EQ(run.variance->getAtCell(Index3(1, 2, 1)), 0.25f);
    EXPECT_EQ(run.definedInLayer(*run.variance, 0), 0);

    // Without the variance switch nothing goes to the variance property.
    InterpZone off({Index3(1, 1, 3)}, false, 0.0);
    off.style->kind = Kind::OneSystem;
    // With the variance switch off nothing is written to the variance property, although the
    // interpolator still gives 0.25.
    off.style->useKrigingVarianceOutput(false);
    ASSERT_TRUE(off.alg->execute(*off.style));
    EXPECT_EQ(off.definedInLayer(*off.variance, 3), 0);
}

TEST(PropInterpAlgFollow, AnUnstableLayerEndsTheRunKeepingEarlierLayers) {
    InterpZone run({Index3(0, 0, 1), Index3(1, 1, 3)}, false, 0.0);
    run.style->kind = Kind::OneSystem;
    // The second load, for layer 3, fails.
    run.style->journal.failLoad = 1;
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_FALSE(run.alg->execute(*run.style));
    // The failure is reported once, as this error text.
    EXPECT_EQ(sink.texts("error"),
              (std::vector<std::string>{
                  "The kriging algorithm is unstable.\nCheck input data or parameters in your settings."}));
    // Layer 1, finished before the failing load, keeps its values; layer 3 stays undefined.
    EXPECT_EQ(run.definedInLayer(*run.output, 1), InterpZone::NI * InterpZone::NJ);
    EXPECT_EQ(run.definedInLayer(*run.output, 3), 0);
    // isBalanced checks that every scope the run opened on the sink was closed, even on the
    // failure path.
    EXPECT_TRUE(sink.isBalanced());

    InterpZone none({Index3(0, 0, 1)}, false, 0.0);
    none.style->kind = Kind::None;
    // A missing interpolator in follow mode also makes execute return false.
    EXPECT_FALSE(none.alg->execute(*none.style));
}

// 10 x 10 x 3 cells: progress at every 100 considered cells; a cancel ends the run with false, scopes popped.
TEST(PropInterpAlgProgress, EveryHundredConsideredCellsAndCancel) {
    for (bool horizontal : {true, false}) {
        // 10 x 10 x 3 gives 300 cells, so progress is expected at 100, 200 and 300.
        const Index3 size(10, 10, 3);
        shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(size, Vertex3(10.0, 10.0, 5.0));
        shared::Ptr<FloatProperty> old = FloatProperty::createByCellSize(size);
        shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(size);
        old->setAtCell(Index3(4, 4, 1), 1.0f);
        shared::Ptr<LogsInCells> wells = makeWells({{Index3(4, 4, 1)}});
        shared::Ptr<OpenInterpAlg> alg = OpenInterpAlg::make();
        alg->setPillarGrid(grid.get(), nullptr);
        alg->setNewProperty(output.get());
        alg->setOldProperty(old.get());
        alg->setLogsInCells(wells.get());
        alg->setZone(0, 2, false);
        shared::Ptr<FakeStyle> style(new FakeStyle());
        style->isHorizontal(horizontal);
        // A vertical range of 100 m covers all three 5 m layers, so every cell has the record in
        // reach.
        style->getVariogram().setRange(Vertex3(1000.0, 1000.0, 100.0));
        {
            ms::RecordingSink sink;
            ms::ScopedSink scoped(sink);
            ASSERT_TRUE(alg->execute(*style));
            EXPECT_EQ(sink.texts("progress"), (std::vector<std::string>{"100/300", "200/300", "300/300"}));
            EXPECT_TRUE(sink.isBalanced());
        }
        // A fresh output so the count below sees only what the cancelled run wrote.
        shared::Ptr<FloatProperty> second = FloatProperty::createByCellSize(size);
        alg->setNewProperty(second.get());
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        // The sink is set to cancel, so the run is expected to stop partway, returning false.
        sink.cancelAfter(1);
        EXPECT_FALSE(alg->execute(*style));
        EXPECT_TRUE(sink.isBalanced());
        int written = 0;
        for (int n = 0; n < second->getNoCells(); ++n) written += isDef(second->getFloatAt(n));
        // Some but not all 300 cells are written: the cancel stops the run partway without undoing
        // what was already written.
        EXPECT_GT(written, 0);
        EXPECT_LT(written, 300);
    }
}

}  // namespace
