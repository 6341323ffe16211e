/*
 * Checks PropertyFilter, which selects grid cells by an optional DefGrid3 mask, an optional list
 * of cells and a layer range in K, together with the walks forEachFilterCell and
 * forEachFilterIndex and the ThreadPropertyFilter subclass. walk collects the linear indices a
 * walk visits, and expectedRange rebuilds the range walk from findCellIndexLimit and isFilterDef,
 * so the two readings can be compared. A filter refers to its mask and list by pointer, so
 * clearing a mask bit after construction, also for a copy, changes what it selects.
 */
#include "celloria/properties/PropertyFilter.h"

#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/ThreadPropertyFilter.h"
#include "host/geometry/Grid3.h"
#include "host/grid3d/DefGrid3.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The linear index is i + 10j + 100k, e.g. (3,4,2) is 243 and (2,2,2) is 222; each K layer holds
// 100 cells.
const Grid3 GRID(Index3(10, 10, 5));  // 500 cells

// inside true collects the cells the filter selects, false those its mask has clear.
std::vector<int> walk(const PropertyFilter& filter, const Grid3& grid, bool inside = true) {
    std::vector<int> visited;
    forEachFilterCell(filter, grid, inside, [&](int n) { visited.push_back(n); });
    return visited;
}

// The plain per-cell reading of the filter: linear indices of the range that isFilterDef selects.
std::vector<int> expectedRange(const PropertyFilter& filter, const Grid3& grid, bool inside = true) {
    // The limits bound the layer range clamped to the grid and each cell between them is tested
    // alone; a range with last below first yields nothing.
    int first = 0, last = -1;
    filter.findCellIndexLimit(&grid, &first, &last, nullptr);
    std::vector<int> out;
    for (int n = first; n <= last; ++n)
        if (filter.isFilterDef(n) == inside) out.push_back(n);
    return out;
}

}  // namespace

// With no mask, the null filter, or a mask whose bit array was deleted, every cell is selected: no
// layer range (both K limits INT_MAX), no list, limits 0 to 499 over GRID, and any index or layer
// counts as inside.
TEST(PropertyFilter, DefaultAndNullFilterSelectEveryCell) {
    const PropertyFilter plain;
    auto bare = DefGrid3::create(Index3(1, 1, 1));
    bare->deleteCellDefs();
    const PropertyFilter withBareMask(bare.get());  // a mask without bit array counts as every cell
    for (const PropertyFilter* f : {&plain, &PropertyFilter::null(), &withBareMask}) {
        EXPECT_TRUE(f->useAllCells());
        EXPECT_TRUE(f->useSomeCells());
        EXPECT_FALSE(f->useCells());
        EXPECT_FALSE(f->useZones());
        EXPECT_TRUE(f->hasSameSize(&GRID));
        EXPECT_TRUE(f->hasSameSize(nullptr));
        EXPECT_TRUE(f->isFilterDef(123456));
        EXPECT_TRUE(f->isInsideZone(-7));
        EXPECT_TRUE(f->isInsideZone(Index3(1, 1, 99)));
        EXPECT_EQ(f->getMinK(), INT_MAX);
        EXPECT_EQ(f->getMaxK(), INT_MAX);
        EXPECT_EQ(f->getNoCells(), 0);
        EXPECT_EQ(f->getCells(), nullptr);
        int first = -9, last = -9, count = -9;
        f->findCellIndexLimit(&GRID, &first, &last, &count);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 499);
        EXPECT_EQ(count, 500);
        EXPECT_EQ(f->getNoDefCells(&GRID), 500);
    }
    EXPECT_TRUE(plain.isFilterDef(Index3(-3, 0, 0)));  // no mask: no lattice to be outside of
    // isNull is true only for the object null() returns, the same address on every call; a copy of
    // it is an ordinary filter.
    EXPECT_TRUE(PropertyFilter::null().isNull());
    EXPECT_FALSE(plain.isNull());
    const PropertyFilter copy = PropertyFilter::null();
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(&PropertyFilter::null(), &PropertyFilter::null());
}

