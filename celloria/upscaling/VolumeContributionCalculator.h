#pragma once
// How much volume a source cell contributes to a target cell: the averaging algorithms multiply a source cell's
// weight by it. CellVolumeCalculator answers the source cell's whole volume; CellIntersectionCalculator the
// volume that the source cell shares with the target cell, computed for all source cells of one target cell at
// once (calculateIntersections) and then looked up.
//
// Volumes are in the grids' length unit cubed. A cell without geometry has volume 0. The grids belong to the
// host and must outlive the calculators. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/upscaling/CellsWithoutVolume.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Index3Vector.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class NewIntersectionAlg;
class PillarGrid2;

// Whether a cell of the grid holds no rock: it has geometry (PillarGrid2::findCell3, active or not) and that holds
// no rock (Cell3::holdsRock), as in a layer pinched out or a cell turned upside down. Such a cell takes no part in
// any average or flow grid. False for a null grid and a cell without geometry. A cell of the grid's volume grid
// (which keeps the same answer for the active cells) is not tested again.
CELLORIA_API bool isCellWithoutVolume(const PillarGrid2* grid, const Index3& cell);

class CELLORIA_API VolumeContributionCalculator {
public:
    VolumeContributionCalculator() = default;
    VolumeContributionCalculator(const VolumeContributionCalculator&) {}
    VolumeContributionCalculator& operator=(const VolumeContributionCalculator&) { return *this; }
    virtual ~VolumeContributionCalculator();

    virtual double getCellVolumeContribution(Index3 target, Index3 source) const = 0;
};

class CELLORIA_API CellVolumeCalculator : public VolumeContributionCalculator {
public:
    explicit CellVolumeCalculator(const PillarGrid2* grid) : grid_(grid) {}

    // The volume of an active cell of the grid; 0 for a cell without geometry or of no volume
    // (isCellWithoutVolume), an inactive cell or a null grid. Each cell's volume is found on its first request
    // and remembered until forget (8 bytes per cell of the grid, taken on the first request): the grid must not
    // change meanwhile.
    double getCellVolume(Index3 cell) const;
    // getCellVolume of the source cell; the target is not consulted.
    double getCellVolumeContribution(Index3 target, Index3 source) const override;
    // From now on the cells of no volume are those that `cells` (of the same grid) names, so that a run which
    // shares it tests no cell twice; null: each cell is tested when its volume is found.
    void shareCellsWithoutVolume(boost::shared_ptr<CellsWithoutVolumeAsAsked> cells) { noVolume_ = std::move(cells); }
    // Drops the remembered volumes (and their bytes), as a new run begins.
    void forget() { std::vector<double>().swap(volumes_); }

private:
    double findCellVolume(const Index3& cell) const;

    const PillarGrid2* grid_;
    boost::shared_ptr<CellsWithoutVolumeAsAsked> noVolume_;
    mutable Index3 cells_{0, 0, 0};        // the grid's cell counts when the volumes were taken
    mutable std::vector<double> volumes_;  // by linear cell index, NaN until found; empty until the first request
};

class CELLORIA_API CellIntersectionCalculator : public VolumeContributionCalculator {
public:
    // Owns an exact intersection engine (512 tetrahedra, 512 vertices, negative tetrahedra ignored), which
    // copies share.
    CellIntersectionCalculator(const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid);

    // Replaces the stored volumes by the volumes that each listed source cell shares with the target cell. A
    // source cell without geometry gets no entry; a target cell without geometry leaves none at all. Errors of
    // the intersection engine pass through.
    void calculateIntersections(Index3 target, const Index3Vector& sources);
    // The stored volume of the source cell (the target is not consulted: the volumes belong to the target cell
    // of the last calculateIntersections). Throws std::runtime_error "Intersection volume requested for
    // illegal cell pair" when the source cell has no entry.
    double getCellVolumeContribution(Index3 target, Index3 source) const override;

    // Number of calculateIntersections calls so far.
    int getNoCalculations() const { return calculations_; }

private:
    const PillarGrid2* sourceGrid_;
    const PillarGrid2* targetGrid_;
    std::shared_ptr<NewIntersectionAlg> engine_;
    std::map<int, double> volumes_;
    int calculations_ = 0;
};
