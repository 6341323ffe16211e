// The generic-grid calculators on simulation-grid domains.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "celloria/calculators/MakeGenericGridPropertyAlg.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/CountingSimHolder.h"

using Qmk::Trov::SimGrid::ISimCellGeomQuery;
using Qmk::Trov::SimGrid::ISimDomain;
using Qmk::Trov::SimGrid::SimPtr;

namespace {

// Starting value of every property cell, used to show which cells a run left untouched.
constexpr float OLD_GENERIC_VALUE = -5.0f;

// Cell c: volume 1000 + c, centre z -(c + 0.5), top 10 + c, bottom 4.
struct TestQuery : ISimCellGeomQuery {
    // A volume of 1000 + c lets the volume test tell cells apart by their value.
    double getCellVolume(int c) const override { return 1000.0 + c; }
    Vertex3 getCellCenter(int c) const override { return Vertex3(1.0, 2.0, -(c + 0.5)); }
    // Selector 0 gives the top, 10 + c, and any other selector the bottom, 4, so top minus bottom
    // is 6 + c; the third argument is ignored.
    double getCellVerticalValue(int c, int selector, int) const override { return selector == 0 ? 10.0 + c : 4.0; }
};

// A domain of given counts, children and query; each handle it gives counts on the holder.
struct TestDomain : ISimDomain {
    // Holder and query are optional; without a query, getCellGeomQuery hands out an empty pointer
    // and never touches the holder.
    TestDomain(Index3 n, fixtures::CountingSimHolder* h = nullptr, const TestQuery* q = nullptr)
        : counts(n), holder(h), query(q) {}
    Index3 getCellCounts() const override { return counts; }
    bool isCellActive(int) const override { return true; }
    int getNoChildDomains() const override { return static_cast<int>(children.size()); }
    // A child index out of range gives nullptr.
    const ISimDomain* getChildDomain(int p) const override {
        return p >= 0 && p < getNoChildDomains() ? children[static_cast<size_t>(p)] : nullptr;
    }
    SimPtr<const ISimCellGeomQuery> getCellGeomQuery() const override {
        if (!query) return {};
        // Each handle adds a reference on the holder; the tests read holder.refs after a run to
        // see that every handle taken was given back.
        holder->addRef();
        return SimPtr<const ISimCellGeomQuery>(query, holder);
    }
    Index3 counts;
    fixtures::CountingSimHolder* holder;
    const TestQuery* query;
    // Child domains in the order getChildDomain numbers them, wired by the tests after
    // construction.
    std::vector<const ISimDomain*> children;
};

// n cells along I, all at OLD_GENERIC_VALUE.
shared::Ptr<FloatProperty> floats(int n) {
    auto p = FloatProperty::createByCellSize(Index3(n, 1, 1));
    for (int c = 0; c < n; ++c) p->setFloatAt(c, OLD_GENERIC_VALUE);
    return p;
}

std::vector<float> valuesOf(const Property& p) {
    std::vector<float> v;
    for (int n = 0; n < p.getSize(); ++n) v.push_back(p.getVirtualAt(n));
    return v;
}

// The sink is declared before installed, so it is built before it is installed and outlives the
// scope that installs it.
class GenericGrid : public ::testing::Test {
protected:
    // Clearing limits each test's recorded texts to what its own runs produce.
    void SetUp() override { sink.clear(); }
    ms::RecordingSink sink;
    ms::ScopedSink installed{sink};
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();
    TestQuery query;
    fixtures::CountingSimHolder holder;
};

TEST_F(GenericGrid, ValueLoopReportsProgressEveryStep) {
    const TestDomain domain(Index3(250, 1, 1));
    settings->constantValue.set(3.0f);
    auto property = floats(250);
    MakeGenericGridPropertyAlg_ValueConstant calc(domain);
    ASSERT_TRUE(calc.execute(settings.get(), property.get()));
    const std::vector<std::string> reports = sink.texts("progress");
    // 36 reports of 0, 7, ..., 245 out of 250: one report every seven cells, starting at cell 0.
    ASSERT_EQ(reports.size(), 36u);
    for (size_t r = 0; r < reports.size(); ++r) EXPECT_EQ(reports[r], std::to_string(7 * r) + "/250");
    for (float v : valuesOf(*property)) EXPECT_EQ(v, 3.0f);

    sink.clear();
    // The domain still has 250 cells, yet an empty property gets no report and succeeds, so the
    // loop follows the property's size.
    auto empty = floats(0);
    EXPECT_TRUE(calc.execute(settings.get(), empty.get()));
    EXPECT_EQ(sink.count("progress"), 0);
}

TEST_F(GenericGrid, CancelStopsWithEarlierCellsWritten) {
    const TestDomain domain(Index3(100, 1, 1));
    settings->constantValue.set(3.0f);
    auto property = floats(100);
    sink.cancelAfter(2);  // after the reports at cells 0 and 6 the poll at cell 12 sees the cancel
    MakeGenericGridPropertyAlg_ValueConstant calc(domain);
    EXPECT_FALSE(calc.execute(settings.get(), property.get()));
    const std::vector<float> v = valuesOf(*property);
    // Cells 0 to 11 were written before the poll at cell 12; that cell and every later one keep
    // the old value.
    for (int c = 0; c < 100; ++c) EXPECT_EQ(v[size_t(c)], c < 12 ? 3.0f : OLD_GENERIC_VALUE) << c;
}

TEST_F(GenericGrid, DiscreteRandomValues) {
    const TestDomain domain(Index3(1000, 1, 1));
    auto codes = IntProperty::createByCellSize(Index3(1000, 1, 1));
    settings->meanValue.set(-3.0f);
    settings->stdDevValue.set(1.0f);
    MakeGenericGridPropertyAlg_ValueNormal normal(domain);
    // An int property receives the draws: with mean -3 and deviation 1, no value is negative and
    // more than 990 of the 1000 are 0.
    ASSERT_TRUE(normal.execute(settings.get(), codes.get()));
    int zeros = 0;
    for (int c = 0; c < 1000; ++c) {
        ASSERT_GE(codes->getIntAt(c), 0);
        zeros += codes->getIntAt(c) == 0;
    }
    EXPECT_GT(zeros, 990);

    settings->minValue.set(1.9f);
    settings->maxValue.set(4.7f);
    MakeGenericGridPropertyAlg_ValueRandom uniform(domain);
    ASSERT_TRUE(uniform.execute(settings.get(), codes.get()));
    std::set<int> seen;
    for (int c = 0; c < 1000; ++c) seen.insert(codes->getIntAt(c));
    // Draws from 1.9 to 4.7 give exactly 1 to 4. Seeing 1 means the fraction is dropped, since
    // rounding could not turn 1.9 or more into 1.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

TEST_F(GenericGrid, DepthAndHeightFromTheDomainsQuery) {
    // Three by two cells, six in all, against a seven-cell property: cell 6 keeps its old value
    // after both runs.
    const TestDomain domain(Index3(3, 2, 1), &holder, &query);
    auto property = floats(7);
    MakeGenericGridPropertyAlg_ValueDepth depth(domain);
    ASSERT_TRUE(depth.execute(settings.get(), property.get()));
    // Depth is the centre z, -(c + 0.5).
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{-0.5f, -1.5f, -2.5f, -3.5f, -4.5f, -5.5f, OLD_GENERIC_VALUE}));
    MakeGenericGridPropertyAlg_ValueCellHeight height(domain);
    ASSERT_TRUE(height.execute(settings.get(), property.get()));
    // Height is (10 + c) - 4.
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{6, 7, 8, 9, 10, 11, OLD_GENERIC_VALUE}));
    // Both calculators took a handle, and refs reads 1 again.
    EXPECT_EQ(holder.refs, 1);
}

