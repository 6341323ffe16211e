#include "celloria/upscaling/CellsWithoutVolume.h"

#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/geometry/Grid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <new>

int64_t CellsWithoutVolume::byteCountFor(const PillarGrid2& grid) {
    const Index3 n = grid.getCell3Size();
    return int64_t(std::max(n.i, 0)) * std::max(n.j, 0) * std::max(n.k, 0);
}

CellsWithoutVolume::CellsWithoutVolume(const PillarGrid2& grid) : grid_(&grid), cells_(grid.getCell3Size()) {
    sys::allocationGuard();
    without_.assign(size_t(byteCountFor(grid)), 0);
    const Index3 n = cells_;
    const int rows = std::max(n.j, 0) * std::max(n.k, 0);
    bool any = false;
#pragma omp parallel for schedule(static) reduction(|| : any)
    for (int row = 0; row < rows; ++row) {
        const int j = row % n.j, k = row / n.j;
        uint8_t* without = without_.data() + size_t(row) * size_t(n.i);
        for (int i = 0; i < n.i; ++i)
            if (isCellWithoutVolume(&grid, Index3(i, j, k))) {
                without[i] = 1;
                any = true;
            }
    }
    any_ = any;
}

std::unique_ptr<CellsWithoutVolume> CellsWithoutVolume::ofEveryCell(const PillarGrid2& grid) {
    return std::unique_ptr<CellsWithoutVolume>(new CellsWithoutVolume(grid));
}

std::shared_ptr<const CellsWithoutVolume> CellsWithoutVolume::forRun(const PillarGrid2& grid, int64_t byteLimit) {
    if (byteCountFor(grid) >= byteLimit) return nullptr;
    try {
        return ofEveryCell(grid);
    } catch (const std::bad_alloc&) {
        ms::warning("Not enough memory to note which fine cells have no volume: each coarse cell looks at its own.");
        return nullptr;
    }
}

CellsWithoutVolumeAsAsked::CellsWithoutVolumeAsAsked(const PillarGrid2* grid)
    : grid_(grid), cells_(grid ? grid->getCell3Size() : Index3(0, 0, 0)) {}

void CellsWithoutVolumeAsAsked::adopt(std::shared_ptr<const CellsWithoutVolume> whole) {
    forget();
    if (whole && whole->getGrid() == grid_) whole_ = std::move(whole);
}

void CellsWithoutVolumeAsAsked::forget() {
    std::vector<uint8_t>().swap(state_);
    whole_.reset();
    // The grid may have been given other counts since.
    cells_ = grid_ ? grid_->getCell3Size() : Index3(0, 0, 0);
}

bool CellsWithoutVolumeAsAsked::findWithoutVolume(const Index3& cell) {
    const Grid3 lattice(cells_);
    if (!lattice.isCellInside(cell)) return false;
    if (state_.empty()) state_.assign(static_cast<size_t>(lattice.getNoCells()), UNKNOWN);
    const bool without = isCellWithoutVolume(grid_, cell);
    state_[static_cast<size_t>(lattice.getCellIndex(cell))] = without ? WITHOUT_VOLUME : WITH_VOLUME;
    return without;
}

Index3 CellsWithoutVolumeAsAsked::cellOf(int index) const { return Grid3(cells_).getCellFromCellIndex(index); }
