#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/Grid3IndexMap.h"
#include "host/math/Averager.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

constexpr float UF = UNDEF_FLOAT;
constexpr auto BY_KIND = mathEnums::AVERAGE_BY_KIND;

shared::Ptr<FloatProperty> makeProperty(const Index3& size, const std::vector<float>& values = {},
                                        const Grid3IndexMap* map = nullptr) {
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(size, map);
    for (size_t n = 0; n < values.size(); ++n) property->setFloatAt(static_cast<int>(n), values[n]);
    return property;
}

std::vector<float> valuesOf(const FloatProperty& property) {
    std::vector<float> values(static_cast<size_t>(property.getSize()));
    for (int n = 0; n < property.getSize(); ++n) values[static_cast<size_t>(n)] = property.getFloatAt(n);
    return values;
}

// The filling as a plain reading of its rules: every pass synchronises every filter cell of the range,
// then fills every undefined one from the neighbours defined at the start of the pass (arithmetic mean).
// `slots` marks the cells that can hold a value (a compressed property ignores writes elsewhere).
struct Reference {
    Index3 size;
    std::vector<bool> mask;  // empty: every cell
    int k1 = 0, k2 = INT_MAX;
    std::vector<bool> slots;  // empty: every cell

    bool selected(int i, int j, int k) const {
        if (i < 0 || j < 0 || k < 0 || i >= size.i || j >= size.j || k >= size.k) return false;
        return mask.empty() || mask[index(i, j, k)];
    }
    size_t index(int i, int j, int k) const { return (size_t(size.j) * k + j) * size.i + i; }

    bool ensureValues(std::vector<float>& v, bool lateralOnly, int maxPasses) const {
        const int kFirst = std::max(k1, 0), kLast = std::min(k2, size.k - 1);
        std::vector<bool> defined(v.size(), false);
        bool result = false;
        for (int passes = 0; maxPasses < 1 || maxPasses == INT_MAX || passes < maxPasses; ++passes) {
            bool changed = false;
            for (int k = kFirst; k <= kLast; ++k)
                for (int j = 0; j < size.j; ++j)
                    for (int i = 0; i < size.i; ++i) {
                        if (!selected(i, j, k)) continue;
                        const bool now = isDef(v[index(i, j, k)]);
                        if (now != defined[index(i, j, k)]) defined[index(i, j, k)] = now, changed = true;
                    }
            if (!changed) break;
            for (int k = kFirst; k <= kLast; ++k)
                for (int j = 0; j < size.j; ++j)
                    for (int i = 0; i < size.i; ++i) {
                        if (!selected(i, j, k) || defined[index(i, j, k)]) continue;
                        double sum = 0.0, weights = 0.0;
                        auto offer = [&](int a, int b, int c, double w) {
                            if (c < kFirst || c > kLast || !selected(a, b, c) || !defined[index(a, b, c)]) return;
                            sum += w * v[index(a, b, c)];
                            weights += w;
                        };
                        if (lateralOnly) {
                            offer(i, j - 1, k, 2), offer(i, j + 1, k, 2), offer(i + 1, j, k, 2), offer(i - 1, j, k, 2);
                            offer(i - 1, j - 1, k, 1), offer(i - 1, j + 1, k, 1), offer(i + 1, j + 1, k, 1);
                            offer(i + 1, j - 1, k, 1);
                        } else {
                            offer(i, j - 1, k, 2), offer(i, j + 1, k, 2), offer(i + 1, j, k, 2), offer(i - 1, j, k, 2);
                            offer(i, j, k - 1, 1), offer(i, j, k + 1, 1);
                        }
                        if (weights > 0 && (slots.empty() || slots[index(i, j, k)]))
                            v[index(i, j, k)] = static_cast<float>(sum / weights);
                    }
            result = true;
        }
        return result;
    }
};

}  // namespace

TEST(PropertyHoleFilling, VerticalFillTakesNearestDefinedCellInColumn) {
    // Column (0, 0): (u, 5, u, u, 8, u) in increasing k; column (1, 0) has nothing to spread.
    auto property = makeProperty(Index3(2, 1, 6), {UF, UF, 5, UF, UF, UF, UF, UF, 8, UF, UF, UF});
    EXPECT_TRUE(property->ensureValuesVertical(PropertyFilter::null(), BY_KIND, 0));
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{5, UF, 5, UF, 5, UF, 5, UF, 8, UF, 8, UF}));
}

TEST(PropertyHoleFilling, VerticalFillStaysInsideFilterAndZone) {
    // Layers 1..4 only; cell (0, 0, 3) is not selected, so it neither receives nor passes on a value.
    auto mask = DefGrid3::create(Index3(1, 1, 6));
    mask->setCellDefAt(Index3(0, 0, 3), false);
    PropertyFilter filter(mask.get());
    filter.setInsideZone(1, 4);
    auto property = makeProperty(Index3(1, 1, 6), {7, UF, UF, UF, 9, UF});
    EXPECT_TRUE(property->ensureValuesVertical(filter, BY_KIND, 0));
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{7, 9, 9, UF, 9, UF}));
}