TEST_F(GenericGrid, DepthAndHeightWithoutQueryWriteNothing) {
    const TestDomain domain(Index3(3, 2, 1));
    auto property = floats(6);
    MakeGenericGridPropertyAlg_ValueDepth depth(domain);
    MakeGenericGridPropertyAlg_ValueCellHeight height(domain);
    // With no query both calculators refuse, leaving every cell unchanged.
    EXPECT_FALSE(depth.execute(settings.get(), property.get()));
    EXPECT_FALSE(height.execute(settings.get(), property.get()));
    for (float v : valuesOf(*property)) EXPECT_EQ(v, OLD_GENERIC_VALUE);
}

// A domain with more cells than the property used to be written past the property's end.
TEST_F(GenericGrid, RegressionDepthAndHeightRefuseADomainLargerThanTheProperty) {
    // Six domain cells against a five-cell property: both calculators refuse before writing, and
    // refs still reads 1.
    const TestDomain domain(Index3(3, 2, 1), &holder, &query);
    auto property = floats(5);
    MakeGenericGridPropertyAlg_ValueDepth depth(domain);
    MakeGenericGridPropertyAlg_ValueCellHeight height(domain);
    EXPECT_FALSE(depth.execute(settings.get(), property.get()));
    EXPECT_FALSE(height.execute(settings.get(), property.get()));
    for (float v : valuesOf(*property)) EXPECT_EQ(v, OLD_GENERIC_VALUE);
    EXPECT_EQ(holder.refs, 1);
}

