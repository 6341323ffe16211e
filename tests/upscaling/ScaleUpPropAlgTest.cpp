/*
 * Tests the property upscaling algorithm on small box, perturbed and pinched grids: averaging
 * methods and weights, which of a parent query and down-scaling applies in execute and in
 * execute2, multi-property runs against single ones, input checks, cancellation, copying, hole
 * filling and pinched cells. TestAlg overrides the engine factory so tests can count engine builds
 * and shrink the pools. Every run first sets the zone map and the top/base zone indices on the
 * algorithm, then calls execute or execute2. Expected values are either hand-worked numbers or
 * come from plainWeightedMean over cell volumes read from the source grid.
 */
#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/ScaleUpPropAlg.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "host/math/Undef.h"
#include "host/simgrid/ISimParentQuery.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Relative tolerance for expectNear; for expected values near zero it acts as an absolute 1e-6.
constexpr double kRelTol = 1e-6;
const float U = UNDEF_FLOAT;

// An algorithm whose engine pools the test chooses and whose engine builds it counts.
class TestAlg : public ScaleUpPropAlg {
public:
    using ScaleUpPropAlg::ScaleUpPropAlg;
    // Counts createEngine calls; a copy carries the count over, so tests clear it on a copy.
    int engines = 0;
    // Pool size handed to the engine in place of the requested 512; setting 6 forces the overflow
    // path tested below.
    int poolSize = 512;

protected:
    // Checks the sizes and flag the algorithm asks for, then builds the engine with the test's
    // pool size instead.
    std::unique_ptr<NewIntersectionAlg> createEngine(int tetras, int vertices, bool ignoreNegative) override {
        ++engines;
        EXPECT_EQ(tetras, 512);
        EXPECT_EQ(vertices, 512);
        EXPECT_TRUE(ignoreNegative);
        return std::make_unique<NewIntersectionAlg>(poolSize, poolSize, ignoreNegative);
    }
};

// Source cells listed per target cell.
class ListParentQuery : public Qmk::Trov::SimGrid::ISimParentQuery {
public:
    explicit ListParentQuery(std::vector<std::vector<int>> children) : children_(std::move(children)) {}
    // No target reports a parent cell; only the source-cell lists drive the query.
    int getParentCellIndex(int) const override { return -1; }
    // Targets outside the list report zero source cells.
    int getNoSourceCells(int target) const override {
        return target >= 0 && target < static_cast<int>(children_.size())
                   ? static_cast<int>(children_[static_cast<size_t>(target)].size())
                   : 0;
    }
    // Callers must keep position below getNoSourceCells(target), as no bounds are checked here.
    int getSourceCellIndex(int target, int position) const override {
        return children_[static_cast<size_t>(target)][static_cast<size_t>(position)];
    }

private:
    std::vector<std::vector<int>> children_;
};

// Fills cells in index order; cells past the end of values are undefined, so an empty list gives
// an all-undefined property.
shared::Ptr<FloatProperty> makeProperty(const Index3& cells, const std::vector<float>& values) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(cells);
    for (int n = 0; n < p->getSize(); ++n)
        p->setFloatAt(n, n < static_cast<int>(values.size()) ? values[static_cast<size_t>(n)] : U);
    return p;
}

std::vector<float> valuesOf(const Property& p) {
    std::vector<float> out;
    // Reads every cell through getVirtualAt, in index order.
    for (int n = 0; n < p.getSize(); ++n) out.push_back(p.getVirtualAt(n));
    return out;
}

// Compares stored bytes rather than using float ==, so the result does not hinge on how undefined
// values compare as floats; sizes must match first.
bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

void expectNear(double actual, double expected) {
    // The tolerance grows with the expected magnitude: 3.0 allows 3e-6, while 0.25 still allows
    // 1e-6.
    EXPECT_NEAR(actual, expected, kRelTol * std::max(1.0, std::fabs(expected)));
}

// One 2 x 1 x 1 m target cell over two unit source cells.
struct TwoCellFixture {
    shared::Ptr<PillarGrid2> target = fixtures::makeBoxGrid(Index3(1, 1, 1), Vertex3(2.0, 1.0, 1.0));
    shared::Ptr<PillarGrid2> source = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(1.0, 1.0, 1.0));
    shared::Ptr<ScaleUpPropStyle> settings = ScaleUpPropStyle::create();

    // Returns the algorithm by value with one zone-map entry and one top/base zone; settings is
    // what execute reads.
    TestAlg makeAlg(const Qmk::Trov::SimGrid::ISimParentQuery* query = nullptr) {
        TestAlg alg(target.get(), source.get(), nullptr, settings.get(), query);
        alg.setZoneMap(IntVector{0}, IntVector{1});
        alg.setTopBaseZoneIndices(IntVector{0}, IntVector{0});
        return alg;
    }
};

