/*
 * Tests a map from each linear cell index to a compact buffer slot, built from a definition grid.
 * Defined cells get consecutive slots in index order, while undefined and out-of-range cells get
 * -1. The tests also check that a map recognises the grid it was built from and can write its
 * definitions back into a grid of the same size. Separately built maps carry different stamps, and
 * a duplicate shares its source's stamp.
 */
#include "host/grid3d/Grid3IndexMap.h"

#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 10 x 10 x 5 cells, every third cell and a run across a 64-cell word boundary without slot.
shared::Ptr<DefGrid3> patternMask() {
    // 10 * 10 * 5 = 500 cells, addressed by linear index n from 0 to 499.
    auto mask = DefGrid3::create(Index3(10, 10, 5));
    for (int n = 0; n < 500; ++n)
        if (n % 3 == 0 || (n >= 60 && n < 70)) mask->setCellDefAt(n, false);
    return mask;
}

}  // namespace

// Slots are consecutive in linear cell order over the defined cells.
TEST(Grid3IndexMap, SlotsFollowLinearOrderOfDefinedCells) {
    auto mask = patternMask();
    auto map = Grid3IndexMap::create(*mask);
    ASSERT_TRUE(map);
    // getSize counts every cell, while the buffer only holds the defined ones.
    EXPECT_EQ(map->getSize(), 500);
    EXPECT_EQ(map->getBufferSize(), mask->getNoDefCells());
    // next is the slot the next defined cell must receive.
    int next = 0;
    for (int n = 0; n < 500; ++n) {
        if (mask->isCellDefAt(n))
            EXPECT_EQ(map->getBufferIndexAt(n), next++) << n;
        else
            EXPECT_EQ(map->getBufferIndexAt(n), -1) << n;
    }
    // Indices outside [0, 500) return -1 instead of failing.
    EXPECT_EQ(map->getBufferIndexAt(-1), -1);
    EXPECT_EQ(map->getBufferIndexAt(500), -1);
}

TEST(Grid3IndexMap, MaskWithoutBitArrayGivesEveryCellASlot) {
    // A grid given only a size has no per-cell definitions, so the map gives all 7 * 3 * 3 = 63
    // cells a slot and the last cell, 62, maps to 62.
    shared::Ptr<DefGrid3> mask(new DefGrid3);
    mask->setCellSize(Index3(7, 3, 3));
    auto map = Grid3IndexMap::create(*mask);
    EXPECT_EQ(map->getBufferSize(), 63);
    EXPECT_EQ(map->getBufferIndexAt(62), 62);
    // With every cell slotted, even a null grid counts as consistent.
    EXPECT_TRUE(map->isConsistent(nullptr));
    EXPECT_TRUE(map->isConsistent(mask.get()));
}

TEST(Grid3IndexMap, ConsistencyAndDefinitionGrid) {
    auto mask = patternMask();
    auto map = Grid3IndexMap::create(*mask);
    EXPECT_TRUE(map->isConsistent(mask.get()));
    // A map with gaps is not consistent with a null grid, which stands for all cells defined.
    EXPECT_FALSE(map->isConsistent(nullptr));

    auto changed = DefGrid3::duplicate(mask.get());
    // Cell 499 is defined in the pattern (499 % 3 = 1), so flipping it makes it undefined and the
    // map no longer matches.
    changed->setCellDefAt(499, !changed->isCellDefAt(499));
    EXPECT_FALSE(map->isConsistent(changed.get()));
    auto otherSize = DefGrid3::create(Index3(10, 10, 4));
    EXPECT_FALSE(map->isConsistent(otherSize.get()));

    auto found = DefGrid3::create(Index3(10, 10, 5));
    // findDefGrid copies the map's definitions into a grid of matching size.
    ASSERT_TRUE(map->findDefGrid(found.get()));
    EXPECT_EQ(*found->getCellDefs(), *mask->getCellDefs());
    // A grid of another size is refused and keeps all 400 of its cells defined.
    EXPECT_FALSE(map->findDefGrid(otherSize.get()));
    EXPECT_EQ(otherSize->getNoDefCells(), 400);
}

TEST(Grid3IndexMap, StampsTellMapsApart) {
    auto mask = patternMask();
    auto a = Grid3IndexMap::create(*mask);
    auto b = Grid3IndexMap::create(*mask);
    // Two maps built from the same mask still get different stamps, and neither is UNDEF_INT.
    EXPECT_NE(a->getStamp(), b->getStamp());
    EXPECT_NE(a->getStamp(), UNDEF_INT);
    // A duplicate keeps both the stamp and the slot layout of its source.
    auto copy = Grid3IndexMap::duplicate(a.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getStamp(), a->getStamp());
    EXPECT_EQ(copy->getBufferIndexAt(2), a->getBufferIndexAt(2));
}
