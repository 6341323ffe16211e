#include "celloria/upscaling/CellSamplingAlgorithm.h"

#include "celloria/properties/VirtualProperty.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/geometry/Cell3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"

#include <stdexcept>
#include <string>

CellSamplingAlgorithm::CellSamplingAlgorithm(const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid,
                                             const IntVector& mappedTops, const IntVector& mappedBases,
                                             const VirtualProperty* layerProperty)
    : sourceGrid_(sourceGrid),
      targetGrid_(targetGrid),
      mappedTops_(mappedTops),
      mappedBases_(mappedBases),
      layerProperty_(layerProperty) {
    if (!sourceGrid_) throw std::runtime_error("No source grid defined for cell sampling");
    if (!targetGrid_) throw std::runtime_error("No target grid defined for cell sampling");
    targetLattice_.setNodeSize(targetGrid_->getNode3Size());
}

CellSamplingAlgorithm::~CellSamplingAlgorithm() = default;

bool CellSamplingAlgorithm::getTargetCell(int targetIndex, Cell3& cell) const {
    const Index3 index = targetLattice_.getCellFromCellIndex(targetIndex);
    return index.isDef() && targetGrid_->findCell3(index, cell, false);
}

int CellSamplingAlgorithm::getTargetLayer(int targetIndex) const {
    if (layerProperty_) return layerProperty_->getVirtualIntAt(targetIndex);
    const int perLayer = targetLattice_.getNoCellsI() * targetLattice_.getNoCellsJ();
    return perLayer > 0 ? targetIndex / perLayer : UNDEF_INT;
}

bool CellSamplingAlgorithm::isTargetLayerDef(int targetIndex) const {
    return !layerProperty_ || isIntDef(layerProperty_->getVirtualIntAt(targetIndex));
}

int CellSamplingAlgorithm::getMappedLayer(int targetIndex, const IntVector& mapped) const {
    const int layer = getTargetLayer(targetIndex);
    if (isIntDef(layer) && layer >= 0 && static_cast<size_t>(layer) < mapped.size())
        return mapped[static_cast<size_t>(layer)];
    const Index3 cell = targetLattice_.getCellFromCellIndex(targetIndex);
    throw std::runtime_error(std::string("Layer property is invalid in cell ") + cell.getString(true).str());
}

int CellSamplingAlgorithm::getTopMappedLayer(int targetIndex) const { return getMappedLayer(targetIndex, mappedTops_); }

int CellSamplingAlgorithm::getBaseMappedLayer(int targetIndex) const {
    return getMappedLayer(targetIndex, mappedBases_);
}

bool CellSamplingAlgorithm::beginSearch(int targetIndex, IntVector& sourceCells, Cell3& cell) const {
    if (!sourceGrid_->getSortGrid())
        throw std::runtime_error(
            "Could not allocate search structure; try freeing memory or saving and reloading the project");
    sourceCells.clear();
    if (!isTargetLayerDef(targetIndex)) return false;
    // A target cell that the grid cannot build has nothing to search with.
    return getTargetCell(targetIndex, cell);
}

void SpecificMappedLayersSampling::findSourceCells(int targetIndex, IntVector& sourceCells) const {
    Cell3 cell;
    if (!beginSearch(targetIndex, sourceCells, cell)) return;
    const int top = getTopMappedLayer(targetIndex);
    const int base = getBaseMappedLayer(targetIndex);
    if (!sourceGrid_->findCellsInsideXY(cell, sourceCells, top, base))
        sourceGrid_->findCellsInsideNewXY(cell, sourceCells, top, base);
}

boost::shared_ptr<VolumeContributionCalculator> SpecificMappedLayersSampling::createVolumeContributionCalculator()
    const {
    return boost::shared_ptr<VolumeContributionCalculator>(new CellVolumeCalculator(sourceGrid_));
}

void TargetCellCenterSampling::findSourceCells(int targetIndex, IntVector& sourceCells) const {
    Cell3 cell;
    if (!beginSearch(targetIndex, sourceCells, cell)) return;
    Index3 found;
    if (!sourceGrid_->findCell3(cell.getCenter(), found, false)) return;
    if (found.k < getTopMappedLayer(targetIndex)) return;
    if (found.k >= getBaseMappedLayer(targetIndex)) return;
    sourceCells.push_back(sourceGrid_->getCellIndex(found));
}

boost::shared_ptr<VolumeContributionCalculator> TargetCellCenterSampling::createVolumeContributionCalculator() const {
    return {};
}

void AllIntersectingCellsSampling::findSourceCells(int targetIndex, IntVector& sourceCells) const {
    Cell3 cell;
    if (!beginSearch(targetIndex, sourceCells, cell)) return;
    const int top = getTopMappedLayer(targetIndex);
    const int base = getBaseMappedLayer(targetIndex);
    sourceGrid_->findCellsIntersecting(cell, sourceCells, false, top, base);
}

boost::shared_ptr<VolumeContributionCalculator> AllIntersectingCellsSampling::createVolumeContributionCalculator()
    const {
    return boost::shared_ptr<VolumeContributionCalculator>(new CellIntersectionCalculator(sourceGrid_, targetGrid_));
}

void AllContainedCellCentersSampling::findSourceCells(int targetIndex, IntVector& sourceCells) const {
    Cell3 cell;
    if (!beginSearch(targetIndex, sourceCells, cell)) return;
    const int top = getTopMappedLayer(targetIndex);
    const int base = getBaseMappedLayer(targetIndex);
    if (sourceGrid_->findCellsIntersecting(cell, sourceCells, true, top, base)) return;
    // No source cell centre lies in the target cell: it takes the one cell it shares most volume with.
    sourceCells.clear();
    Index3 found;
    if (sourceGrid_->findCellIntersecting(found, cell, false, true, false, top, base - 1) && top <= found.k &&
        found.k < base)
        sourceCells.push_back(sourceGrid_->getCellIndex(found));
}

boost::shared_ptr<VolumeContributionCalculator> AllContainedCellCentersSampling::createVolumeContributionCalculator()
    const {
    return boost::shared_ptr<VolumeContributionCalculator>(new CellVolumeCalculator(sourceGrid_));
}

boost::shared_ptr<CellSamplingAlgorithm> createCellSamplingAlgorithm(
    const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid, UpscalingCellSamplingType type,
    const IntVector& mappedTops, const IntVector& mappedBases, const VirtualProperty* layerProperty) {
    using Ptr = boost::shared_ptr<CellSamplingAlgorithm>;
    // The grids are named before the rule, as every rule's constructor names them.
    if (!sourceGrid) throw std::runtime_error("No source grid defined for cell sampling");
    if (!targetGrid) throw std::runtime_error("No target grid defined for cell sampling");
    switch (type) {
    case SAMPLE_ZONE_MAPPED_LAYERS:
        return Ptr(new SpecificMappedLayersSampling(sourceGrid, targetGrid, mappedTops, mappedBases, layerProperty));
    case SAMPLE_TARGET_CELL_CENTER:
        return Ptr(new TargetCellCenterSampling(sourceGrid, targetGrid, mappedTops, mappedBases, layerProperty));
    case SAMPLE_ALL_INTERSECTING:
        return Ptr(new AllIntersectingCellsSampling(sourceGrid, targetGrid, mappedTops, mappedBases, layerProperty));
    case SAMPLE_SOURCE_CELL_CENTERS:
        return Ptr(new AllContainedCellCentersSampling(sourceGrid, targetGrid, mappedTops, mappedBases, layerProperty));
    }
    throw std::runtime_error("Unknown cell sampling algorithm");
}
