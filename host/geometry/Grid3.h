#pragma once
// The lattice of a three-dimensional cell grid: ni x nj x nk cells on (ni + 1) x (nj + 1) x (nk + 1)
// nodes. Layer k = 0 is the top layer and k + 1 lies below it. Cell (i, j, k) has the linear index
// (nj * k + j) * ni + i: i runs fastest, k slowest.
//
// Counts are never negative and the cell count always fits an int32: `setCellSize` refuses anything
// else and leaves the lattice empty. Queries outside the lattice answer -1 (linear index) or the
// undefined Index3. A value type; const members are thread-safe.
#include <cstdint>

#include "host/geometry/Index3.h"
#include "platform/mfc/CString.h"

class Grid3 {
public:
    Grid3() = default;
    // Cell counts; invalid counts give the empty lattice (see setCellSize).
    explicit Grid3(const Index3& cellCounts) { setCellSize(cellCounts); }

    // Sets the cell counts. False, with the lattice made empty (0, 0, 0), when a count is negative or
    // undefined or the cell count does not fit an int32.
    bool setCellSize(const Index3& cellCounts);
    // Sets the node counts (cell counts + 1); a node count of 0 means no cells along that axis.
    bool setNodeSize(const Index3& nodeCounts);

    Index3 getCell3Size() const { return cells_; }
    // Node counts: cell counts + 1 along every axis (0 for an empty axis).
    Index3 getNode3Size() const;
    int getNoCellsI() const { return cells_.i; }
    int getNoCellsJ() const { return cells_.j; }
    int getNoCellsK() const { return cells_.k; }
    // ni * nj * nk.
    int getNoCells() const { return noCells_; }
    // "ni x nj x nk".
    CString getCellSizeText() const;

    bool isCellInside(const Index3& cell) const;
    bool isNodeInside(const Index3& node) const;
    bool hasSameCellSize(const Grid3& other) const { return cells_ == other.cells_; }

    // Linear index of a cell; -1 outside the lattice. Inline: the per-cell walks call it.
    int getCellIndex(const Index3& cell) const {
        if (cell.i < 0 || cell.i >= cells_.i || cell.j < 0 || cell.j >= cells_.j || cell.k < 0 || cell.k >= cells_.k)
            return -1;
        return static_cast<int>((int64_t(cells_.j) * cell.k + cell.j) * cells_.i + cell.i);
    }
    // The cell of a linear index; the undefined Index3 outside [0, getNoCells()).
    Index3 getCellFromCellIndex(int index) const;

    // The same node or cell counted from the bottom: k becomes (node layers - 1 - k) for a node and
    // (nk - 1 - k) for a cell; i and j are kept. Regular grids number their levels from the bottom.
    Index3 getFromBottomNode(const Index3& node) const;
    Index3 getFromBottomCell(const Index3& cell) const;

    friend bool operator==(const Grid3& a, const Grid3& b) { return a.cells_ == b.cells_; }

private:
    Index3 cells_{0, 0, 0};
    int32_t noCells_ = 0;
};