TEST(PropertyFilter, InsideZoneStoresOrderedRangeOrTurnsItOff) {
    PropertyFilter f;
    // The layers are stored in order whatever order they come in: 7, 3 becomes 3 to 7, inclusive
    // at both ends.
    f.setInsideZone(7, 3);
    EXPECT_TRUE(f.useZones());
    EXPECT_EQ(f.getMinK(), 3);
    EXPECT_EQ(f.getMaxK(), 7);
    EXPECT_FALSE(f.useAllCells());
    EXPECT_TRUE(f.isInsideZone(3));
    EXPECT_TRUE(f.isInsideZone(Index3(0, 0, 7)));
    EXPECT_FALSE(f.isInsideZone(8));

    // INT_MAX as the first layer turns the range off; the values stay as given, INT_MAX and 3, and
    // every layer counts as inside.
    f.setInsideZone(INT_MAX, 3);
    EXPECT_FALSE(f.useZones());
    EXPECT_EQ(f.getMinK(), INT_MAX);
    EXPECT_EQ(f.getMaxK(), 3);
    EXPECT_TRUE(f.isInsideZone(100));
    EXPECT_TRUE(f.useAllCells());
}

TEST(PropertyFilter, LayerLimitsAreClampedToTheGrid) {
    struct Case {
        int k1, k2;
        int kFirst, kLast, first, last, count, defCells;
    };
    // Layers are clamped to 0..4 and limits run from kFirst*100 to kLast*100+99. A range below the
    // grid keeps kFirst 8 and clamps kLast to 4, giving 800 to 499 and a count of 499 - 800 + 1 =
    // -300; one above gives 0 to -201 and -200. Such counts still mean no defined cells and no
    // visits.
    const Case cases[] = {
        {-2, 100, 0, 4, 0, 499, 500, 500}, {1, 2, 1, 2, 100, 299, 200, 200},
        {4, 4, 4, 4, 400, 499, 100, 100},  {8, 9, 8, 4, 800, 499, -300, 0},  // wholly below the grid: nothing
        {-9, -3, 0, -3, 0, -201, -200, 0},                                   // wholly above
    };
    for (const Case& c : cases) {
        PropertyFilter f;
        f.setInsideZone(c.k1, c.k2);
        int ni = 0, nj = 0, kFirst = 0, kLast = 0, count = 0, first = 0, last = 0, indexCount = 0;
        f.findCellLimit(&GRID, &ni, &nj, &kFirst, &kLast, &count);
        f.findCellIndexLimit(&GRID, &first, &last, &indexCount);
        SCOPED_TRACE(testing::Message() << c.k1 << ".." << c.k2);
        EXPECT_EQ(ni, 10);
        EXPECT_EQ(nj, 10);
        EXPECT_EQ(kFirst, c.kFirst);
        EXPECT_EQ(kLast, c.kLast);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(indexCount, c.count);
        EXPECT_EQ(f.getNoDefCells(&GRID), c.defCells);
        EXPECT_EQ(walk(f, GRID).size(), static_cast<size_t>(c.defCells));
    }
}

// Layer values far outside the grid must not overflow the linear limits into a non-empty range.
TEST(PropertyFilter, ExtremeLayerValuesGiveAnEmptyRange) {
    const Grid3 big(Index3(1000, 1000, 2000));
    PropertyFilter f;
    // Layer INT_MAX - 1 times 1,000,000 cells per layer is beyond int, yet the limits must cross
    // and the walk stay empty; the same holds near INT_MIN.
    f.setInsideZone(INT_MAX - 1, INT_MAX - 1);
    int first = 0, last = 0, count = 0;
    f.findCellIndexLimit(&big, &first, &last, &count);
    EXPECT_GT(first, last);
    EXPECT_LE(count, 0);
    EXPECT_TRUE(walk(f, big).empty());
    f.setInsideZone(INT_MIN, INT_MIN + 1);
    f.findCellIndexLimit(&big, &first, &last, &count);
    EXPECT_GT(first, last);
    EXPECT_TRUE(walk(f, big).empty());
}

