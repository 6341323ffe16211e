/*
 * Tests the three-dimensional cell mask DefGrid3 and, briefly, the node grid RegValGrid3. A mask
 * either has no bit array, in which case every cell inside its lattice counts as defined, or it
 * has one bit per cell in linear order; cells outside the lattice read false and are never
 * written. Masks are stored to and loaded from CArchive byte buffers through the helpers below.
 * The record layout is checked byte by byte, and bad or short records must throw while leaving the
 * target mask as it was.
 */
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/RegValGrid3.h"

#include "host/util/AllocationGuard.h"
#include "host/util/NewerVersionException.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

Bytes storeGrid(DefGrid3& grid) {
    return storeToBytes([&](CArchive& ar) { grid.Serialize(ar); });
}

shared::Ptr<DefGrid3> loadGrid(const Bytes& bytes) {
    shared::Ptr<DefGrid3> grid(new DefGrid3);
    loadFromBytes(bytes, [&](CArchive& ar) { grid->Serialize(ar); });
    return grid;
}

// Gives the int's four bytes in host order, the form in which the expected archive records are
// assembled.
Bytes int32Bytes(int32_t v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

TEST(RegValGrid3Test, NodesStartUndefinedAndAreReadByIndex) {
    shared::Ptr<RegValGrid3> grid =
        RegValGrid3::create(Index3(3, 4, 2), Window3(Vertex3(0, 0, 0), Vertex3(1, 1, 1)), Angle());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getNodeCounts(), Index3(3, 4, 2));
    EXPECT_EQ(grid->getValueAt(Index3(2, 3, 1)), 3.4028234663852886e38);
    grid->setValueAt(Index3(2, 3, 1), 7.5);
    grid->setValueAt(Index3(3, 0, 0), 1.0);  // outside: ignored
    EXPECT_EQ(grid->getValueAt(Index3(2, 3, 1)), 7.5);
    EXPECT_EQ(grid->getValueAt(Index3(3, 0, 0)), UNDEF_DOUBLE);
    EXPECT_EQ(grid->getValueAt(Index3(-1, 0, 0)), UNDEF_DOUBLE);
    // duplicate gives the copy its own values, so writing to the copy leaves the original at 7.5.
    shared::Ptr<RegValGrid3> copy = RegValGrid3::duplicate(grid.get());
    ASSERT_TRUE(copy);
    copy->setValueAt(Index3(2, 3, 1), 1.0);
    EXPECT_EQ(grid->getValueAt(Index3(2, 3, 1)), 7.5);
    EXPECT_FALSE(RegValGrid3::create(Index3(0, 4, 2), Window3(), Angle()));
    // A zero count and a node count of 70000 * 70000 * 2 = 9.8e9, beyond the int32 range, both
    // make create return null.
    EXPECT_FALSE(RegValGrid3::create(Index3(70000, 70000, 2), Window3(), Angle()));
}

}  // namespace

TEST(DefGrid3, CreateDefinesEveryCellWithABitArray) {
    auto grid = DefGrid3::create(Index3(10, 10, 5));
    ASSERT_TRUE(grid);
    ASSERT_NE(grid->getCellDefs(), nullptr);
    // A new mask has one bit per cell, 10 * 10 * 5 = 500, and all are set.
    EXPECT_EQ(grid->getCellDefs()->size(), 500);
    EXPECT_EQ(grid->getNoDefCells(), 500);
    EXPECT_TRUE(grid->isCellDefAt(Index3(9, 9, 4)));
    EXPECT_FALSE(DefGrid3::create(Index3(-1, 2, 2)));
    EXPECT_FALSE(DefGrid3::create(Index3(2000, 2000, 2000)));  // more cells than an int32 holds
}