// One row of the averaging table: style settings for execute2, two source values, optional weight
// values and the expected target value.
struct AverageCase {
    std::string name;
    int method;
    bool usePower;
    double exponent;
    bool useMinimum;
    double minimum;
    float v0, v1;
    bool withWeights;
    float w0, w1;
    double expected;
    bool hostToo;  // execute gives the same
};

using fixtures::PrintTo;

class ScaleUpAverages : public ::testing::TestWithParam<AverageCase> {};

TEST_P(ScaleUpAverages, OneTargetCellOverTwoUnitCells) {
    const AverageCase& c = GetParam();
    TwoCellFixture f;
    shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
    // Power and minimum settings go only on the style passed to execute2.
    style->setAverageMethod(mathEnums::AverageMethod(c.method));
    style->usePowerMethod(c.usePower);
    style->setPowerExpon(c.exponent);
    style->useMinimum(c.useMinimum);
    style->setMinimumValue(c.minimum);
    // execute reads the algorithm's own settings, into which only the averaging method is copied,
    // so rows that need power or a minimum set hostToo to false.
    f.settings->setAverageMethod(mathEnums::AverageMethod(c.method));
    shared::Ptr<FloatProperty> source = makeProperty(Index3(2, 1, 1), {c.v0, c.v1});
    shared::Ptr<FloatProperty> weight = makeProperty(Index3(2, 1, 1), {c.w0, c.w1});
    shared::Ptr<FloatProperty> target = makeProperty(Index3(1, 1, 1), {U});
    BaseVector<const Property*> weights;
    if (c.withWeights) weights.push_back(weight.get());

    TestAlg alg = f.makeAlg();
    // One write flag per target property; true lets the result be stored.
    BoolVector write{ByteBool(true)};
    ASSERT_TRUE(alg.execute2(BaseVector<Property*>{target.get()}, BaseVector<const Property*>{source.get()},
                             BaseVector<const ScaleUpPropStyle*>{style.get()},
                             BaseVector<BaseVector<const Property*>>{weights}, false, write));
    expectNear(target->getFloatAt(0), c.expected);
    if (!c.hostToo) return;
    // Resetting the target keeps the second check from passing on the execute2 result.
    target->setFloatAt(0, U);
    ASSERT_TRUE(alg.execute(target.get(), source.get(), weights));
    expectNear(target->getFloatAt(0), c.expected);
}

// Worked rows: Arithmetic (2 + 4) / 2 = 3; WeightedSum 2 + 4 = 6; WeightProperties (2·2 + 4·3) /
// (2 + 3) = 3.2; an undefined weight gives 3.5 = (2 + 12) / 4, as if it were 1; a zero weight
// gives 12 / 3 = 4. ArithmeticWithLimit gives 0.25 = 0.5 / 2 and PowerTwoWithLimit sqrt(0.6² / 2),
// so in each the lower cell adds nothing; power −1 with a zero value and two undefined values both
// give 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ScaleUpAverages,
    ::testing::Values(
        AverageCase{"Arithmetic", 0, false, 1.0, false, 0.0, 2.0f, 4.0f, false, 0, 0, 3.0, true},
        AverageCase{"WeightedSum", 3, false, 1.0, false, 0.0, 2.0f, 4.0f, false, 0, 0, 6.0, true},
        AverageCase{"PowerTwoWithLimit", 0, true, 2.0, true, 0.5, 0.5f, 0.6f, false, 0, 0, std::sqrt(0.18), false},
        AverageCase{"PowerMinusOneWithZero", 0, true, -1.0, false, 0.0, 0.0f, 5.0f, false, 0, 0, 0.0, false},
        AverageCase{"ArithmeticWithLimit", 0, false, 1.0, true, 0.5, 0.4f, 0.5f, false, 0, 0, 0.25, false},
        AverageCase{"BothUndefined", 0, false, 1.0, false, 0.0, U, U, false, 0, 0, 0.0, true},
        AverageCase{"WeightProperties", 0, false, 1.0, false, 0.0, 2.0f, 4.0f, true, 2.0f, 3.0f, 3.2, true},
        AverageCase{"UndefinedWeightIsPassedOver", 0, false, 1.0, false, 0.0, 2.0f, 4.0f, true, U, 3.0f, 3.5, true},
        AverageCase{"ZeroWeightDropsTheValue", 0, false, 1.0, false, 0.0, 2.0f, 4.0f, true, 0.0f, 3.0f, 4.0, true}),
    [](const ::testing::TestParamInfo<AverageCase>& info) { return info.param.name; });

