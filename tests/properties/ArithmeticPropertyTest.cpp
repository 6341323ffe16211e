// Constant, negated, summed and cached properties: their values, their undefined values and their
// operands' lifetimes.
#include "celloria/properties/ConstProperty.h"
#include "celloria/properties/LazyPropertyBuffer.h"
#include "celloria/properties/PropertyBinaryOp.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/properties/PropertyUnaryOp.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>

namespace {

using proptest::makeFloat;
using proptest::makeFunction;

shared::Ptr<FloatProperty> constantFloat(const Index3& cells, float value) {
    return makeFloat(cells, nullptr, [value](const Index3&) { return value; });
}

TEST(ConstProperty, EveryCellReadsTheValue) {
    shared::Ptr<ConstProperty> p = ConstProperty::create(2.5f, Index3(5, 4, 3));
    EXPECT_EQ(p->getSize(), 24);
    EXPECT_EQ(p->getVirtualAt(23), 2.5f);
    EXPECT_EQ(p->getVirtualAt(0), 2.5f);
    EXPECT_EQ(p->getVirtualAt(24), FLT_MAX);          // past the grid: the base's undefined
    EXPECT_EQ(p->getAtCell(Index3(40, 0, 0)), 2.5f);  // the cell is not checked
    EXPECT_TRUE(p->isA(VirtualFloatProperty::ID));
    EXPECT_STREQ(p->getClassId(), "ConstProperty");

    const ConstProperty copy(*p);
    EXPECT_EQ(copy.getAtCell(Index3(0, 0, 0)), 2.5f);
    EXPECT_EQ(copy.getSize(), 24);
    // No virtual copy: the static duplicate gives what the base gives.
    EXPECT_FALSE(ConstProperty::duplicate(p.get()));
}

TEST(PropertyUnaryOp, NegatesAndKeepsUndefinedUndefined) {
    auto source = makeFunction(Index3(3, 1, 1), [](const Index3& c) {
        const float values[] = {4.0f, UNDEF_FLOAT, NAN};
        return values[c.i];
    });
    shared::Ptr<PropertyUnaryOp> p = PropertyUnaryOp::create(source.get(), PropertyUnaryOp::NEGATE);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getSize(), 3);
    EXPECT_EQ(p->getVirtualAt(0), -4.0f);
    // Negated, the undefined marker would become the defined -3.4028235e38.
    EXPECT_EQ(p->getVirtualAt(1), FLT_MAX);
    EXPECT_EQ(p->getVirtualAt(2), FLT_MAX);
    EXPECT_FALSE(p->isCellDefAt(Index3(1, 0, 0)));
    // Every operation value negates.
    shared::Ptr<PropertyUnaryOp> other = PropertyUnaryOp::create(source.get(), PropertyUnaryOp::Operation(7));
    EXPECT_EQ(other->getVirtualAt(0), -4.0f);
    EXPECT_FALSE(PropertyUnaryOp::create(nullptr, PropertyUnaryOp::NEGATE));
}

struct BinaryCase {
    const char* name;
    float a;
    float b;
    int operation;
    float expected;
};

using fixtures::PrintTo;

class PropertyBinaryOpCases : public testing::TestWithParam<BinaryCase> {};