// A cell outside the lattice is never defined and never changes a bit, whatever its linear index would be.
TEST(DefGrid3, CellsOutsideTheLatticeReadFalseAndAreNotWritten) {
    auto grid = DefGrid3::create(Index3(4, 3, 2));
    // Each cell is outside the lattice on one axis or is the default Index3; none may read as
    // defined, and clearing them must leave all 24 bits set.
    for (const Index3& cell : {Index3(-1, 0, 0), Index3(4, 0, 0), Index3(0, 3, 0), Index3(0, 0, 2), Index3(0, 0, -1),
                               Index3(), Index3(INT32_MAX - 1, 0, 0)}) {
        EXPECT_FALSE(grid->isCellDefAt(cell));
        EXPECT_FALSE(grid->isCellInsideDef(cell));
        grid->setCellDefAt(cell, false);
    }
    // The linear-index overloads are bounded by the cell count as well: 24 is one past the last
    // index of 4 * 3 * 2 cells.
    EXPECT_FALSE(grid->isCellDefAt(-1));
    EXPECT_FALSE(grid->isCellDefAt(24));
    grid->setCellDefAt(24, false);
    grid->setCellDefAt(-5, false);
    EXPECT_EQ(grid->getNoDefCells(), 24);

    // (4, 0, 0) would be linear index 4, i.e. cell (0, 1, 0): clearing the latter must not make the former read.
    grid->setCellDefAt(Index3(0, 1, 0), false);
    EXPECT_FALSE(grid->isCellDefAt(Index3(0, 1, 0)));
    EXPECT_FALSE(grid->isCellDefAt(Index3(4, 0, 0)));
}

TEST(DefGrid3, MaskWithoutBitArrayDefinesEveryInsideCell) {
    shared::Ptr<DefGrid3> grid(new DefGrid3);
    grid->setCellSize(Index3(3, 3, 3));
    // A default-constructed mask that is only given a size has no bit array.
    EXPECT_EQ(grid->getCellDefs(), nullptr);
    EXPECT_TRUE(grid->isCellDefAt(Index3(2, 2, 2)));
    EXPECT_FALSE(grid->isCellDefAt(Index3(3, 0, 0)));
    EXPECT_EQ(grid->getNoDefCells(), 27);
    grid->setAllCellDefs(true);
    // Setting every cell defined on a mask without an array keeps it without one.
    EXPECT_EQ(grid->getCellDefs(), nullptr);

    grid->setCellDefAt(Index3(1, 1, 1), false);  // makes the array, every other cell still defined
    ASSERT_NE(grid->getCellDefs(), nullptr);
    EXPECT_EQ(grid->getNoDefCells(), 26);
    // Dropping the array returns the mask to every inside cell defined, including the one just
    // cleared.
    grid->deleteCellDefs();
    EXPECT_EQ(grid->getCellDefs(), nullptr);
    EXPECT_TRUE(grid->isCellDefAt(Index3(1, 1, 1)));
}

TEST(DefGrid3, LayerAndLimitQueries) {
    auto grid = DefGrid3::create(Index3(5, 4, 6));
    grid->setAllCellDefs(false);
    EXPECT_FALSE(grid->hasCellDefs());
    // The sentinels show that a failing findDefCellLimit leaves its outputs untouched.
    Index3 first(7, 7, 7), last(7, 7, 7);
    EXPECT_FALSE(grid->findDefCellLimit(&first, &last));
    EXPECT_EQ(first, Index3(7, 7, 7));

    grid->setCellDefAt(Index3(4, 3, 2), true);  // the last cell of layer 2
    grid->setCellDefAt(Index3(1, 0, 4), true);
    EXPECT_TRUE(grid->hasCellDefs());
    // Zone limits are inclusive layer numbers: (5, 3) reaches layer 4, (-10, 2) reaches layer 2,
    // while (6, 100) and (0, 1) cover no layer that holds a defined cell.
    EXPECT_TRUE(grid->hasCellDefsForZone(2, 2));
    EXPECT_FALSE(grid->hasCellDefsForZone(3, 3));
    EXPECT_TRUE(grid->hasCellDefsForZone(5, 3));    // either order
    EXPECT_TRUE(grid->hasCellDefsForZone(-10, 2));  // clamped
    EXPECT_FALSE(grid->hasCellDefsForZone(6, 100));
    EXPECT_FALSE(grid->hasCellDefsForZone(0, 1));
    ASSERT_TRUE(grid->findDefCellLimit(&first, &last));
    // first and last are the defined cells with the lowest and highest linear index: (4, 3, 2) at
    // 4 + 5 * 3 + 20 * 2 = 59 and (1, 0, 4) at 1 + 20 * 4 = 81.
    EXPECT_EQ(first, Index3(4, 3, 2));
    EXPECT_EQ(last, Index3(1, 0, 4));
    EXPECT_EQ(grid->getNoDefCells(), 2);
}