class GenericVolume : public GenericGrid {
protected:
    // Root A: 2 cells with its own query. Root B: no query; its first child (3 cells) has one.
    void SetUp() override {
        // The children point at sibling members, so they are wired here rather than in the member
        // initialisers.
        rootB.children = {&childB0, &childB1};
        top.children = {&rootA, &rootB};
    }
    fixtures::CountingSimHolder holderB;
    TestQuery queryB;
    TestDomain rootA{Index3(2, 1, 1), &holder, &query};
    TestDomain childB0{Index3(3, 1, 1), &holderB, &queryB};
    // Its cells never appear in the output: the expected values hold only root A's two cells and
    // childB0's three.
    TestDomain childB1{Index3(9, 1, 1), &holderB, &queryB};
    TestDomain rootB{Index3(1, 1, 1)};
    // top's own count of 5 equals the 2 + 3 cells its roots supply.
    TestDomain top{Index3(5, 1, 1)};
};

TEST_F(GenericVolume, NumbersCellsOverRootDomains) {
    auto property = floats(5);
    MakeGenericGridPropertyAlg_ValueVolume calc(top);
    ASSERT_TRUE(calc.execute(settings.get(), property.get()));
    // Root A gives 1000 and 1001 from its own query; root B has none, so its first child's cells
    // give 1000 to 1002.
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{1000, 1001, 1000, 1001, 1002}));
    EXPECT_EQ(holder.refs, 1);
    EXPECT_EQ(holderB.refs, 1);

    auto larger = floats(6);
    // Five values are written and then the run fails because the property has six cells; the sixth
    // keeps its old value and both holders read 1.
    EXPECT_FALSE(calc.execute(settings.get(), larger.get()));  // five cells written, six asked for
    EXPECT_EQ(valuesOf(*larger), (std::vector<float>{1000, 1001, 1000, 1001, 1002, OLD_GENERIC_VALUE}));
    EXPECT_EQ(holder.refs, 1);
    EXPECT_EQ(holderB.refs, 1);
}

// Global numbers past the property's size used to be written all the same.
TEST_F(GenericVolume, RegressionCellsBeyondThePropertyAreNotWritten) {
    auto property = floats(4);
    MakeGenericGridPropertyAlg_ValueVolume calc(top);
    // A four-cell property takes the first four values, then the run fails without writing beyond
    // it.
    EXPECT_FALSE(calc.execute(settings.get(), property.get()));
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{1000, 1001, 1000, 1001}));
    EXPECT_EQ(holder.refs, 1);
    EXPECT_EQ(holderB.refs, 1);
}

TEST_F(GenericVolume, DomainsWithoutQueryWriteNothing) {
    TestDomain bare(Index3(3, 1, 1));
    MakeGenericGridPropertyAlg_ValueVolume calc(bare);
    auto property = floats(3);
    // A domain with no query and no children writes nothing and fails; an empty property succeeds
    // all the same.
    EXPECT_FALSE(calc.execute(settings.get(), property.get()));
    for (float v : valuesOf(*property)) EXPECT_EQ(v, OLD_GENERIC_VALUE);
    auto empty = floats(0);
    EXPECT_TRUE(calc.execute(settings.get(), empty.get()));
}

struct NullCase {
    const char* name;
    // Builds a calculator of one kind over the given domain.
    std::function<std::unique_ptr<MakeGenericGridPropertyAlg>(const ISimDomain&)> make;
};

using fixtures::PrintTo;

template <class T>
NullCase nullCase(const char* name) {
    // Each call of make gives a fresh calculator, so every case starts from an unused one.
    return {name, [](const ISimDomain& d) { return std::make_unique<T>(d); }};
}

class GenericNullArguments : public ::testing::TestWithParam<NullCase> {};

TEST_P(GenericNullArguments, AreRefusedWithNothingWritten) {
    fixtures::CountingSimHolder holder;
    TestQuery query;
    const TestDomain domain(Index3(4, 1, 1), &holder, &query);
    auto settings = MakePropertyStyle::create();
    auto property = floats(4);
    auto calc = GetParam().make(domain);
    // Null settings and a null property are each refused; the property is unchanged and refs still
    // reads 1.
    EXPECT_FALSE(calc->execute(nullptr, property.get()));
    EXPECT_FALSE(calc->execute(settings.get(), nullptr));
    for (float v : valuesOf(*property)) EXPECT_EQ(v, OLD_GENERIC_VALUE);
    EXPECT_EQ(holder.refs, 1);
}

// Each case names one of the six calculator kinds; caseName turns that name into the test's
// suffix.
INSTANTIATE_TEST_SUITE_P(Calculators, GenericNullArguments,
                         ::testing::Values(nullCase<MakeGenericGridPropertyAlg_ValueDepth>("depth"),
                                           nullCase<MakeGenericGridPropertyAlg_ValueCellHeight>("height"),
                                           nullCase<MakeGenericGridPropertyAlg_ValueVolume>("volume"),
                                           nullCase<MakeGenericGridPropertyAlg_ValueNormal>("normal"),
                                           nullCase<MakeGenericGridPropertyAlg_ValueRandom>("uniform"),
                                           nullCase<MakeGenericGridPropertyAlg_ValueConstant>("constant")),
                         [](const auto& info) { return fixtures::caseName(info.param.name); });

}  // namespace