// Identical 2 x 1 x 1 grids with a parent query and down-scaling both present.
struct PrecedenceFixture {
    shared::Ptr<PillarGrid2> target = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(1.0, 1.0, 1.0));
    shared::Ptr<PillarGrid2> source = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(1.0, 1.0, 1.0));
    shared::Ptr<ScaleUpPropStyle> settings = ScaleUpPropStyle::create();
    shared::Ptr<FloatProperty> values = makeProperty(Index3(2, 1, 1), {2.0f, 4.0f});
    shared::Ptr<FloatProperty> result = makeProperty(Index3(2, 1, 1), {U, U});

    PrecedenceFixture() {
        // Arithmetic, volume-weighted averaging on the settings that execute reads and run2 also
        // passes as the style.
        settings->setAverageMethod(mathEnums::AverageMethod(0));
        settings->useVolumeWeighting(true);
    }
    bool run2(ScaleUpPropAlg& alg) {
        BoolVector write{ByteBool(true)};
        // One empty weight list for the single property.
        return alg.execute2(BaseVector<Property*>{result.get()}, BaseVector<const Property*>{values.get()},
                            BaseVector<const ScaleUpPropStyle*>{settings.get()},
                            BaseVector<BaseVector<const Property*>>(1), false, write);
    }
};

TEST(ScaleUpPropAlg, QueryWinsInExecuteAndDownScaleInExecute2) {
    PrecedenceFixture f;
    f.settings->useDownScale(true);
    // Target 0 draws on source cells 0 and 1, target 1 on cell 1 only.
    ListParentQuery query({{0, 1}, {1}});
    TestAlg alg(f.target.get(), f.source.get(), nullptr, f.settings.get(), &query);
    alg.setZoneMap(IntVector{0}, IntVector{1});
    ASSERT_TRUE(alg.execute(f.result.get(), f.values.get(), {}));
    // execute follows the query: (2 + 4) / 2 = 3 and 4, where down-scaling would have copied 2 and
    // 4.
    EXPECT_EQ(valuesOf(*f.result), (std::vector<float>{3.0f, 4.0f}));
    f.result->setFloatAt(0, U);
    f.result->setFloatAt(1, U);
    ASSERT_TRUE(f.run2(alg));
    // execute2 follows down-scaling instead and copies each source cell to the identical target
    // cell.
    EXPECT_EQ(valuesOf(*f.result), (std::vector<float>{2.0f, 4.0f}));
}

TEST(ScaleUpPropAlg, QueryWithoutSourceCellsGivesZero) {
    PrecedenceFixture f;
    ListParentQuery query({{}, {}});
    TestAlg alg(f.target.get(), f.source.get(), nullptr, f.settings.get(), &query);
    alg.setZoneMap(IntVector{0}, IntVector{1});
    ASSERT_TRUE(alg.execute(f.result.get(), f.values.get(), {}));
    // With empty source lists the cells are written as 0 rather than left undefined.
    EXPECT_EQ(valuesOf(*f.result), (std::vector<float>{0.0f, 0.0f}));
    f.result->setFloatAt(0, U);
    ASSERT_TRUE(f.run2(alg));
    EXPECT_EQ(valuesOf(*f.result), (std::vector<float>{0.0f, 0.0f}));
}

// A 2 x 2 x 2 coarse grid over a 4 x 4 x 4 fine one, both with cells of non-planar faces.
struct RunFixture {
    // The target's 2 m cells and the source's 1 m cells share the same origin and span, so each
    // coarse cell covers 2 x 2 x 2 fine ones.
    shared::Ptr<PillarGrid2> target =
        fixtures::makePerturbedGrid(Index3(2, 2, 2), Vertex3(2.0, 2.0, 2.0), Vertex3(1.0e6, 2.0e6, -1000.0), 0.1, 3);
    shared::Ptr<PillarGrid2> source =
        fixtures::makePerturbedGrid(Index3(4, 4, 4), Vertex3(1.0, 1.0, 1.0), Vertex3(1.0e6, 2.0e6, -1000.0), 0.1, 5);
    shared::Ptr<ScaleUpPropStyle> settings = ScaleUpPropStyle::create();
    shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
    std::vector<shared::Ptr<FloatProperty>> sources;
    std::vector<shared::Ptr<FloatProperty>> targets;