TEST(PropertyFilter, MaskTestsAndTheOutsideOfTheLattice) {
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    mask->setCellDefAt(Index3(3, 4, 2), false);
    PropertyFilter f(mask.get());
    EXPECT_EQ(f.getFilterGrid(), mask.get());
    EXPECT_EQ(f.getCellDefs(), mask->getCellDefs());
    EXPECT_FALSE(f.useAllCells());
    EXPECT_FALSE(f.isFilterDef(Index3(3, 4, 2)));
    // 243 is the linear index of (3,4,2), so both forms read the same cleared bit.
    EXPECT_FALSE(f.isFilterDef(243));
    EXPECT_TRUE(f.isFilterDef(Index3(4, 4, 2)));
    // Outside the mask's lattice: false, whatever bit the cell's arithmetic would land on.
    for (const Index3& cell : {Index3(10, 0, 0), Index3(-1, 5, 0), Index3(0, 0, 5), Index3()})
        EXPECT_FALSE(f.isFilterDef(cell));
    // Linear indices past either end of the 500-cell mask also read false.
    EXPECT_FALSE(f.isFilterDef(500));
    EXPECT_FALSE(f.isFilterDef(-1));
    EXPECT_EQ(f.getNoDefCells(&GRID), 499);
}

TEST(PropertyFilter, ListIsWalkedLastToFirstWithDuplicatesAndWithoutOutsideCells) {
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    const Index3Vector cells{Index3(1, 1, 1), Index3(9, 9, 9), Index3(2, 2, 2), Index3(1, 1, 1)};
    PropertyFilter f(mask.get());
    f.setCells(&cells);
    std::vector<Index3> visited;
    // The two-argument callback gets each listed cell with its linear index in GRID; the walk
    // returns true when it completes.
    EXPECT_TRUE(forEachFilterCell(f, GRID, true, [&](int n, const Index3& cell) {
        EXPECT_EQ(n, GRID.getCellIndex(cell));
        visited.push_back(cell);
    }));
    // Walked from the last entry back, the duplicate is visited again and (9,9,9), outside the 5
    // layers, is left out.
    EXPECT_EQ(visited, (std::vector<Index3>{Index3(1, 1, 1), Index3(2, 2, 2), Index3(1, 1, 1)}));

    // The layer range and the mask apply to listed cells too.
    f.setInsideZone(2, 4);
    // Layers 2 to 4 leave only (2,2,2), index 222.
    EXPECT_EQ(walk(f, GRID), (std::vector<int>{222}));
    mask->setCellDefAt(Index3(2, 2, 2), false);
    EXPECT_TRUE(walk(f, GRID).empty());
    // With its mask bit clear, the listed cell moves from the inside walk to the outside walk.
    EXPECT_EQ(walk(f, GRID, false), (std::vector<int>{222}));
}

TEST(PropertyFilter, RangeWalkFollowsTheMaskAndTheLayerRange) {
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    for (int n = 0; n < 500; ++n)
        if (n % 7 == 0 || (n > 120 && n < 200)) mask->setCellDefAt(n, false);
    PropertyFilter f(mask.get());
    // INT_MAX, INT_MAX turns the range off; the others cover middle layers, the last layer and the
    // first.
    for (const auto& [k1, k2] : {std::pair{INT_MAX, INT_MAX}, std::pair{1, 3}, std::pair{4, 4}, std::pair{0, 0}}) {
        f.setInsideZone(k1, k2);
        for (bool inside : {true, false}) {
            SCOPED_TRACE(testing::Message() << k1 << ".." << k2 << " inside " << inside);
            const std::vector<int> visited = walk(f, GRID, inside);
            EXPECT_EQ(visited, expectedRange(f, GRID, inside));
            EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end()));
        }
    }
    // Without a mask the outside walk selects nothing.
    PropertyFilter noMask;
    // Without a mask no cell is outside, so the outside walk is empty and the inside walk covers
    // all 500.
    EXPECT_TRUE(walk(noMask, GRID, false).empty());
    EXPECT_EQ(walk(noMask, GRID).size(), 500u);
}

TEST(PropertyFilter, RangeWalkIgnoresTheListAndCanStop) {
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    const Index3Vector cells{Index3(1, 1, 1)};
    PropertyFilter f(mask.get());
    f.setCells(&cells);
    int visits = 0;
    // forEachFilterIndex walks the range and skips the list: all 500 cells of the fully defined
    // mask are visited although one cell is listed.
    EXPECT_TRUE(forEachFilterIndex(f, GRID, true, [&](int) { ++visits; }));
    EXPECT_EQ(visits, 500);
    EXPECT_EQ(f.getNoDefCells(&GRID), 500);  // the list is not consulted

    visits = 0;
    // A callback returning bool can stop the walk: n < 99 first fails at 99, so indices 0 to 99
    // give 100 visits and the walk returns false.
    EXPECT_FALSE(forEachFilterIndex(f, GRID, true, [&](int n) { return ++visits, n < 99; }));
    EXPECT_EQ(visits, 100);
}

