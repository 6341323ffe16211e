#include "celloria/upscaling/CellsWithoutVolume.h"

#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AllocationGuard.h"

#include <algorithm>

int64_t CellsWithoutVolume::byteCountFor(const PillarGrid2& grid) {
    const Index3 n = grid.getCell3Size();
    return int64_t(std::max(n.i, 0)) * std::max(n.j, 0) * std::max(n.k, 0);
}

CellsWithoutVolume::CellsWithoutVolume(const PillarGrid2& grid) : grid_(&grid), counts_(grid.getCell3Size()) {
    sys::allocationGuard();
    noVolume_.assign(size_t(byteCountFor(grid)), 0);
    const int rows = std::max(counts_.j, 0) * std::max(counts_.k, 0);
    bool any = false;
#pragma omp parallel for schedule(static) reduction(|| : any)
    for (int row = 0; row < rows; ++row) {
        const int j = row % counts_.j, k = row / counts_.j;
        uint8_t* states = noVolume_.data() + size_t(row) * size_t(counts_.i);
        for (int i = 0; i < counts_.i; ++i)
            if (isCellWithoutVolume(grid_, Index3(i, j, k))) {
                states[i] = 1;
                any = true;
            }
    }
    any_ = any;
}
