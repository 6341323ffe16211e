#pragma once
// CellsWithoutVolume: which cells of one grid hold no rock (isCellWithoutVolume), remembered for one run so that no
// cell's geometry is tested twice. A run that needs the answer for many cells owns one for its grid, hands it to its
// algorithms and drops it (or calls forget) when it ends: the grid's geometry must not change while answers are
// remembered, and nothing else keeps it.
//
// Two ways to fill it: as cells are asked for (isWithoutVolume, isWithoutVolumeAt: one cell tested on its first
// query; not thread-safe), or every cell at once (ofEveryCell, an OpenMP loop), after which hasNoVolume answers
// from any number of threads. One byte per cell of the grid, taken on the first query. Cells outside the grid and
// a null grid answer false.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"

#include <cstdint>
#include <memory>
#include <vector>

class PillarGrid2;

// The linear index (nj * k + j) * ni + i of a cell within cell counts, or -1 outside them; inline, as the per-run
// memories are read once per cell and average.
inline int64_t cellIndexWithin(const Index3& counts, const Index3& cell) {
    if (static_cast<unsigned>(cell.i) >= static_cast<unsigned>(counts.i) ||
        static_cast<unsigned>(cell.j) >= static_cast<unsigned>(counts.j) ||
        static_cast<unsigned>(cell.k) >= static_cast<unsigned>(counts.k))
        return -1;
    return (int64_t(counts.j) * cell.k + cell.j) * counts.i + cell.i;
}

class CELLORIA_API CellsWithoutVolume {
public:
    // Nothing is tested or allocated until the first query.
    explicit CellsWithoutVolume(const PillarGrid2* grid);
    // Every cell of the grid tested at once (rows of cells in an OpenMP loop). Throws std::bad_alloc when its
    // storage (byteCountFor) cannot be had.
    static std::unique_ptr<CellsWithoutVolume> ofEveryCell(const PillarGrid2& grid);

    // Whether the cell has no volume, testing it on its first query.
    bool isWithoutVolume(const Index3& cell) {
        const int64_t at = cellIndexWithin(cells_, cell);
        if (at >= 0 && !state_.empty() && state_[static_cast<size_t>(at)] != UNKNOWN)
            return state_[static_cast<size_t>(at)] == WITHOUT_VOLUME;
        return findWithoutVolume(cell);
    }
    // The same for the cell of a linear index (nj * k + j) * ni + i of the grid.
    bool isWithoutVolumeAt(int index) {
        if (static_cast<size_t>(index) < state_.size() && state_[static_cast<size_t>(index)] != UNKNOWN)
            return state_[static_cast<size_t>(index)] == WITHOUT_VOLUME;
        return findWithoutVolume(cellOf(index));
    }
    // The answer of one made by ofEveryCell (thread-safe; a cell not yet tested answers false).
    bool hasNoVolume(const Index3& cell) const {
        const int64_t at = cellIndexWithin(cells_, cell);
        return at >= 0 && !state_.empty() && state_[static_cast<size_t>(at)] == WITHOUT_VOLUME;
    }
    // Whether any cell was found without volume.
    bool any() const { return any_; }
    const PillarGrid2* getGrid() const { return grid_; }
    // Drops every remembered answer (and its bytes), as a new run begins.
    void forget() {
        std::vector<uint8_t>().swap(state_);
        any_ = false;
    }

    // The bytes it holds: one per cell once asked.
    int64_t byteCount() const { return int64_t(state_.size()); }
    static int64_t byteCountFor(const PillarGrid2& grid);

private:
    enum : uint8_t { UNKNOWN = 0, WITH_VOLUME = 1, WITHOUT_VOLUME = 2 };
    bool findWithoutVolume(const Index3& cell);
    Index3 cellOf(int index) const;

    const PillarGrid2* grid_;
    Index3 cells_;                // the grid's cell counts; 0 for a null grid
    std::vector<uint8_t> state_;  // by linear cell index; empty until the first query
    bool any_ = false;
};
