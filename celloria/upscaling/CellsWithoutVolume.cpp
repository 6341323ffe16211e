#include "celloria/upscaling/CellsWithoutVolume.h"

#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/geometry/Grid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AllocationGuard.h"

#include <algorithm>

int64_t CellsWithoutVolume::byteCountFor(const PillarGrid2& grid) {
    const Index3 n = grid.getCell3Size();
    return int64_t(std::max(n.i, 0)) * std::max(n.j, 0) * std::max(n.k, 0);
}

CellsWithoutVolume::CellsWithoutVolume(const PillarGrid2* grid)
    : grid_(grid), cells_(grid ? grid->getCell3Size() : Index3(0, 0, 0)) {}

std::unique_ptr<CellsWithoutVolume> CellsWithoutVolume::ofEveryCell(const PillarGrid2& grid) {
    sys::allocationGuard();
    auto cells = std::make_unique<CellsWithoutVolume>(&grid);
    const Index3 n = cells->cells_;
    cells->state_.assign(size_t(byteCountFor(grid)), WITH_VOLUME);
    const int rows = std::max(n.j, 0) * std::max(n.k, 0);
    bool any = false;
#pragma omp parallel for schedule(static) reduction(|| : any)
    for (int row = 0; row < rows; ++row) {
        const int j = row % n.j, k = row / n.j;
        uint8_t* states = cells->state_.data() + size_t(row) * size_t(n.i);
        for (int i = 0; i < n.i; ++i)
            if (isCellWithoutVolume(&grid, Index3(i, j, k))) {
                states[i] = WITHOUT_VOLUME;
                any = true;
            }
    }
    cells->any_ = any;
    return cells;
}

bool CellsWithoutVolume::findWithoutVolume(const Index3& cell) {
    const Grid3 lattice(cells_);
    if (!lattice.isCellInside(cell)) return false;
    if (state_.empty()) state_.assign(static_cast<size_t>(lattice.getNoCells()), UNKNOWN);
    const bool without = isCellWithoutVolume(grid_, cell);
    state_[static_cast<size_t>(lattice.getCellIndex(cell))] = without ? WITHOUT_VOLUME : WITH_VOLUME;
    any_ = any_ || without;
    return without;
}

Index3 CellsWithoutVolume::cellOf(int index) const { return Grid3(cells_).getCellFromCellIndex(index); }