TEST(PropertyFilter, MaskOfAnotherSizeFailsAndNothingIsVisited) {
    auto mask = DefGrid3::create(Index3(499, 1, 1));
    PropertyFilter f(mask.get());
    // 499 cells against 500 fails the size check; with a mask, a null grid fails too, unlike the
    // unmasked filters.
    EXPECT_FALSE(f.hasSameSize(&GRID));
    EXPECT_FALSE(f.hasSameSize(nullptr));
    int visits = 0;
    // A walk over a grid of another size returns false before any visit, inside, outside or with a
    // list.
    EXPECT_FALSE(forEachFilterCell(f, GRID, true, [&](int) { ++visits; }));
    EXPECT_FALSE(forEachFilterCell(f, GRID, false, [&](int) { ++visits; }));
    const Index3Vector cells{Index3(0, 0, 0)};
    f.setCells(&cells);
    EXPECT_FALSE(forEachFilterCell(f, GRID, true, [&](int) { ++visits; }));
    EXPECT_EQ(visits, 0);
}

TEST(PropertyFilter, EmptyListIsNotNoList) {
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    mask->setAllCellDefs(false);
    const Index3Vector empty;
    PropertyFilter f;
    // A set but empty list still counts as a list: useCells is true, getCells gives null for its
    // empty data, getCellsArray gives the vector itself and nothing is selected.
    f.setCells(&empty);
    EXPECT_TRUE(f.useCells());
    EXPECT_EQ(f.getNoCells(), 0);
    EXPECT_EQ(f.getCells(), nullptr);
    EXPECT_EQ(f.getCellsArray(), &empty);
    EXPECT_FALSE(f.useSomeCells());
    EXPECT_FALSE(f.useAllCells());
    EXPECT_TRUE(walk(f, GRID).empty());

    // Listed cells count for useSomeCells through the layer range only; the mask is not consulted.
    const Index3Vector cells{Index3(0, 0, 4), Index3(5, 5, 1)};
    f.setFilterGrid(mask.get());
    f.setCells(&cells);
    EXPECT_EQ(f.getNoCells(), 2);
    EXPECT_EQ(f.getCells(), cells.data());
    // The listed cells, in layers 4 and 1, count although every mask bit is clear; layers 2 to 3
    // hold neither.
    EXPECT_TRUE(f.useSomeCells());
    f.setInsideZone(2, 3);
    EXPECT_FALSE(f.useSomeCells());

    // Without a list the mask decides within the range: all clear gives false, setting (0,0,3)
    // gives true, layer 4 alone excludes it, and INT_MAX drops the range.
    f.setCells(nullptr);
    EXPECT_FALSE(f.useCells());
    EXPECT_FALSE(f.useSomeCells());  // a mask without a defined cell in the range
    mask->setCellDefAt(Index3(0, 0, 3), true);
    EXPECT_TRUE(f.useSomeCells());
    f.setInsideZone(4, 4);
    EXPECT_FALSE(f.useSomeCells());
    f.setInsideZone(INT_MAX, INT_MAX);
    EXPECT_TRUE(f.useSomeCells());
}

