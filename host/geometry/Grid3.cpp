/*
 * Keeps a grid's cell counts and converts between cell, node and linear indices. setCellSize
 * validates every count and caches the cell total in noCells_, on which getCellFromCellIndex
 * relies; setNodeSize goes through it.
 */
#include "host/geometry/Grid3.h"

#include <climits>

bool Grid3::setCellSize(const Index3& cellCounts) {
    // With i * j within INT_MAX and k an int32, the triple product stays below about 2^62, so the
    // int64 arithmetic cannot overflow.
    const bool valid = cellCounts.i >= 0 && cellCounts.j >= 0 && cellCounts.k >= 0 && isIntDef(cellCounts.i) &&
                       isIntDef(cellCounts.j) && isIntDef(cellCounts.k) &&
                       int64_t(cellCounts.i) * cellCounts.j <= INT_MAX &&  // keeps the next product in range
                       int64_t(cellCounts.i) * cellCounts.j * cellCounts.k <= INT_MAX;
    if (!valid) {
        cells_ = Index3(0, 0, 0);
        noCells_ = 0;
        return false;
    }
    cells_ = cellCounts;
    noCells_ = static_cast<int32_t>(int64_t(cells_.i) * cells_.j * cells_.k);
    return true;
}

bool Grid3::setNodeSize(const Index3& nodeCounts) {
    // A negative or undefined node count becomes -1, which setCellSize refuses; 1 node gives 0
    // cells along that axis.
    auto cellsOf = [](int32_t nodes) { return nodes > 0 && isIntDef(nodes) ? nodes - 1 : nodes == 0 ? 0 : -1; };
    return setCellSize(Index3(cellsOf(nodeCounts.i), cellsOf(nodeCounts.j), cellsOf(nodeCounts.k)));
}

Index3 Grid3::getNode3Size() const {
    auto nodesOf = [](int32_t cells) { return cells > 0 ? cells + 1 : 0; };
    return Index3(nodesOf(cells_.i), nodesOf(cells_.j), nodesOf(cells_.k));
}

CString Grid3::getCellSizeText() const {
    CString text;
    text.Format("%d x %d x %d", cells_.i, cells_.j, cells_.k);
    return text;
}

bool Grid3::isCellInside(const Index3& cell) const {
    return cell.i >= 0 && cell.i < cells_.i && cell.j >= 0 && cell.j < cells_.j && cell.k >= 0 && cell.k < cells_.k;
}

bool Grid3::isNodeInside(const Index3& node) const {
    const Index3 nodes = getNode3Size();
    return node.i >= 0 && node.i < nodes.i && node.j >= 0 && node.j < nodes.j && node.k >= 0 && node.k < nodes.k;
}

Index3 Grid3::getCellFromCellIndex(int index) const {
    if (index < 0 || index >= noCells_) return Index3();
    const int layer = cells_.i * cells_.j;
    // noCells_ is 0 whenever any count is 0, so the range check has already returned before any
    // division by zero. E.g. with 4 x 3 cells per layer, index 17 gives layer 1 and in-layer 5, so
    // the cell is (1, 1, 1).
    const int inLayer = index % layer;
    return Index3(inLayer % cells_.i, inLayer / cells_.i, index / layer);
}

Index3 Grid3::getFromBottomNode(const Index3& node) const {
    return Index3(node.i, node.j, getNode3Size().k - 1 - node.k);
}

Index3 Grid3::getFromBottomCell(const Index3& cell) const { return Index3(cell.i, cell.j, cells_.k - 1 - cell.k); }
