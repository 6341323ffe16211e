#pragma once
// Cell sampling of a general property upscaling: which cells of the fine source grid feed a cell of the coarse
// target grid. Four rules (UpscalingCellSamplingType), each restricted to the source layers that the zone
// mapping gives the target cell's layer:
//   0 SpecificMappedLayersSampling     source cells inside the target cell's outline in plan view
//   1 TargetCellCenterSampling         the one source cell holding the target cell's centre
//   2 AllIntersectingCellsSampling     every source cell that intersects the target cell
//   3 AllContainedCellCentersSampling  every source cell whose centre lies in the target cell; when there is
//                                      none, the one source cell that shares most volume with it
// Each rule also names the volume calculator that suits it: 0 and 3 the source cell volume, 2 the shared
// volume, 1 none.
//
// Zone mapping: entry L of the mapped tops and bases gives target layer L the source layers top[L] up to but
// not including base[L], counted from 0. The target layer of a cell is its k, or the integer value of the layer
// property (on the target grid) when one is given; an undefined value there means "no source cells". The
// sampling keeps its own copy of the two vectors; the grids and the layer property belong to the host and must
// outlive it.
//
// Linear indices are (nj * k + j) * ni + i of their grid. Failures throw std::runtime_error with the message
// text (see findSourceCells). Not thread-safe: the source grid's searches are used from the calling thread.
#include "celloria/Export.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "host/geometry/Grid3.h"
#include "host/util/Vectors.h"

#include <boost/shared_ptr.hpp>

class Cell3;
class PillarGrid2;
class VirtualProperty;
class VolumeContributionCalculator;

class CELLORIA_API CellSamplingAlgorithm {
public:
    // Throws "No source grid defined for cell sampling", then "No target grid defined for cell sampling".
    CellSamplingAlgorithm(const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid, const IntVector& mappedTops,
                          const IntVector& mappedBases, const VirtualProperty* layerProperty);
    CellSamplingAlgorithm(const CellSamplingAlgorithm&) = default;
    virtual ~CellSamplingAlgorithm();

    // Replaces `sourceCells` by the linear source indices of the target cell `targetIndex` (may be empty).
    // Throws "Could not allocate search structure; try freeing memory or saving and reloading the project"
    // when the source grid has no sort grid (sourceCells untouched), and "Layer property is invalid in cell
    // (i,j,k)" (1-based) when the target layer has no mapping entry (sourceCells empty). A target cell without
    // geometry has no source cells.
    virtual void findSourceCells(int targetIndex, IntVector& sourceCells) const = 0;
    // A new calculator on every call, or an empty pointer for a rule without volume weighting.
    virtual boost::shared_ptr<VolumeContributionCalculator> createVolumeContributionCalculator() const = 0;

protected:
    // The target cell's geometry; false when the target grid cannot build it.
    bool getTargetCell(int targetIndex, Cell3& cell) const;
    int getTargetLayer(int targetIndex) const;
    bool isTargetLayerDef(int targetIndex) const;
    int getTopMappedLayer(int targetIndex) const;
    int getBaseMappedLayer(int targetIndex) const;
    // The common start of every rule: checks the search structure, empties the output and builds the target
    // cell. False when the cell has no source cells (undefined layer or no geometry).
    bool beginSearch(int targetIndex, IntVector& sourceCells, Cell3& cell) const;

    const PillarGrid2* sourceGrid_;
    const PillarGrid2* targetGrid_;
    Grid3 targetLattice_;
    IntVector mappedTops_;
    IntVector mappedBases_;
    const VirtualProperty* layerProperty_;

private:
    int getMappedLayer(int targetIndex, const IntVector& mapped) const;
};

class CELLORIA_API SpecificMappedLayersSampling : public CellSamplingAlgorithm {
public:
    using CellSamplingAlgorithm::CellSamplingAlgorithm;
    void findSourceCells(int targetIndex, IntVector& sourceCells) const override;
    boost::shared_ptr<VolumeContributionCalculator> createVolumeContributionCalculator() const override;
};

class CELLORIA_API TargetCellCenterSampling : public CellSamplingAlgorithm {
public:
    using CellSamplingAlgorithm::CellSamplingAlgorithm;
    // The mapping is consulted only when the centre lies in a source cell.
    void findSourceCells(int targetIndex, IntVector& sourceCells) const override;
    boost::shared_ptr<VolumeContributionCalculator> createVolumeContributionCalculator() const override;
};

class CELLORIA_API AllIntersectingCellsSampling : public CellSamplingAlgorithm {
public:
    using CellSamplingAlgorithm::CellSamplingAlgorithm;
    void findSourceCells(int targetIndex, IntVector& sourceCells) const override;
    boost::shared_ptr<VolumeContributionCalculator> createVolumeContributionCalculator() const override;
};

class CELLORIA_API AllContainedCellCentersSampling : public CellSamplingAlgorithm {
public:
    using CellSamplingAlgorithm::CellSamplingAlgorithm;
    void findSourceCells(int targetIndex, IntVector& sourceCells) const override;
    boost::shared_ptr<VolumeContributionCalculator> createVolumeContributionCalculator() const override;
};

// A new sampling of the rule `type`; throws "Unknown cell sampling algorithm" for a type outside 0 to 3 and
// the constructor's errors.
CELLORIA_API boost::shared_ptr<CellSamplingAlgorithm> createCellSamplingAlgorithm(
    const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid, UpscalingCellSamplingType type,
    const IntVector& mappedTops, const IntVector& mappedBases, const VirtualProperty* layerProperty);