TEST(PropertyFilter, AndKeepsListedCellsThatInDefines) {
    auto in = DefGrid3::create(Index3(4, 3, 2));
    in->setCellDefAt(Index3(1, 1, 1), false);
    const Index3Vector cells{Index3(2, 2, 1), Index3(1, 1, 1),  Index3(0, 0, 0), Index3(2, 2, 1),
                             Index3(4, 0, 0), Index3(-1, 0, 0), Index3(0, 0, 2)};

    auto out = DefGrid3::create(Index3(4, 3, 2));
    out->setAllCellDefs(false);
    out->setCellDefAt(Index3(3, 2, 1), true);  // not listed: cleared
    // out ends defined only at listed cells inside its lattice that are defined in in; every other
    // flag, (3,2,1) included, is cleared. Of seven entries (2,2,1) and (0,0,0) qualify: (1,1,1) is
    // clear in in, the duplicate adds nothing, and (4,0,0), (-1,0,0) and (0,0,2) lie outside
    // 4×3×2.
    PropertyFilter::and_(*out, *in, cells);
    EXPECT_EQ(out->getNoDefCells(), 2);
    EXPECT_TRUE(out->isCellDefAt(Index3(2, 2, 1)));
    EXPECT_TRUE(out->isCellDefAt(Index3(0, 0, 0)));
    EXPECT_FALSE(out->isCellDefAt(Index3(0, 1, 0)));  // where (4, 0, 0) would land by arithmetic

    // The same mask as out and in keeps exactly the listed cells that were defined.
    PropertyFilter::and_(*in, *in, cells);
    EXPECT_EQ(in->getNoDefCells(), 2);
    EXPECT_EQ(*in->getCellDefs(), *out->getCellDefs());

    // An empty list clears every flag.
    PropertyFilter::and_(*out, *out, Index3Vector{});
    EXPECT_EQ(out->getNoDefCells(), 0);

    // Masks of different sizes: nothing happens.
    auto other = DefGrid3::create(Index3(4, 3, 3));
    PropertyFilter::and_(*other, *in, cells);
    // A size mismatch either way leaves the target as it was: other keeps all 36 cells of 4×3×3.
    EXPECT_EQ(other->getNoDefCells(), 36);
    PropertyFilter::and_(*in, *other, cells);
    EXPECT_EQ(in->getNoDefCells(), 2);
}

TEST(PropertyFilter, CopiesShareMaskAndList) {
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    const Index3Vector cells{Index3(1, 2, 3)};
    PropertyFilter f(mask.get());
    f.setCells(&cells);
    f.setInsideZone(1, 3);
    // Copy construction and assignment both take the mask pointer, the list pointer and the layer
    // range.
    PropertyFilter copy(f);
    PropertyFilter assigned;
    assigned = f;
    for (const PropertyFilter* c : {&copy, &assigned}) {
        EXPECT_EQ(c->getFilterGrid(), mask.get());
        EXPECT_EQ(c->getCellsArray(), &cells);
        EXPECT_EQ(c->getMinK(), 1);
        EXPECT_EQ(c->getMaxK(), 3);
        EXPECT_TRUE(c->useZones());
    }
    mask->setCellDefAt(Index3(1, 2, 3), false);
    // The copy shares the mask, so a bit cleared afterwards reads clear through it; 321 is (1,2,3)
    // as a linear index.
    EXPECT_FALSE(copy.isFilterDef(Index3(1, 2, 3)));
    EXPECT_FALSE(copy.isFilterDef(321));
}

// The nested operations lock the filter's section again on the same thread.
TEST(ThreadPropertyFilter, NestedCallsDoNotDeadlockAndAnswerAsTheBase) {
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    mask->setCellDefAt(17, false);
    const Index3Vector cells{Index3(1, 1, 1), Index3(2, 2, 4)};
    ThreadPropertyFilter threaded(mask.get());
    PropertyFilter base(mask.get());
    // Both filters get the same layer range and list through the base class type.
    for (PropertyFilter* f : {static_cast<PropertyFilter*>(&threaded), &base}) {
        f->setInsideZone(0, 2);
        f->setCells(&cells);
    }
    EXPECT_EQ(threaded.getNoDefCells(&GRID), base.getNoDefCells(&GRID));
    // Layers 0 to 2 hold 300 cells and cell 17 lies in layer 0, leaving 299; the list is not
    // consulted.
    EXPECT_EQ(threaded.getNoDefCells(&GRID), 299);
    EXPECT_EQ(threaded.useSomeCells(), base.useSomeCells());
    EXPECT_TRUE(threaded.useSomeCells());
    EXPECT_EQ(walk(threaded, GRID), walk(base, GRID));
    // Once the list is removed, the mask and range alone decide, and both filters still answer
    // alike.
    threaded.setCells(nullptr);
    base.setCells(nullptr);
    EXPECT_EQ(threaded.useSomeCells(), base.useSomeCells());
    EXPECT_EQ(walk(threaded, GRID), walk(base, GRID));
}