TEST(PropertyHoleFilling, OneCellHoleInLayerTakesWeightedAverageOfEightNeighbours) {
    // 3 x 3 x 1, centre undefined. Edge neighbours (j-1, j+1, i+1, i-1) weigh 2, corners 1.
    // Row j = 0: 1 2 3; j = 1: 4 u 6; j = 2: 7 8 9.
    auto property = makeProperty(Index3(3, 3, 1), {1, 2, 3, 4, UF, 6, 7, 8, 9});
    EXPECT_TRUE(property->ensureValues(PropertyFilter::null(), BY_KIND, true, 0));
    const double expected = (2.0 * (2 + 8 + 6 + 4) + (1 + 3 + 7 + 9)) / 12.0;
    EXPECT_FLOAT_EQ(property->getFloatAt(4), static_cast<float>(expected));

    // The same hole filled in three dimensions: the four lateral neighbours weigh 2, above and below 1.
    std::vector<float> cube(27);
    for (int n = 0; n < 27; ++n) cube[n] = float(n * n % 17);
    cube[13] = UF;
    auto solid = makeProperty(Index3(3, 3, 3), cube);
    EXPECT_TRUE(solid->ensureValues(PropertyFilter::null(), BY_KIND, false, 0));
    const double expected3 = (2.0 * (cube[10] + cube[16] + cube[14] + cube[12]) + cube[4] + cube[22]) / 10.0;
    EXPECT_FLOAT_EQ(solid->getFloatAt(13), static_cast<float>(expected3));
}

TEST(PropertyHoleFilling, CellFilledInAPassIsReadOnlyFromTheNextPass) {
    // 10 u u u 50 in a row: pass 1 gives 10 and 50 to the ends of the hole, pass 2 the middle their mean.
    auto property = makeProperty(Index3(5, 1, 1), {10, UF, UF, UF, 50});
    EXPECT_TRUE(property->ensureValues(PropertyFilter::null(), BY_KIND, true, 0));
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{10, 10, 30, 50, 50}));
}

TEST(PropertyHoleFilling, NoDefinedFilterCellGivesFalseAndWritesNothing) {
    // The only defined cell lies outside the filter.
    auto mask = DefGrid3::create(Index3(3, 3, 2));
    mask->setCellDefAt(Index3(1, 1, 0), false);
    const PropertyFilter filter(mask.get());
    for (bool lateralOnly : {true, false}) {
        auto property = makeProperty(Index3(3, 3, 2));
        property->setFloatAt(Index3(1, 1, 0), 4.0f);
        property->setChanged(false);
        EXPECT_FALSE(property->ensureValues(filter, BY_KIND, lateralOnly, 0));
        EXPECT_EQ(property->findNumDefCellsForFilter(PropertyFilter::null()), 1);
        EXPECT_FALSE(property->isChanged());
    }
}

TEST(PropertyHoleFilling, FullyDefinedPropertyIsLeftAsItIs) {
    auto property = makeProperty(Index3(2, 2, 1), {1, 2, 3, 4});
    property->setChanged(false);
    EXPECT_TRUE(property->ensureValues(PropertyFilter::null(), BY_KIND, true, 1));
    EXPECT_FALSE(property->isChanged());
}

TEST(PropertyHoleFilling, PassLimitFillsThatManyRings) {
    // 5 x 5 x 1 with the centre defined: ring 1 is the 8 cells around it, ring 2 the border.
    struct Case {
        int maxPasses;
        int defined;
    };
    for (const Case c : {Case{1, 9}, Case{2, 25}, Case{0, 25}, Case{-3, 25}, Case{INT_MAX, 25}}) {
        auto property = makeProperty(Index3(5, 5, 1));
        property->setFloatAt(Index3(2, 2, 0), 6.0f);
        EXPECT_TRUE(property->ensureValues(PropertyFilter::null(), BY_KIND, true, c.maxPasses));
        EXPECT_EQ(property->findNumDefCellsForFilter(PropertyFilter::null()), c.defined) << c.maxPasses;
        if (c.maxPasses == 1) {
            EXPECT_FLOAT_EQ(property->getFloatAt(Index3(1, 1, 0)), 6.0f);
            EXPECT_FALSE(property->isCellDefAt(Index3(0, 2, 0)));
        }
    }
}

