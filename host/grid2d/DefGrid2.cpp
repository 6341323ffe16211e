/*
 * Keeps the node and column definition flags lazily: a set gets a bit array only when some flag is
 * cleared, and until then every entry inside the lattice reads as defined. The helpers turn the -1
 * index that the lattice lookups give outside the lattice into a false test or a change that does
 * nothing.
 */
#include "host/grid2d/DefGrid2.h"

#include "host/util/AllocationGuard.h"

namespace {

// For a lattice with no cells this is 0, because getNode2Size gives no nodes along a side without
// cells. Example: 3 × 2 cells give 4 × 3 = 12 nodes.
int nodeCount(const Grid2& grid) {
    const Index2 nodes = grid.getNode2Size();
    return nodes.i * nodes.j;
}

// Makes `bits` an array of `size` defined flags when `has` is false, so that one flag can change.
void ensureBits(Bools& bits, bool& has, int size) {
    if (has) return;
    // setAll makes every flag defined, whatever the array held before it was resized.
    bits.resize(size, true);
    bits.setAll(true);
    has = true;
}

// The flag of entry n (n < 0: outside the grid); every entry is defined while there are no bits.
bool isDefIn(const Bools& bits, bool has, int n) { return n >= 0 && (!has || bits.get(n)); }

void setDefIn(Bools& bits, bool& has, int size, int n, bool defined) {
    // Marking an entry defined while there is no array changes nothing, so no array is allocated
    // for it.
    if (n < 0 || (!has && defined)) return;
    ensureBits(bits, has, size);
    bits.set(n, defined);
}

void setAllDefsIn(Bools& bits, bool& has, int size, bool defined) {
    // Marking all entries defined needs no array either, since an absent array already means all
    // are defined.
    if (!has && defined) return;
    ensureBits(bits, has, size);
    bits.setAll(defined);
}

}  // namespace

std::unique_ptr<DefGrid2> DefGrid2::create(const DefGrid2& source) {
    return sys::guardedAllocation([&] { return std::make_unique<DefGrid2>(source); });
}

bool DefGrid2::setCellSize(const Index2& cellCounts) {
    const bool ok = Grid2::setCellSize(cellCounts);
    // A new lattice invalidates every flat index, so both arrays are dropped, and every node and
    // column reads as defined again.
    nodeDefs_.resize(0);
    cellDefs_.resize(0);
    hasNodeBits_ = hasCellBits_ = false;
    return ok;
}

bool DefGrid2::isNodeDefAt(const Index2& node) const { return isDefIn(nodeDefs_, hasNodeBits_, getNodeIndex(node)); }

void DefGrid2::setNodeDefAt(const Index2& node, bool defined) {
    setDefIn(nodeDefs_, hasNodeBits_, nodeCount(*this), getNodeIndex(node), defined);
}

void DefGrid2::setAllNodeDefs(bool defined) { setAllDefsIn(nodeDefs_, hasNodeBits_, nodeCount(*this), defined); }

bool DefGrid2::assignNodeDefs(const DefGrid2& other) {
    if (other.getCell2Size() != getCell2Size()) return false;
    if (&other == this) return true;
    // The array is copied before the flag, so a failing allocation throws out of here before
    // hasNodeBits_ changes.
    sys::guardedAllocation([&] { nodeDefs_ = other.nodeDefs_; });
    hasNodeBits_ = other.hasNodeBits_;
    return true;
}

bool DefGrid2::isCellDefAt(const Index2& column) const {
    return isDefIn(cellDefs_, hasCellBits_, getCellIndex(column));
}

void DefGrid2::setCellDefAt(const Index2& column, bool defined) {
    setDefIn(cellDefs_, hasCellBits_, getNoCells2(), getCellIndex(column), defined);
}

void DefGrid2::setAllCellDefs(bool defined) { setAllDefsIn(cellDefs_, hasCellBits_, getNoCells2(), defined); }
