#include "celloria/upscaling/VolumeContributionCalculator.h"

#include "celloria/upscaling/NewIntersectionAlg.h"
#include "host/geometry/Cell3.h"
#include "host/geometry/Grid3.h"
#include "host/pillargrid/PillarGrid2.h"

#include <cmath>
#include <limits>
#include <stdexcept>

VolumeContributionCalculator::~VolumeContributionCalculator() = default;

bool isCellWithoutVolume(const PillarGrid2* grid, const Index3& cell) {
    if (!grid) return false;
    // The grid keeps Cell3's answer for its active cells (its volume grid): a cell of that grid holds rock.
    if (grid->getVolumeGrid()->isCellDefAt(cell)) return false;
    Cell3 geometry;
    return grid->findCell3(cell, geometry, false) && !geometry.holdsRock();
}

double CellVolumeCalculator::getCellVolume(Index3 cell) const {
    const int64_t at = cellIndexWithin(cells_, cell);
    if (at >= 0 && !volumes_.empty() && !std::isnan(volumes_[static_cast<size_t>(at)]))
        return volumes_[static_cast<size_t>(at)];
    return findCellVolume(cell);
}

double CellVolumeCalculator::findCellVolume(const Index3& cell) const {
    if (!grid_ || !grid_->isCellInside3(cell)) return 0.0;
    Cell3 geometry;
    double volume = 0.0;
    if (grid_->findCell3(cell, geometry, true) &&
        !(noVolume_ ? noVolume_->isWithoutVolume(cell) : !geometry.holdsRock()))
        volume = geometry.getVolume();
    if (volumes_.empty()) {
        cells_ = grid_->getCell3Size();
        volumes_.assign(static_cast<size_t>(grid_->getNoCells3()), std::numeric_limits<double>::quiet_NaN());
    }
    volumes_[static_cast<size_t>(grid_->getCellIndex(cell))] = volume;
    return volume;
}

double CellVolumeCalculator::getCellVolumeContribution(Index3, Index3 source) const { return getCellVolume(source); }

CellIntersectionCalculator::CellIntersectionCalculator(const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid)
    : sourceGrid_(sourceGrid), targetGrid_(targetGrid), engine_(std::make_shared<NewIntersectionAlg>(512, 512, true)) {}

void CellIntersectionCalculator::calculateIntersections(Index3 target, const Index3Vector& sources) {
    ++calculations_;
    volumes_.clear();
    Cell3 targetCell;
    if (!sourceGrid_ || !targetGrid_ || !targetGrid_->findCell3(target, targetCell, true)) return;
    Cell3 sourceCell;
    for (const Index3& source : sources) {
        if (!sourceGrid_->findCell3(source, sourceCell, true)) continue;
        int maxTetras = 0;
        int maxVertices = 0;
        volumes_[sourceGrid_->getCellIndex(source)] =
            engine_->getIntersectionVolumeFullTetras(targetCell, sourceCell, maxTetras, maxVertices);
    }
}

double CellIntersectionCalculator::getCellVolumeContribution(Index3, Index3 source) const {
    const int key = sourceGrid_ ? sourceGrid_->getCellIndex(source) : -1;
    const auto found = volumes_.find(key);
    if (key < 0 || found == volumes_.end())
        throw std::runtime_error("Intersection volume requested for illegal cell pair");
    return found->second;
}
