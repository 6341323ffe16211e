#pragma once
// CellsWithoutVolume: which cells of a grid hold no rock (isCellWithoutVolume), looked at once for the whole grid
// and then read for many coarse cells, from any number of threads. A run that needs them for many cells owns one
// for its grid and drops it at its end: the grid's geometry must not change while it is held, and nothing else
// keeps it.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"

#include <cstdint>
#include <vector>

class PillarGrid2;

class CELLORIA_API CellsWithoutVolume {
public:
    // Looks at every cell of the grid (rows of cells in an OpenMP loop). Throws std::bad_alloc when its storage
    // (byteCountFor) cannot be had.
    explicit CellsWithoutVolume(const PillarGrid2& grid);

    const PillarGrid2& getGrid() const { return *grid_; }
    // Whether any cell of the grid has no volume.
    bool any() const { return any_; }
    // Whether the cell has no volume; false outside the grid.
    bool hasNoVolume(const Index3& cell) const {
        if (cell.i < 0 || cell.j < 0 || cell.k < 0 || cell.i >= counts_.i || cell.j >= counts_.j || cell.k >= counts_.k)
            return false;
        return noVolume_[(size_t(counts_.j) * size_t(cell.k) + size_t(cell.j)) * size_t(counts_.i) + size_t(cell.i)] !=
               0;
    }
    // The bytes it holds: one per cell.
    int64_t byteCount() const { return int64_t(noVolume_.size()); }
    static int64_t byteCountFor(const PillarGrid2& grid);

private:
    const PillarGrid2* grid_;
    Index3 counts_;
    std::vector<uint8_t> noVolume_;
    bool any_ = false;
};