    // count properties, each with its own source values and an all-undefined 2 x 2 x 2 target; one
    // style serves them all.
    explicit RunFixture(int count) {
        style->setAverageMethod(mathEnums::AverageMethod(0));
        for (int p = 0; p < count; ++p) {
            std::vector<float> v;
            // Values run from 1 + p to 11 + p and differ per property; p = 0 gives 1, 8, 4 for
            // cells 0, 1, 2.
            for (int n = 0; n < 64; ++n) v.push_back(static_cast<float>(1 + p + (n * 7 + p * 3) % 11));
            sources.push_back(makeProperty(Index3(4, 4, 4), v));
            targets.push_back(makeProperty(Index3(2, 2, 2), {}));
        }
    }
    void setUp(ScaleUpPropAlg& alg) {
        // Entries from 0 to 2 and from 2 to 4, one for each of the two target layers.
        alg.setZoneMap(IntVector{0, 2}, IntVector{2, 4});
        alg.setTopBaseZoneIndices(IntVector{0}, IntVector{1});
    }
    // Builds the parallel lists execute2 expects, one entry per property with an empty weight list
    // each; forceFilter and write pass through.
    bool run(ScaleUpPropAlg& alg, BoolVector write, bool forceFilter = false) {
        BaseVector<Property*> t;
        BaseVector<const Property*> s;
        BaseVector<const ScaleUpPropStyle*> st;
        for (size_t p = 0; p < sources.size(); ++p) {
            t.push_back(targets[p].get());
            s.push_back(sources[p].get());
            st.push_back(style.get());
        }
        return alg.execute2(t, s, st, BaseVector<BaseVector<const Property*>>(sources.size()), forceFilter, write);
    }
};

TEST(ScaleUpPropAlgRun, WriteFlagOffLeavesTheTargetBitIdentical) {
    RunFixture f(2);
    f.targets[1]->setFloatAt(3, 42.0f);  // hole filling would spread it
    const std::vector<float> before = valuesOf(*f.targets[1]);
    TestAlg alg(f.target.get(), f.source.get(), nullptr, f.settings.get(), nullptr);
    f.setUp(alg);
    // The second write flag is false, so targets[1] keeps its 42 and its undefined cells, while
    // targets[0] is fully computed.
    ASSERT_TRUE(f.run(alg, BoolVector{ByteBool(true), ByteBool(false)}));
    EXPECT_TRUE(bitIdentical(valuesOf(*f.targets[1]), before));
    for (float v : valuesOf(*f.targets[0])) EXPECT_TRUE(isDef(v));
}

TEST(ScaleUpPropAlgRun, SeveralPropertiesMatchSingleRunsAndEngineOverflowFallsBack) {
    RunFixture all(3);
    TestAlg alg(all.target.get(), all.source.get(), nullptr, all.settings.get(), nullptr);
    all.setUp(alg);
    ASSERT_TRUE(all.run(alg, BoolVector(3, ByteBool(true))));
    // Three properties in one execute2 call still build only one engine.
    EXPECT_EQ(alg.engines, 1);
    for (int p = 0; p < 3; ++p) {
        RunFixture one(3);
        TestAlg single(one.target.get(), one.source.get(), nullptr, one.settings.get(), nullptr);
        one.setUp(single);
        // Each single run still passes all three properties but writes one, and must match the
        // joint run bit for bit.
        BoolVector write(3, ByteBool(false));
        write[static_cast<size_t>(p)] = ByteBool(true);
        ASSERT_TRUE(one.run(single, write));
        EXPECT_TRUE(bitIdentical(valuesOf(*one.targets[static_cast<size_t>(p)]),
                                 valuesOf(*all.targets[static_cast<size_t>(p)])));
    }
    // Pools of six vertices overflow: the host's intersection gives the same volumes.
    RunFixture small(3);
    TestAlg tiny(small.target.get(), small.source.get(), nullptr, small.settings.get(), nullptr);
    tiny.poolSize = 6;
    small.setUp(tiny);
    ASSERT_TRUE(small.run(tiny, BoolVector(3, ByteBool(true))));
    for (size_t p = 0; p < 3; ++p) {
        const std::vector<float> a = valuesOf(*all.targets[p]);
        const std::vector<float> b = valuesOf(*small.targets[p]);
        // The fallback path is compared within tolerance, not bitwise.
        for (size_t n = 0; n < a.size(); ++n) expectNear(b[n], a[n]);
    }
}

TEST(ScaleUpPropAlgRun, FilterWithoutMaskWritesNothing) {
    // Two ways to turn the filter on: through the settings when force is false, through execute2's
    // forceFilter when true.
    for (bool force : {false, true}) {
        RunFixture f(1);
        f.settings->useFilter(!force);
        TestAlg alg(f.target.get(), f.source.get(), nullptr, f.settings.get(), nullptr);
        f.setUp(alg);
        const std::vector<float> before = valuesOf(*f.targets[0]);
        // With no mask set, execute2 still reports success but writes no cell.
        EXPECT_TRUE(f.run(alg, BoolVector{ByteBool(true)}, force));
        EXPECT_TRUE(bitIdentical(valuesOf(*f.targets[0]), before));
        // When the filter comes from the settings, execute must succeed too; with force the
        // settings filter is off and execute's result goes unchecked.
        EXPECT_TRUE(alg.execute(f.targets[0].get(), f.sources[0].get(), {}) || force);
    }
}