TEST_P(PropertyBinaryOpCases, Reads) {
    const BinaryCase& c = GetParam();
    auto a = constantFloat(Index3(2, 2, 2), c.a);
    auto b = constantFloat(Index3(2, 2, 2), c.b);
    shared::Ptr<PropertyBinaryOp> p =
        PropertyBinaryOp::create(a.get(), b.get(), PropertyBinaryOp::Operation(c.operation));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getSize(), 8);
    EXPECT_EQ(p->getVirtualAt(7), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PropertyBinaryOpCases,
    testing::Values(BinaryCase{"Subtract", 7.0f, 2.0f, 1, 5.0f}, BinaryCase{"Add", 7.0f, 2.0f, 0, 9.0f},
                    BinaryCase{"UnknownOperationAdds", 7.0f, 2.0f, 5, 9.0f},
                    BinaryCase{"UndefinedMinusUndefined", UNDEF_FLOAT, UNDEF_FLOAT, 1, UNDEF_FLOAT},
                    BinaryCase{"UndefinedFirst", UNDEF_FLOAT, 2.0f, 0, UNDEF_FLOAT},
                    BinaryCase{"UndefinedSecond", 7.0f, INFINITY, 1, UNDEF_FLOAT},
                    BinaryCase{"SumBeyondFloat", 3e38f, 3e38f, 0, UNDEF_FLOAT},
                    BinaryCase{"DifferenceBeyondFloat", -3e38f, 3e38f, 1, UNDEF_FLOAT},
                    BinaryCase{"NearTheFloatLimit", 1.7e38f, 1.7e38f, 0, 2.0f * 1.7e38f}),
    [](const testing::TestParamInfo<BinaryCase>& info) { return std::string(info.param.name); });

TEST(PropertyBinaryOp, RefusesMissingOrMismatchedOperands) {
    auto a = constantFloat(Index3(4, 3, 2), 1.0f);
    auto sameCount = constantFloat(Index3(3, 4, 2), 1.0f);  // 24 cells of another shape
    EXPECT_FALSE(PropertyBinaryOp::create(nullptr, a.get(), PropertyBinaryOp::ADD));
    EXPECT_FALSE(PropertyBinaryOp::create(a.get(), nullptr, PropertyBinaryOp::ADD));
    EXPECT_FALSE(PropertyBinaryOp::create(a.get(), sameCount.get(), PropertyBinaryOp::ADD));
    EXPECT_FALSE(PropertyBinaryOp::create(a.get(), constantFloat(Index3(4, 3, 3), 1.0f).get(), PropertyBinaryOp::ADD));
}

TEST(PropertyBinaryOp, CopiesShareTheOperands) {
    auto a = constantFloat(Index3(2, 1, 1), 7.0f);
    auto b = constantFloat(Index3(2, 1, 1), 2.0f);
    shared::Ptr<PropertyBinaryOp> p = PropertyBinaryOp::create(a.get(), b.get(), PropertyBinaryOp::SUBTRACT);
    const int refsBefore = a->getRefCount();
    shared::Ptr<PropertyBinaryOp> copy(new PropertyBinaryOp(*p));
    EXPECT_EQ(a->getRefCount(), refsBefore + 1);
    a->setAtCell(Index3(1, 0, 0), 10.0f);
    EXPECT_EQ(p->getVirtualAt(1), 8.0f);
    EXPECT_EQ(copy->getVirtualAt(1), 8.0f);
    EXPECT_EQ(copy->getOperation(), PropertyBinaryOp::SUBTRACT);
    // The operands live as long as a property holds them.
    Shared* raw = b.get();
    b.reset();
    p.reset();
    EXPECT_EQ(raw->getRefCount(), 1);
    EXPECT_EQ(copy->getVirtualAt(0), 5.0f);
}

// A source that counts how often each cell is asked.
struct CountingSource {
    std::map<int, int> asked;
    shared::Ptr<proptest::FunctionProperty> property;

    explicit CountingSource(const Index3& cells) {
        property = makeFunction(cells, [this, cells](const Index3& c) {
            const int n = (cells.j * c.k + c.j) * cells.i + c.i;
            ++asked[n];
            return n == 1 ? UNDEF_FLOAT : float(10 + n);
        });
    }
};

shared::Ptr<FloatProperty> undefinedCache(const Index3& cells) { return constantFloat(cells, UNDEF_FLOAT); }

