/*
 * Keeps a lattice of ni × nj columns and (ni + 1) × (nj + 1) nodes, and maps column and node
 * indices to flat row-major indices, giving -1 outside the lattice.
 */
#include "host/grid2d/Grid2.h"

#include <climits>

bool Grid2::setCellSize(const Index2& cellCounts) {
    // Counts must be defined and non-negative, and the node count must fit an int. Example: 65535
    // × 32767 cells give 65536 × 32768 = 2^31 nodes, which is above INT_MAX, so those counts are
    // refused.
    const bool valid = cellCounts.i >= 0 && cellCounts.j >= 0 && isIntDef(cellCounts.i) && isIntDef(cellCounts.j) &&
                       int64_t(cellCounts.i + 1) * (cellCounts.j + 1) <= INT_MAX;
    cells_ = valid ? cellCounts : Index2(0, 0);
    return valid;
}

Index2 Grid2::getNode2Size() const {
    // A side without cells has no nodes: 0 × 5 cells give 0 × 6 nodes, that is, no node at all.
    auto nodesOf = [](int32_t cells) { return cells > 0 ? cells + 1 : 0; };
    return Index2(nodesOf(cells_.i), nodesOf(cells_.j));
}

bool Grid2::isCellInside(const Index2& column) const {
    return column.i >= 0 && column.i < cells_.i && column.j >= 0 && column.j < cells_.j;
}

bool Grid2::isNodeInside(const Index2& node) const {
    const Index2 nodes = getNode2Size();
    return node.i >= 0 && node.i < nodes.i && node.j >= 0 && node.j < nodes.j;
}

int Grid2::getCellIndex(const Index2& column) const {
    return isCellInside(column) ? column.i + cells_.i * column.j : -1;
}

Index2 Grid2::getCellFromCellIndex(int index) const {
    if (index < 0 || index >= getNoCells2()) return Index2();
    // This is the row-major inverse of getCellIndex: with ni = 4, index 9 gives column (1, 2).
    return Index2(index % cells_.i, index / cells_.i);
}

// The corners go round the column from (i, j) through (i, j + 1) and (i + 1, j + 1) to (i + 1, j).
// The lattice is not consulted, so the node may lie outside it.
Index2 Grid2::getNode(const Index2& column, int corner) {
    if (!isIntDef(column.i) || !isIntDef(column.j)) return Index2();
    switch (corner) {
    case 0: return Index2(column.i, column.j);
    case 1: return Index2(column.i, column.j + 1);
    case 2: return Index2(column.i + 1, column.j + 1);
    case 3: return Index2(column.i + 1, column.j);
    default: return Index2();
    }
}

// Nodes take ni + 1 entries per row: with 4 × 2 cells, node (2, 1) has index 2 + 5 × 1 = 7.
int Grid2::getNodeIndex(const Index2& node) const { return isNodeInside(node) ? node.i + (cells_.i + 1) * node.j : -1; }