TEST(ScaleUpPropAlgRun, CancelKeepsWrittenCellsAndBalancesScopes) {
    for (bool multi : {false, true}) {
        RunFixture f(1);
        TestAlg alg(f.target.get(), f.source.get(), nullptr, f.settings.get(), nullptr);
        f.setUp(alg);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        // cancelAfter(2) stops the run once the first column is done, as the checks below show.
        sink.cancelAfter(2);
        const bool done =
            multi ? f.run(alg, BoolVector{ByteBool(true)}) : alg.execute(f.targets[0].get(), f.sources[0].get(), {});
        // A cancelled run returns false but keeps the cells it wrote.
        EXPECT_FALSE(done);
        const std::vector<float> v = valuesOf(*f.targets[0]);
        // Column (0, 0) is written; the others stay undefined (no hole filling).
        EXPECT_TRUE(isDef(v[0]) && isDef(v[4]));
        EXPECT_FALSE(isDef(v[1]) || isDef(v[2]) || isDef(v[3]));
        const std::vector<std::string> kinds = sink.kinds();
        // Each of the progress and cancel scopes is pushed and popped exactly once, even when
        // cancelled.
        for (const char* pair : {"Progress", "Cancel"}) {
            EXPECT_EQ(std::count(kinds.begin(), kinds.end(), std::string("push") + pair), 1);
            EXPECT_EQ(std::count(kinds.begin(), kinds.end(), std::string("pop") + pair), 1);
        }
    }
}

TEST(ScaleUpPropAlgRun, BadInputsFailBeforeAnyScope) {
    RunFixture f(2);
    TestAlg alg(f.target.get(), f.source.get(), nullptr, f.settings.get(), nullptr);
    f.setUp(alg);
    // small is 2 x 2 x 2, smaller than the 4 x 4 x 4 source grid; wrongTarget matches neither
    // grid.
    shared::Ptr<FloatProperty> small = makeProperty(Index3(2, 2, 2), {});
    shared::Ptr<FloatProperty> wrongTarget = makeProperty(Index3(2, 2, 3), {});
    shared::Ptr<ScaleUpPropStyle> zeroPower = ScaleUpPropStyle::create();
    zeroPower->usePowerMethod(true);
    zeroPower->setPowerExpon(0.0);
    Property* t = f.targets[0].get();
    const Property* s = f.sources[0].get();
    const ScaleUpPropStyle* st = f.style.get();
    using W = BaseVector<BaseVector<const Property*>>;
    // Each row breaks one input rule of execute2: list lengths, a null entry, a property size or a
    // zero power exponent.
    struct Case {
        const char* name;
        BaseVector<Property*> targets;
        BaseVector<const Property*> sources;
        BaseVector<const ScaleUpPropStyle*> styles;
        W weights;
    };
    const std::vector<Case> cases = {
        {"no styles", {}, {}, {}, {}},
        {"unequal lengths", {t, t}, {s}, {st}, W(1)},
        {"null target", {nullptr}, {s}, {st}, W(1)},
        {"null source", {t}, {nullptr}, {st}, W(1)},
        {"null style", {t}, {s}, {nullptr}, W(1)},
        {"null weight", {t}, {s}, {st}, W{BaseVector<const Property*>{nullptr}}},
        {"smaller source", {t, t}, {s, small.get()}, {st, st}, W(2)},
        {"smaller weight", {t}, {s}, {st}, W{BaseVector<const Property*>{small.get()}}},
        {"target of another size", {wrongTarget.get()}, {s}, {st}, W(1)},
        {"zero exponent", {t}, {s}, {zeroPower.get()}, W(1)},
    };
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    for (const Case& c : cases) {
        BoolVector write(c.targets.size(), ByteBool(true));
        EXPECT_FALSE(alg.execute2(c.targets, c.sources, c.styles, c.weights, false, write)) << c.name;
    }
    EXPECT_FALSE(alg.execute(nullptr, s, {}));
    EXPECT_FALSE(alg.execute(t, nullptr, {}));
    EXPECT_FALSE(alg.execute(wrongTarget.get(), s, {}));
    EXPECT_FALSE(alg.execute(t, s, BaseVector<const Property*>{small.get()}));
    // No scope was opened, so every check ran before any progress reporting began.
    EXPECT_TRUE(sink.kinds().empty());
    // The failed calls left the target all undefined.
    for (float v : valuesOf(*f.targets[0])) EXPECT_FALSE(isDef(v));
}

