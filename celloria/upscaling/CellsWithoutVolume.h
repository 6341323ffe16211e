#pragma once
// Records of which cells of one grid hold no rock (isCellWithoutVolume), kept for one run so that no cell's
// geometry is tested twice. A run owns its records and drops them when it ends: the grid's geometry must not
// change while they are kept, and nothing else keeps them. Two kinds, as the two ways of filling one differ in
// what an answer means:
//   CellsWithoutVolume         every cell tested when it is made (an OpenMP loop): whole and immutable, it answers
//                              from any number of threads. The pressure solvers and the drivers take only this one.
//   CellsWithoutVolumeAsAsked  each cell tested on its first query (not thread-safe), for a run that asks for few of
//                              the cells; or, once a whole record of the run is handed to it (adopt), its answers.
// One byte per cell of the grid (the as-asked record takes them on its first query). Cells outside the grid and a
// null grid answer false.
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
    // Every cell of the grid tested at once (rows of cells in an OpenMP loop). Throws std::bad_alloc when its
    // storage (byteCountFor) cannot be had.
    static std::unique_ptr<CellsWithoutVolume> ofEveryCell(const PillarGrid2& grid);
    // The record of a run over many cells: null when it would take byteLimit bytes or more, or, with a warning,
    // when its storage cannot be had (the run's cells then look at their own fine cells). Its bytes count here,
    // once: the solves that read it do not count them again.
    static std::shared_ptr<const CellsWithoutVolume> forRun(const PillarGrid2& grid, int64_t byteLimit);

    // Whether the cell has no volume.
    bool isWithoutVolume(const Index3& cell) const {
        const int64_t at = cellIndexWithin(cells_, cell);
        return at >= 0 && without_[static_cast<size_t>(at)] != 0;
    }
    // The same for the linear index of a cell inside the grid.
    bool isWithoutVolumeAt(int64_t index) const { return without_[static_cast<size_t>(index)] != 0; }
    // Whether any cell was found without volume.
    bool any() const { return any_; }
    const PillarGrid2* getGrid() const { return grid_; }

    // The bytes it holds: one per cell.
    int64_t byteCount() const { return int64_t(without_.size()); }
    static int64_t byteCountFor(const PillarGrid2& grid);

private:
    explicit CellsWithoutVolume(const PillarGrid2& grid);

    const PillarGrid2* grid_;
    Index3 cells_;                  // the grid's cell counts
    std::vector<uint8_t> without_;  // by linear cell index: 1 without volume
    bool any_ = false;
};

class CELLORIA_API CellsWithoutVolumeAsAsked {
public:
    // Nothing is tested or allocated until the first query.
    explicit CellsWithoutVolumeAsAsked(const PillarGrid2* grid);

    // Whether the cell has no volume, testing it on its first query.
    bool isWithoutVolume(const Index3& cell) {
        const int64_t at = cellIndexWithin(cells_, cell);
        if (whole_) return at >= 0 && whole_->isWithoutVolumeAt(at);
        if (at >= 0 && !state_.empty() && state_[static_cast<size_t>(at)] != UNKNOWN)
            return state_[static_cast<size_t>(at)] == WITHOUT_VOLUME;
        return findWithoutVolume(cell);
    }
    // The same for the cell of a linear index (nj * k + j) * ni + i of the grid.
    bool isWithoutVolumeAt(int index) {
        if (whole_) return index >= 0 && int64_t(index) < whole_->byteCount() && whole_->isWithoutVolumeAt(index);
        if (static_cast<size_t>(index) < state_.size() && state_[static_cast<size_t>(index)] != UNKNOWN)
            return state_[static_cast<size_t>(index)] == WITHOUT_VOLUME;
        return findWithoutVolume(cellOf(index));
    }
    const PillarGrid2* getGrid() const { return grid_; }
    // From now on the answers of `whole`, a record of the same grid made in this run (null: none), until forget;
    // its own answers and their bytes are dropped.
    void adopt(std::shared_ptr<const CellsWithoutVolume> whole);
    // Drops every remembered answer (and its bytes) and any adopted record, as a run begins or ends.
    void forget();

private:
    enum : uint8_t { UNKNOWN = 0, WITH_VOLUME = 1, WITHOUT_VOLUME = 2 };
    bool findWithoutVolume(const Index3& cell);
    Index3 cellOf(int index) const;

    const PillarGrid2* grid_;
    Index3 cells_;                // the grid's cell counts; 0 for a null grid
    std::vector<uint8_t> state_;  // by linear cell index; empty until the first query
    std::shared_ptr<const CellsWithoutVolume> whole_;
};
