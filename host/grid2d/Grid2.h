#pragma once
// The lattice of a two-dimensional column grid: ni x nj columns (cells) on (ni + 1) x (nj + 1) nodes.
// Column (i, j) has the index i + ni * j. Its corner nodes are numbered c = 0..3 in the project's column
// order: 0 = (i, j), 1 = (i, j + 1), 2 = (i + 1, j + 1), 3 = (i + 1, j), i.e. the quadrants (i-, j-),
// (i-, j+), (i+, j+), (i+, j-) of the column, clockwise seen from above in a right-handed map frame.
//
// Counts are never negative and the column count always fits an int32 (`setCellSize` refuses anything
// else and leaves the lattice empty). A value type; const members are thread-safe.
#include <cstdint>

#include "host/geometry/Index2.h"

class Grid2 {
public:
    Grid2() = default;
    explicit Grid2(const Index2& cellCounts) { setCellSize(cellCounts); }

    // False, with the lattice made empty, for negative or undefined counts or a column count beyond int32.
    bool setCellSize(const Index2& cellCounts);

    Index2 getCell2Size() const { return cells_; }
    // Cell counts + 1 (0 for an empty axis).
    Index2 getNode2Size() const;
    int getNoCellsI() const { return cells_.i; }
    int getNoCellsJ() const { return cells_.j; }
    int getNoCells2() const { return cells_.i * cells_.j; }

    bool isCellInside(const Index2& column) const;
    bool isNodeInside(const Index2& node) const;

    // Column index i + ni * j; -1 outside the lattice.
    int getCellIndex(const Index2& column) const;
    // The column of an index; the undefined Index2 outside [0, getNoCells2()).
    Index2 getCellFromCellIndex(int index) const;
    // Node of corner c (0..3, order above) of a column; the undefined Index2 for another c. The column
    // itself is not checked: a column outside gives a node outside.
    static Index2 getNode(const Index2& column, int corner);
    // Node index i + (ni + 1) * j; -1 outside.
    int getNodeIndex(const Index2& node) const;

private:
    Index2 cells_{0, 0};
};