TEST(ScaleUpPropAlgRun, CopyBuildsItsOwnEngine) {
    RunFixture f(1);
    TestAlg alg(f.target.get(), f.source.get(), nullptr, f.settings.get(), nullptr);
    f.setUp(alg);
    ASSERT_TRUE(f.run(alg, BoolVector{ByteBool(true)}));
    const std::vector<float> first = valuesOf(*f.targets[0]);
    // The copy keeps the counter, so it is cleared to show the copy builds its own engine.
    TestAlg copy(alg);
    copy.engines = 0;
    // Clearing the target before each rerun keeps the earlier values from passing the check.
    f.targets[0]->clear();
    ASSERT_TRUE(f.run(copy, BoolVector{ByteBool(true)}));
    EXPECT_EQ(copy.engines, 1);
    EXPECT_TRUE(bitIdentical(valuesOf(*f.targets[0]), first));
    // Built from null grids and settings, then assigned from alg; it must then run as alg did.
    TestAlg assigned(nullptr, nullptr, nullptr, nullptr, nullptr);
    assigned = alg;
    f.targets[0]->clear();
    ASSERT_TRUE(f.run(assigned, BoolVector{ByteBool(true)}));
    EXPECT_TRUE(bitIdentical(valuesOf(*f.targets[0]), first));
}

TEST(ScaleUpPropAlgRun, CellsWithoutSourcesStayAndHolesFillWithinTheirZone) {
    // Three 1 m columns over a source that covers only the first two; two layers, one zone each.
    shared::Ptr<PillarGrid2> target = fixtures::makeBoxGrid(Index3(3, 1, 2), Vertex3(1.0, 1.0, 1.0));
    shared::Ptr<PillarGrid2> source = fixtures::makeBoxGrid(Index3(2, 1, 2), Vertex3(1.0, 1.0, 1.0));
    shared::Ptr<ScaleUpPropStyle> settings = ScaleUpPropStyle::create();
    shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
    style->setAverageMethod(mathEnums::AverageMethod(0));
    shared::Ptr<FloatProperty> values = makeProperty(Index3(2, 1, 2), {5.0f, 5.0f, 9.0f, 9.0f});
    // Cell 2 is the third column of layer 0, which no source cell covers; it starts at 7.
    shared::Ptr<FloatProperty> result = makeProperty(Index3(3, 1, 2), {U, U, 7.0f});
    TestAlg alg(target.get(), source.get(), nullptr, settings.get(), nullptr);
    // Layer 1 has no zone-map entry: its cells are left as they are. The zone lists differ in length.
    alg.setZoneMap(IntVector{0}, IntVector{1});
    alg.setTopBaseZoneIndices(IntVector{0, 1, 5}, IntVector{0, 1});
    // With value ensuring off, a target cell that finds no source cell keeps its old value, here
    // the 7.
    settings->doEnsureValues(false);
    auto run = [&] {
        BoolVector write{ByteBool(true)};
        return alg.execute2(BaseVector<Property*>{result.get()}, BaseVector<const Property*>{values.get()},
                            BaseVector<const ScaleUpPropStyle*>{style.get()},
                            BaseVector<BaseVector<const Property*>>(1), false, write);
    };
    ASSERT_TRUE(run());
    // Layer 1 stays undefined although the source holds 9 there, because it has no zone-map entry.
    EXPECT_TRUE(bitIdentical(valuesOf(*result), std::vector<float>{5.0f, 5.0f, 7.0f, U, U, U}));

    settings->doEnsureValues(true);
    // The 7 is cleared so the run itself must fill the hole.
    result->setFloatAt(2, U);
    ASSERT_TRUE(run());
    // Column 2 of layer 0 is filled from its zone; layer 1 has no defined cell and stays undefined.
    EXPECT_TRUE(bitIdentical(valuesOf(*result), std::vector<float>{5.0f, 5.0f, 5.0f, U, U, U}));
    result->setFloatAt(2, U);
    // execute fills the hole the same way.
    ASSERT_TRUE(alg.execute(result.get(), values.get(), {}));
    EXPECT_TRUE(bitIdentical(valuesOf(*result), std::vector<float>{5.0f, 5.0f, 5.0f, U, U, U}));
}

TEST(ScaleUpPropAlgRun, PinchedTargetCellEndsUndefined) {
    shared::Ptr<PillarGrid2> target = fixtures::makePinchedGrid(Index3(1, 1, 2), Vertex3(2.0, 1.0, 1.0), {1});
    shared::Ptr<PillarGrid2> source = fixtures::makeBoxGrid(Index3(2, 1, 2), Vertex3(1.0, 1.0, 1.0));
    shared::Ptr<ScaleUpPropStyle> settings = ScaleUpPropStyle::create();
    shared::Ptr<FloatProperty> values = makeProperty(Index3(2, 1, 2), {2.0f, 4.0f, 6.0f, 8.0f});
    shared::Ptr<FloatProperty> result = makeProperty(Index3(1, 1, 2), {});
    TestAlg alg(target.get(), source.get(), nullptr, settings.get(), nullptr);
    // Each target layer maps to one source layer.
    alg.setZoneMap(IntVector{0, 1}, IntVector{1, 2});
    alg.setTopBaseZoneIndices(IntVector{0}, IntVector{1});
    BoolVector write{ByteBool(true)};
    ASSERT_TRUE(alg.execute2(BaseVector<Property*>{result.get()}, BaseVector<const Property*>{values.get()},
                             BaseVector<const ScaleUpPropStyle*>{settings.get()},
                             BaseVector<BaseVector<const Property*>>(1), false, write));
    EXPECT_TRUE(isDef(result->getFloatAt(0)));
    // The pinched layer ends undefined even though source layer 1 holds 6 and 8.
    EXPECT_FALSE(isDef(result->getFloatAt(1)));
}