TEST(PropertyHoleFilling, NeighbourOutsideZoneIsIgnored) {
    // A column of three layers: 100 above the zone, the hole in it, 10 below.
    auto property = makeProperty(Index3(1, 1, 3), {100, UF, 10});
    PropertyFilter zone;
    zone.setInsideZone(1, 2);
    EXPECT_TRUE(property->ensureValues(zone, BY_KIND, false, 0));
    EXPECT_FLOAT_EQ(property->getFloatAt(1), 10.0f);

    auto open = makeProperty(Index3(1, 1, 3), {100, UF, 10});
    EXPECT_TRUE(open->ensureValues(PropertyFilter::null(), BY_KIND, false, 0));
    EXPECT_FLOAT_EQ(open->getFloatAt(1), 55.0f);
}

TEST(PropertyHoleFilling, MethodByKindAveragesAContinuousPropertyArithmetically) {
    // Rows 1 u 4 / 1 1 4. The hole's neighbours: 1 (two edges, one corner) and 4 (one edge, one corner).
    // Arithmetic mean (2 + 2 + 8 + 1 + 4) / 8; the most frequent value by weight is 1 (5 against 3).
    const std::vector<float> start{1, UF, 4, 1, 1, 4};
    auto byKind = makeProperty(Index3(3, 2, 1), start);
    EXPECT_TRUE(byKind->ensureValues(PropertyFilter::null(), BY_KIND, true, 1));
    EXPECT_FLOAT_EQ(byKind->getFloatAt(1), 17.0f / 8.0f);
    auto mostOf = makeProperty(Index3(3, 2, 1), start);
    EXPECT_TRUE(mostOf->ensureValues(PropertyFilter::null(), mathEnums::AVERAGE_MOST_OF, true, 1));
    EXPECT_FLOAT_EQ(mostOf->getFloatAt(1), 1.0f);
}

TEST(PropertyHoleFilling, MethodByKindTakesTheMostFrequentCodeOfADiscreteProperty) {
    // The same rows as codes: by kind, a facies hole takes the most frequent neighbour code, never a mean.
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(Index3(3, 2, 1));
    const std::vector<int> start{1, UNDEF_INT, 4, 1, 1, 4};
    for (size_t n = 0; n < start.size(); ++n) codes->setIntAt(static_cast<int>(n), start[n]);
    EXPECT_TRUE(codes->ensureValues(PropertyFilter::null(), BY_KIND, true, 1));
    EXPECT_EQ(codes->getIntAt(1), 1);
}

// A filter of another grid size: every filler refuses and nothing changes.
TEST(PropertyHoleFilling, FilterOfAnotherSizeChangesNothing) {
    auto other = DefGrid3::create(Index3(2, 2, 1));
    const PropertyFilter filter(other.get());
    auto grid = fixtures::makePinchedGrid(Index3(3, 3, 1), Vertex3(10, 10, 1), {0});
    const std::vector<float> start{1, UF, 3, UF, UF, UF, 7, UF, 9};
    auto property = makeProperty(Index3(3, 3, 1), start);
    property->setChanged(false);
    EXPECT_FALSE(property->ensureValues(filter, BY_KIND, true, 0));
    EXPECT_FALSE(property->ensureValues(filter, BY_KIND, false, 0));
    EXPECT_FALSE(property->ensureValuesVertical(filter, BY_KIND, 0));
    property->makeConsistent(grid.get(), filter, true, 5.0f);
    EXPECT_EQ(valuesOf(*property), start);
    EXPECT_FALSE(property->isChanged());
}

// The fillers walk the filter's cell index limits; a cell list does not restrict them.
TEST(PropertyHoleFilling, CellListFilterStillWalksIndexLimits) {
    const Index3Vector listed{Index3(0, 0, 0)};
    PropertyFilter filter;
    filter.setCells(&listed);

    auto lateral = makeProperty(Index3(3, 1, 1), {2, UF, UF});
    EXPECT_TRUE(lateral->ensureValues(filter, BY_KIND, true, 0));
    EXPECT_EQ(valuesOf(*lateral), (std::vector<float>{2, 2, 2}));

    auto vertical = makeProperty(Index3(1, 1, 3), {UF, UF, 3});
    EXPECT_TRUE(vertical->ensureValuesVertical(filter, BY_KIND, 0));
    EXPECT_EQ(valuesOf(*vertical), (std::vector<float>{3, 3, 3}));
}