TEST(LazyPropertyBuffer, AsksTheSourceOncePerDefinedCell) {
    const Index3 cells(3, 2, 1);
    CountingSource source(cells);
    shared::Ptr<FloatProperty> cache = undefinedCache(cells);
    shared::Ptr<LazyPropertyBuffer> lazy = LazyPropertyBuffer::create(cache.get(), source.property.get());
    ASSERT_TRUE(lazy);
    EXPECT_EQ(lazy->getSize(), 6);

    EXPECT_EQ(lazy->getVirtualAt(4), 14.0f);
    EXPECT_EQ(source.asked[4], 1);
    EXPECT_EQ(cache->getVirtualAt(4), 14.0f);
    EXPECT_EQ(lazy->getVirtualAt(4), 14.0f);
    EXPECT_EQ(source.asked[4], 1);

    // An undefined source value is not cached: asked at every read.
    EXPECT_EQ(lazy->getVirtualAt(1), FLT_MAX);
    EXPECT_EQ(lazy->getVirtualAt(1), FLT_MAX);
    EXPECT_EQ(source.asked[1], 2);
    EXPECT_FALSE(cache->isDefAt(1));
}

TEST(LazyPropertyBuffer, ResetAtForgetsTheFilterCells) {
    const Index3 cells(3, 2, 1);
    CountingSource source(cells);
    shared::Ptr<FloatProperty> cache = undefinedCache(cells);
    shared::Ptr<LazyPropertyBuffer> lazy = LazyPropertyBuffer::create(cache.get(), source.property.get());
    for (int n = 0; n < 6; ++n) lazy->getVirtualAt(n);
    shared::Ptr<DefGrid3> mask = proptest::makeMask(cells, {4});
    lazy->resetAt(PropertyFilter(mask.get()));
    EXPECT_FALSE(cache->isDefAt(4));
    EXPECT_TRUE(cache->isDefAt(5));
    EXPECT_EQ(lazy->getVirtualAt(4), 14.0f);
    EXPECT_EQ(lazy->getVirtualAt(5), 15.0f);
    EXPECT_EQ(source.asked[4], 2);
    EXPECT_EQ(source.asked[5], 1);
    // A filter of another size changes nothing.
    shared::Ptr<DefGrid3> other = proptest::makeMask(Index3(2, 2, 1), {0});
    lazy->resetAt(PropertyFilter(other.get()));
    EXPECT_TRUE(cache->isDefAt(4));
}

TEST(LazyPropertyBuffer, ADefinedCacheValueCountsAsCached) {
    const Index3 cells(3, 2, 1);
    CountingSource source(cells);
    shared::Ptr<FloatProperty> cache = undefinedCache(cells);
    cache->setAtCell(Index3(2, 0, 0), -1.0f);
    shared::Ptr<LazyPropertyBuffer> lazy = LazyPropertyBuffer::create(cache.get(), source.property.get());
    EXPECT_EQ(lazy->getAtCell(Index3(2, 0, 0)), -1.0f);
    EXPECT_EQ(source.asked.count(2), 0u);
    // A copy shares the cache.
    const LazyPropertyBuffer copy(*lazy);
    EXPECT_EQ(copy.getVirtualAt(3), 13.0f);
    EXPECT_EQ(lazy->getVirtualAt(3), 13.0f);
    EXPECT_EQ(source.asked[3], 1);
}

TEST(LazyPropertyBuffer, CreateRefusesMissingOrMismatchedParts) {
    CountingSource source(Index3(3, 2, 1));
    shared::Ptr<FloatProperty> cache = undefinedCache(Index3(3, 2, 1));
    EXPECT_FALSE(LazyPropertyBuffer::create(nullptr, source.property.get()));
    EXPECT_FALSE(LazyPropertyBuffer::create(cache.get(), nullptr));
    for (const Index3& other : {Index3(2, 3, 1), Index3(3, 2, 2), Index3(6, 1, 1), Index3(3, 1, 2)}) {
        shared::Ptr<FloatProperty> wrong = undefinedCache(other);
        EXPECT_FALSE(LazyPropertyBuffer::create(wrong.get(), source.property.get()))
            << other.i << " " << other.j << " " << other.k;
    }
}

}  // namespace