// ---- a source grid with a pinched layer and pinch-outs under two coarse cells ----

// A plain volume-weighted mean of (value, weight) pairs by averaging method, or a power mean when
// `exponent` is not 0.
double plainWeightedMean(const std::vector<std::pair<double, double>>& values, int method, double exponent) {
    // Accumulates weight and the method's term per pair, then finishes per method: power (Σ w·v^p
    // / Σ w)^(1/p), harmonic Σ w / Σ (w / v), geometric exp(Σ w·ln v / Σ w), sum Σ w·v with no
    // division, arithmetic Σ w·v / Σ w.
    double sumW = 0.0, sum = 0.0;
    for (const auto& [v, w] : values) {
        sumW += w;
        if (exponent != 0.0) {
            sum += w * std::pow(v, exponent);
            continue;
        }
        switch (method) {
        case mathEnums::AVERAGE_HARMONIC: sum += w / v; break;
        case mathEnums::AVERAGE_GEOMETRIC: sum += w * std::log(v); break;
        default: sum += w * v; break;
        }
    }
    if (exponent != 0.0) return std::pow(sum / sumW, 1.0 / exponent);
    switch (method) {
    case mathEnums::AVERAGE_HARMONIC: return sumW / sum;
    case mathEnums::AVERAGE_GEOMETRIC: return std::exp(sum / sumW);
    case mathEnums::AVERAGE_SUM: return sum;
    // The value whose equal entries carry the most total weight; ties keep the first one met,
    // since the comparison is strict.
    case mathEnums::AVERAGE_MOST_OF: {
        double best = 0.0, bestWeight = -1.0;
        for (const auto& [v, ignored] : values) {
            double total = 0.0;
            for (const auto& [u, w] : values)
                if (u == v) total += w;
            if (total > bestWeight) {
                best = v;
                bestWeight = total;
            }
        }
        return best;
    }
    default: return sum / sumW;
    }
}

