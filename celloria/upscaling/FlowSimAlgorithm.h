#pragma once
// FlowSimAlgorithm: the coordinator's flow-based permeability upscaling. For each target cell it takes the
// largest face-connected group of its source cells (faces across a flow boundary do not connect; of equal groups
// the one of the earliest listed seed; a cell of no volume within the sources' index box connects as a source
// does, listed or not, and joins no group), solves it with a local pressure solver and writes the diagonal and,
// when cross-term targets are given, the off-diagonal entries of the tensor (XY, XZ, YZ). In a coordinator's run
// the source grid's cells without volume come from the run's whole record (taken in beginRun when it fits the
// solver's byte limit, dropped in endRun); called outside a run, it and its solver look at the cells themselves.
//
// A failed solve writes 3.4028235e38 into every present target of the cell. A coordinator's run warns when it ends
// of the cells its solves left without a tensor (CoarseCellsWithoutTensor's words: all of them left undefined);
// ensureAllValues fills them and warns once of the cells that no later solve gave a tensor since its last call,
// whichever run (or direct call) failed them: how many it filled and how many it left undefined, with the first of
// each in linear cell order. A target cell without sources, or whose layer has no entry in the mapping vectors,
// keeps its values. Null shared properties read as 1.0 everywhere. Grids, properties and settings belong to the
// host and must outlive the algorithm; it owns its solver (a copy clones it). A copy starts outside any run, as a
// fresh one: no record, none handed to its solver, no failed cells to tell of. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/upscaling/CoarseCellsWithoutTensor.h"
#include "celloria/upscaling/PressureSolverPsk.h"
#include "celloria/upscaling/PropertyUpscalingAlgorithm.h"
#include "host/base/SharedPtr.h"
#include "host/math/Units.h"
#include "host/util/Vectors.h"

#include <map>
#include <memory>

class CellsWithoutVolume;
class Property;
class PropertyUpscalingStyle;

class CELLORIA_API FlowSimAlgorithm : public PropertyUpscalingAlgorithm {
public:
    // Throws std::runtime_error: the six missing-property messages (source I/X, J/Y, K/Z, then target I/X, J/Y,
    // K/Z), then "No flow-based settings defined for flow-based upscaling algorithm" when the settings are null
    // or not flow-based.
    FlowSimAlgorithm(const PillarGrid2* sourceGrid, const PillarGrid2* targetGrid, const Property* sourceI,
                     const Property* sourceJ, const Property* sourceK, shared::Ptr<const Property> sourceWeight1,
                     shared::Ptr<const Property> targetWeight2, shared::Ptr<const Property> sourceWeight2,
                     shared::Ptr<const Property> targetWeight1, Property* targetI, Property* targetJ, Property* targetK,
                     Property* targetXY, Property* targetXZ, Property* targetYZ, unitsKit::DepthUnit xyUnit,
                     unitsKit::DepthUnit zUnit, const PropertyUpscalingStyle* settings, const IntVector& mappedTops,
                     const IntVector& mappedBases);
    FlowSimAlgorithm(const FlowSimAlgorithm& other);
    FlowSimAlgorithm& operator=(const FlowSimAlgorithm&) = delete;
    ~FlowSimAlgorithm() override;

    // Takes the coordinator's whole record of the source cells without volume for the run and hands it to the
    // solver; endRun drops it and warns of the run's failed solves.
    void beginRun(PropertyUpscalingCoordinator& coordinator) override;
    void endRun() override;
    void upscaleToCell(Index3 target, const Index3Vector& sources) override;
    // Fills holes by method 2 and makes the targets consistent, in the order I, J, K, XY, XZ, YZ.
    void ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) override;

    const PressureSolverPsk* getSolver() const { return solver_.get(); }
    // The largest face-connected region of the sources (see the class comment).
    Index3Vector findLargestRegion(const Index3Vector& sources) const;

private:
    // Whether every present target of the cell holds a value.
    bool hasTensor(const Index3& cell) const;

    const PillarGrid2* sourceGrid_;
    const PillarGrid2* targetGrid_;
    const Property* sourceI_;
    const Property* sourceJ_;
    const Property* sourceK_;
    shared::Ptr<const Property> shared_[4];
    Property* targets_[6];
    std::unique_ptr<PressureSolverPsk> solver_;
    // The run's record of the source grid's cells without volume (null outside a run, or when not to be had); the
    // solver reads it.
    std::shared_ptr<const CellsWithoutVolume> noVolume_;
    bool running_ = false;
    CoarseCellsWithoutTensor runWithoutTensor_;  // the failed solves of the current run
    // The target cells whose last solve failed since the last filling, by linear index of the target grid.
    std::map<int64_t, Index3> unfilled_;
    unitsKit::DepthUnit xyUnit_;
    unitsKit::DepthUnit zUnit_;
    const PropertyUpscalingStyle* settings_;
    IntVector mappedTops_;
    IntVector mappedBases_;
};