TEST(DefGrid3, CommonCellsAndDeepCopies) {
    auto a = DefGrid3::create(Index3(3, 3, 3));
    auto b = DefGrid3::create(Index3(3, 3, 3));
    a->setCellDefAt(0, false);
    b->setCellDefAt(26, false);
    auto copy = DefGrid3::duplicate(a.get());
    ASSERT_TRUE(copy);
    // a lacks cell 0 and b lacks cell 26; keeping only the cells defined in both leaves 27 - 2 =
    // 25.
    EXPECT_TRUE(a->makeCommonCellDefs(*b));
    EXPECT_EQ(a->getNoDefCells(), 25);
    EXPECT_EQ(copy->getNoDefCells(), 26);  // not shared with the original

    auto other = DefGrid3::create(Index3(3, 3, 2));
    other->setAllCellDefs(false);
    // A mask with a different lattice is refused, and a keeps its 25 defined cells.
    EXPECT_FALSE(a->makeCommonCellDefs(*other));
    EXPECT_EQ(a->getNoDefCells(), 25);
}

TEST(DefGrid3, ArchiveRecordLayoutAndRoundTrip) {
    auto grid = DefGrid3::create(Index3(3, 3, 1));  // 9 cells: two bytes, seven pad bits
    grid->setCellDefAt(1, false);
    grid->setCellDefAt(8, false);
    // The record is a leading version word, the three counts, a one-byte flag and then the packed
    // bits, and the expected bytes pin that layout exactly.
    const Bytes bytes = storeGrid(*grid);
    const Bytes expected =
        concat({int32Bytes(0), int32Bytes(3), int32Bytes(3), int32Bytes(1), Bytes{1}, Bytes{0xFD, 0x00}});
    EXPECT_EQ(bytes, expected);

    auto loaded = loadGrid(bytes);
    EXPECT_EQ(loaded->getCell3Size(), Index3(3, 3, 1));
    ASSERT_NE(loaded->getCellDefs(), nullptr);
    EXPECT_EQ(*loaded->getCellDefs(), *grid->getCellDefs());

    shared::Ptr<DefGrid3> bare(new DefGrid3);
    bare->setCellSize(Index3(2, 2, 2));
    const Bytes bareBytes = storeGrid(*bare);
    // A mask without an array stores only the header and flag, 4 * 4 + 1 = 17 bytes, and loads
    // back without an array.
    EXPECT_EQ(bareBytes.size(), 17u);
    auto bareLoaded = loadGrid(bareBytes);
    EXPECT_EQ(bareLoaded->getCellDefs(), nullptr);
    EXPECT_EQ(bareLoaded->getNoDefCells(), 8);
}

// Regression, mended in 2e4c294: storing a mask of no cells copied 0 bytes from its array's null pointer.
TEST(DefGrid3, RegressionMaskOfNoCellsStoresItsFlagAndNoBytes) {
    // A 0 x 0 x 0 mask still writes its flag byte but no bit bytes, and storing the reloaded mask
    // gives the same bytes again.
    auto empty = DefGrid3::create(Index3(0, 0, 0));
    ASSERT_TRUE(empty);
    const Bytes bytes = storeGrid(*empty);
    EXPECT_EQ(bytes, concat({int32Bytes(0), int32Bytes(0), int32Bytes(0), int32Bytes(0), Bytes{1}}));
    auto loaded = loadGrid(bytes);
    EXPECT_EQ(loaded->getNoCells(), 0);
    EXPECT_EQ(loaded->getNoDefCells(), 0);
    EXPECT_EQ(storeGrid(*loaded), bytes);
}

TEST(DefGrid3, LoadingIgnoresPadBits) {
    Bytes bytes = concat({int32Bytes(0), int32Bytes(3), int32Bytes(3), int32Bytes(1), Bytes{1}, Bytes{0xFF, 0xFF}});
    auto loaded = loadGrid(bytes);
    // Bits past the ninth cell in the last byte are ignored, so an all-ones record loads as 9
    // defined cells, not 16.
    EXPECT_EQ(loaded->getNoDefCells(), 9);
}