// The pinched layer holds 100 among values of 1 to 8: any weight it gets shows in every mean, weighted by the
// shared volumes or not weighted at all. A partly pinched cell keeps its volume.
TEST(ScaleUpPropAlgRun, PinchedLayerTakesNoPartWeightedOrNotAndPinchOutsKeepTheirVolume) {
    shared::Ptr<PillarGrid2> fine = fixtures::makePinchOutGrid();
    // Two coarse columns of 2 x 2 fine ones over the fine grid's whole thickness.
    fixtures::GridSpec coarse = fixtures::pinchOutGridSpec();
    coarse.cells = Index3(2, 1, 1);
    coarse.cellSize = Vertex3(20.0, 20.0, 10.0);
    coarse.layerThickness.clear();
    shared::Ptr<PillarGrid2> target = fixtures::makeGrid(coarse);

    // The fine grid's cell counts; values are laid out with i fastest, then j, then k.
    const Index3 n(4, 2, 3);
    std::vector<float> values;
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i)
                values.push_back(k == 1 ? 100.0f : static_cast<float>(1 + (3 * i + 5 * j + 7 * k) % 8));
    shared::Ptr<FloatProperty> source = makeProperty(n, values);
    // The unpinched source cells of each coarse column, with their volumes.
    std::vector<std::pair<double, double>> reference[2];
    // Only layers 0 and 2 enter the reference, and i / 2 picks the coarse column, as each spans
    // two fine columns in i.
    for (int k : {0, 2})
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                Cell3 cell;
                ASSERT_TRUE(fine->findCell3(Index3(i, j, k), cell, false));
                ASSERT_GT(cell.getVolume(), 0.0);
                // The value index is (k·2 + j)·4 + i; cell (3, 1, 2) is entry 23.
                reference[i / 2].emplace_back(values[static_cast<size_t>((k * n.j + j) * n.i + i)], cell.getVolume());
            }
    ASSERT_NEAR(reference[1].back().second, 200.0, 1e-6);  // the pinch-out at the last pillar row

    struct MeanCase {
        const char* name;
        int method;
        double exponent;  // a power mean when not 0 (execute2 only)
    };
    const MeanCase means[] = {
        {"arithmetic", mathEnums::AVERAGE_ARITHMETIC, 0.0}, {"harmonic", mathEnums::AVERAGE_HARMONIC, 0.0},
        {"geometric", mathEnums::AVERAGE_GEOMETRIC, 0.0},   {"sum", mathEnums::AVERAGE_SUM, 0.0},
        {"most of", mathEnums::AVERAGE_MOST_OF, 0.0},       {"power 0.5", mathEnums::AVERAGE_ARITHMETIC, 0.5},
        {"power -2", mathEnums::AVERAGE_ARITHMETIC, -2.0}};
    // Without weighting every unpinched cell weighs 1.
    std::vector<std::pair<double, double>> unweighted[2] = {reference[0], reference[1]};
    // With all weights 1, sum adds the values unscaled and most of picks the most frequent value.
    for (auto& cells : unweighted)
        for (auto& cell : cells) cell.second = 1.0;
    for (const bool weighted : {true, false})
        for (const MeanCase& mean : means) {
            SCOPED_TRACE(std::string(mean.name) + (weighted ? " weighted" : " unweighted"));
            const std::vector<std::pair<double, double>>* expected = weighted ? reference : unweighted;
            shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
            style->setAverageMethod(mathEnums::AverageMethod(mean.method));
            style->usePowerMethod(mean.exponent != 0.0);
            style->setPowerExpon(mean.exponent);
            // Exact volume weighting on or off decides which reference the results are checked
            // against.
            style->useExactVWeight(weighted);
            TestAlg alg(target.get(), fine.get(), nullptr, style.get(), nullptr);
            // One entry from 0 to 3, covering all three fine layers under the single coarse layer.
            alg.setZoneMap(IntVector{0}, IntVector{3});
            alg.setTopBaseZoneIndices(IntVector{0}, IntVector{0});
            shared::Ptr<FloatProperty> result = makeProperty(Index3(2, 1, 1), {U, U});
            BoolVector write{ByteBool(true)};
            ASSERT_TRUE(alg.execute2(BaseVector<Property*>{result.get()}, BaseVector<const Property*>{source.get()},
                                     BaseVector<const ScaleUpPropStyle*>{style.get()},
                                     BaseVector<BaseVector<const Property*>>(1), false, write));
            for (int c = 0; c < 2; ++c)
                expectNear(result->getFloatAt(c), plainWeightedMean(expected[c], mean.method, mean.exponent));
            // Power means are checked through execute2 only.
            if (mean.exponent != 0.0) continue;
            result = makeProperty(Index3(2, 1, 1), {U, U});
            // execute reads the same style as its settings, so the non-power means must match
            // there too.
            ASSERT_TRUE(alg.execute(result.get(), source.get(), {}));
            for (int c = 0; c < 2; ++c)
                expectNear(result->getFloatAt(c), plainWeightedMean(expected[c], mean.method, 0.0));
        }
}

TEST(ScaleUpPropAlgRun, HoleFillingOfWeightedSumAveragesTheNeighbours) {
    // The middle source cell is inactive, so the middle target cell finds no source cell and is a hole
    // among cells of 1.0: it is filled by their mean, not by their weighted sum.
    shared::Ptr<PillarGrid2> target = fixtures::makeBoxGrid(Index3(3, 1, 1), Vertex3(1.0, 1.0, 1.0));
    shared::Ptr<PillarGrid2> source =
        fixtures::makeGridWithInactiveCells(Index3(3, 1, 1), Vertex3(1.0, 1.0, 1.0), {Index3(1, 0, 0)});
    shared::Ptr<ScaleUpPropStyle> settings = ScaleUpPropStyle::create();
    // With the sum method each outer target cell gets the 1.0 of its one source cell.
    settings->setAverageMethod(mathEnums::AVERAGE_SUM);
    shared::Ptr<FloatProperty> values = makeProperty(Index3(3, 1, 1), {1.0f, 1.0f, 1.0f});
    for (bool multi : {false, true}) {
        shared::Ptr<FloatProperty> result = makeProperty(Index3(3, 1, 1), {});
        TestAlg alg(target.get(), source.get(), nullptr, settings.get(), nullptr);
        alg.setZoneMap(IntVector{0}, IntVector{1});
        alg.setTopBaseZoneIndices(IntVector{0}, IntVector{0});
        BoolVector write{ByteBool(true)};
        ASSERT_TRUE(multi ? alg.execute2(BaseVector<Property*>{result.get()}, BaseVector<const Property*>{values.get()},
                                         BaseVector<const ScaleUpPropStyle*>{settings.get()},
                                         BaseVector<BaseVector<const Property*>>(1), false, write)
                          : alg.execute(result.get(), values.get(), {}));
        // The middle cell gets the mean (1 + 1) / 2 = 1, not the neighbours' sum of 2.
        for (int n = 0; n < 3; ++n) expectNear(result->getFloatAt(n), 1.0);
    }
}

}  // namespace