TEST(PropertyHoleFilling, MakeConsistentClearsCellsWithoutVolumeAndFillsHolesWithVolume) {
    // 2 x 1 x 3: layer 1 pinched, cell (1, 0, 2) inactive; neither has volume.
    fixtures::GridSpec spec;
    spec.cells = Index3(2, 1, 3);
    spec.cellSize = Vertex3(10, 10, 1);
    spec.layerThickness = {1, 0, 1};
    spec.inactive = {Index3(1, 0, 2)};
    auto grid = fixtures::makeGrid(spec);
    // Linear order (i, k): (0,0) (1,0) (0,1) (1,1) (0,2) (1,2).
    const std::vector<float> start{1, UF, 3, UF, UF, 6};

    struct Case {
        bool fillUndefined;
        std::vector<float> expected;
    };
    for (const Case& c : {Case{false, {1, UF, UF, UF, UF, UF}}, Case{true, {1, -2, UF, UF, -2, UF}}}) {
        auto property = makeProperty(Index3(2, 1, 3), start);
        property->makeConsistent(grid.get(), PropertyFilter::null(), c.fillUndefined, -2.0f);
        EXPECT_EQ(valuesOf(*property), c.expected) << c.fillUndefined;
    }

    // It walks the filter as every filter operation does: only the listed cell (0, 0, 1) changes.
    const Index3Vector listed{Index3(0, 0, 1)};
    PropertyFilter filter;
    filter.setCells(&listed);
    auto property = makeProperty(Index3(2, 1, 3), start);
    property->makeConsistent(grid.get(), filter, true, -2.0f);
    EXPECT_EQ(valuesOf(*property), (std::vector<float>{1, UF, UF, UF, UF, 6}));

    // No grid: nothing happens.
    property->makeConsistent(nullptr, PropertyFilter::null(), true, -2.0f);
    EXPECT_EQ(property->getFloatAt(5), 6.0f);
}

// Work grids that cannot be made: the host hears of it, the result is false and the property unchanged.
TEST(PropertyHoleFilling, ExhaustedMemoryIsReportedAndChangesNothing) {
    const std::vector<float> start{1, UF, UF};
    for (bool vertical : {false, true}) {
        auto property = makeProperty(Index3(1, 1, 3), start);
        ms::RecordingSink sink;
        const ms::ScopedSink scope(sink);
        bool result = true;
        {
            const sys::AllocationFaultInjector failing(1);
            result = vertical ? property->ensureValuesVertical(PropertyFilter::null(), BY_KIND, 0)
                              : property->ensureValues(PropertyFilter::null(), BY_KIND, false, 0);
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(sink.kinds(), std::vector<std::string>{"outOfMemory"});
        EXPECT_EQ(valuesOf(*property), start);
    }
}

// The filling visits only the cells next to those filled in the pass before; the result must be that of
// visiting every filter cell in every pass, for masks, zones, pass limits and compressed storage alike.
TEST(PropertyHoleFilling, FrontierFillingMatchesPassByPassReading) {
    std::mt19937 random(20240611);
    std::bernoulli_distribution coin(0.5);
    for (int trial = 0; trial < 60; ++trial) {
        const Index3 size(1 + int(random() % 9), 1 + int(random() % 7), 1 + int(random() % 5));
        const int cells = size.i * size.j * size.k;
        Reference reference;
        reference.size = size;
        std::uniform_real_distribution<double> share(0.0, 1.0);
        const double definedShare = share(random) * 0.3;

        shared::Ptr<DefGrid3> mask;
        if (coin(random)) {
            mask = DefGrid3::create(size);
            reference.mask.resize(static_cast<size_t>(cells));
            for (int n = 0; n < cells; ++n) {
                const bool in = share(random) < 0.85;
                mask->setCellDefAt(n, in);
                reference.mask[static_cast<size_t>(n)] = in;
            }
        }
        PropertyFilter filter(mask.get());
        if (coin(random)) {
            reference.k1 = int(random() % size.k);
            reference.k2 = reference.k1 + int(random() % size.k);
            filter.setInsideZone(reference.k1, reference.k2);
        }
        shared::Ptr<Grid3IndexMap> map;
        if (trial % 3 == 0) {
            auto withSlot = DefGrid3::create(size);
            reference.slots.resize(static_cast<size_t>(cells));
            for (int n = 0; n < cells; ++n) {
                const bool slot = share(random) < 0.8;
                withSlot->setCellDefAt(n, slot);
                reference.slots[static_cast<size_t>(n)] = slot;
            }
            map = Grid3IndexMap::create(*withSlot);
        }
        auto property = makeProperty(size, {}, map.get());
        for (int n = 0; n < cells; ++n)
            if (share(random) < definedShare) property->setFloatAt(n, float(random() % 1000) / 8.0f);
        const bool lateralOnly = coin(random);
        const int maxPasses = int(random() % 4);

        std::vector<float> expected = valuesOf(*property);
        const bool expectedResult = reference.ensureValues(expected, lateralOnly, maxPasses);
        EXPECT_EQ(property->ensureValues(filter, BY_KIND, lateralOnly, maxPasses), expectedResult) << trial;
        EXPECT_EQ(valuesOf(*property), expected) << "trial " << trial;
    }
}