TEST(DefGrid3, TruncatedOrCorruptRecordsThrowAndKeepTheMask) {
    auto grid = DefGrid3::create(Index3(5, 4, 3));
    grid->setCellDefAt(7, false);
    const Bytes bytes = storeGrid(*grid);

    auto target = DefGrid3::create(Index3(2, 2, 2));
    // Every proper prefix of a valid record must throw endOfFile, and whatever prefix was read,
    // the target keeps its 2 x 2 x 2 size with all cells defined.
    for (size_t length = 0; length < bytes.size(); ++length) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_EQ(archiveCause([&] { loadFromBytes(cut, [&](CArchive& ar) { target->Serialize(ar); }); }),
                  CArchiveException::endOfFile)
            << "length " << length;
        EXPECT_EQ(target->getCell3Size(), Index3(2, 2, 2));
        EXPECT_EQ(target->getNoDefCells(), 8);
    }

    struct Case {
        int32_t ni, nj, nk;
    };
    // Negative counts and lattices of INT32_MAX or 65536 * 65536 * 2 cells throw genericException,
    // and the target keeps its size.
    for (const Case& c : {Case{-1, 2, 2}, Case{2, -3, 2}, Case{INT32_MAX, 1, 1}, Case{65536, 65536, 2}}) {
        const Bytes bad = concat({int32Bytes(0), int32Bytes(c.ni), int32Bytes(c.nj), int32Bytes(c.nk), Bytes{1}});
        EXPECT_EQ(archiveCause([&] { loadFromBytes(bad, [&](CArchive& ar) { target->Serialize(ar); }); }),
                  CArchiveException::genericException);
        EXPECT_EQ(target->getCell3Size(), Index3(2, 2, 2));
    }
    // A huge valid lattice whose bits are not in the archive: refused before the array is allocated.
    const Bytes huge = concat({int32Bytes(0), int32Bytes(1000), int32Bytes(1000), int32Bytes(1000), Bytes{1}});
    // 1000^3 cells would need 1.25e8 bytes of bits, but the record ends right after the flag byte.
    EXPECT_EQ(archiveCause([&] { loadFromBytes(huge, [&](CArchive& ar) { target->Serialize(ar); }); }),
              CArchiveException::endOfFile);
}

TEST(DefGrid3, NewerVersionThrows) {
    // A version word of 1 is read as newer; the exception arrives as a pointer and is freed with
    // Delete.
    const Bytes bytes = concat({int32Bytes(1), int32Bytes(1), int32Bytes(1), int32Bytes(1), Bytes{0}});
    auto target = DefGrid3::create(Index3(1, 1, 1));
    bool thrown = false;
    try {
        loadFromBytes(bytes, [&](CArchive& ar) { target->Serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

// A failed allocation of the new bit array must not leave a lattice longer than the bits.
// Regression: a failed allocation left the lattice larger than the bits behind it; mended in 4e3ab62.
TEST(DefGrid3, AllocationFailureInSetCellSizeKeepsTheMask) {
    auto grid = DefGrid3::create(Index3(2, 2, 2));
    grid->setCellDefAt(Index3(1, 1, 1), false);
    bool thrown = false;
    try {
        // The injector lives only inside the try block and makes setCellSize's allocation throw
        // CMemoryException; the mask must then keep its old size and its one cleared bit.
        sys::AllocationFaultInjector failing(1);
        grid->setCellSize(Index3(40, 40, 40));
    } catch (CMemoryException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(grid->getCell3Size(), Index3(2, 2, 2));
    EXPECT_EQ(grid->getNoDefCells(), 7);
    EXPECT_FALSE(grid->isCellDefAt(Index3(1, 1, 1)));
    EXPECT_TRUE(grid->hasCellDefsForZone(0, 1));
    // Once the injector is gone, the same resize succeeds and all 40^3 = 64000 new cells are
    // defined; the old cleared bit is not carried over.
    EXPECT_TRUE(grid->setCellSize(Index3(40, 40, 40)));
    EXPECT_EQ(grid->getNoDefCells(), 64000);
}
