#include "host/grid2d/DefGrid2.h"

#include "host/util/AllocationGuard.h"

namespace {

int nodeCount(const Grid2& grid) {
    const Index2 nodes = grid.getNode2Size();
    return nodes.i * nodes.j;
}

// Makes `bits` an array of `size` defined flags when `has` is false, so that one flag can change.
void ensureBits(Bools& bits, bool& has, int size) {
    if (has) return;
    bits.resize(size, true);
    bits.setAll(true);
    has = true;
}

}  // namespace

std::unique_ptr<DefGrid2> DefGrid2::create(const DefGrid2& source) {
    return sys::guardedAllocation([&] { return std::make_unique<DefGrid2>(source); });
}

bool DefGrid2::setCellSize(const Index2& cellCounts) {
    const bool ok = Grid2::setCellSize(cellCounts);
    nodeDefs_.resize(0);
    cellDefs_.resize(0);
    hasNodeBits_ = hasCellBits_ = false;
    return ok;
}

bool DefGrid2::isNodeDefAt(const Index2& node) const {
    const int n = getNodeIndex(node);
    return n >= 0 && (!hasNodeBits_ || nodeDefs_.get(n));
}

void DefGrid2::setNodeDefAt(const Index2& node, bool defined) {
    const int n = getNodeIndex(node);
    if (n < 0 || (!hasNodeBits_ && defined)) return;
    ensureBits(nodeDefs_, hasNodeBits_, nodeCount(*this));
    nodeDefs_.set(n, defined);
}

void DefGrid2::setAllNodeDefs(bool defined) {
    if (!hasNodeBits_ && defined) return;
    ensureBits(nodeDefs_, hasNodeBits_, nodeCount(*this));
    nodeDefs_.setAll(defined);
}

bool DefGrid2::assignNodeDefs(const DefGrid2& other) {
    if (other.getCell2Size() != getCell2Size()) return false;
    if (&other == this) return true;
    sys::guardedAllocation([&] { nodeDefs_ = other.nodeDefs_; });
    hasNodeBits_ = other.hasNodeBits_;
    return true;
}

bool DefGrid2::isCellDefAt(const Index2& column) const {
    const int n = getCellIndex(column);
    return n >= 0 && (!hasCellBits_ || cellDefs_.get(n));
}

void DefGrid2::setCellDefAt(const Index2& column, bool defined) {
    const int n = getCellIndex(column);
    if (n < 0 || (!hasCellBits_ && defined)) return;
    ensureBits(cellDefs_, hasCellBits_, getNoCells2());
    cellDefs_.set(n, defined);
}

void DefGrid2::setAllCellDefs(bool defined) {
    if (!hasCellBits_ && defined) return;
    ensureBits(cellDefs_, hasCellBits_, getNoCells2());
    cellDefs_.setAll(defined);
}
