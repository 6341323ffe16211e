#pragma once
// TensorUpscalerPsk: scales permeability up from a fine to a coarse pillar grid as a tensor, coarse cell by coarse
// cell, with a local pressure solver (full or diagonal tensor). It creates kxx, kyy, kzz (and kxy, kxz, kyz for a
// full tensor) on the coarse grid, gives every coarse cell the tensor of the fine cells that belong to it, then
// fills holes zone by zone and makes the results consistent with the coarse grid's cell volumes.
//
// Inputs, in the order of initialize: fine permeability I, J, K; fine weight B; fine weight A; coarse weight A;
// coarse weight B. Fine weights A and B are the solver's first and second weight properties, coarse weights A and
// B (read at the coarse cell) its W1 and W2. Coarse layer k takes the fine layers top[k] .. base[k] - 1 (the
// horizon indices); zone z of the hole filling is coarse layers topZone[z] .. baseZone[z], both included.
// Grids, properties, mask and index map are the caller's and must outlive the driver's runs.
//
// Undefined values: results start undefined (3.4028235e38); a coarse cell that cannot be handled (outside the
// filter, undefined coarse weight, no corners, no horizon indices for its layer, no fine cells, a failed solve)
// keeps them unless the hole filling fills it.
//
// Threads: findUpscaledPermeabilities runs the coarse columns in an OpenMP loop, one copy of the solver per
// thread, all reading the run's record of the fine cells without volume (found once at the start of the run, when
// it fits the solver's byte limit, and dropped at its end; counted once there, in no thread's solves); tensors are
// written after the loop in cell order, so results and messages do not depend on the number of threads.
// Messages, progress and cancel polls come from the calling thread only. One driver is not thread-safe; distinct
// drivers may run at once.
#include "celloria/Export.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/upscaling/PressureSolverPsk.h"
#include "host/base/SharedPtr.h"
#include "host/math/Units.h"
#include "host/util/Vectors.h"

#include <memory>

class DefGrid3;
class FloatProperty;
class Grid3IndexMap;
class PillarGrid2;
class Property;
class ScaleUpPropStyle;

class CELLORIA_API TensorUpscalerPsk {
public:
    // A full-tensor solver when full is set, else a diagonal one.
    explicit TensorUpscalerPsk(bool full);
    // Copies every setting and input; the copy owns a copy of the solver and shares the results.
    TensorUpscalerPsk(const TensorUpscalerPsk& other);
    TensorUpscalerPsk& operator=(const TensorUpscalerPsk&) = delete;
    virtual ~TensorUpscalerPsk();

    // Stores the grids and the seven properties (roles as above), gives the coarse cell mask to the filter and
    // releases any results.
    void initialize(const PillarGrid2* fineGrid, const PillarGrid2* coarseGrid, const Property* permI,
                    const Property* permJ, const Property* permK, const Property* fineWeightB,
                    const Property* fineWeightA, const Property* coarseWeightA, const Property* coarseWeightB,
                    const DefGrid3* coarseMask);
    // Hands the settings to the solver (which holds a reference). The driver reads useFilter, doEnsureValues
    // and allMappingLayers at the start of each run.
    void setStyle(const ScaleUpPropStyle* style);
    // The solver has settings, both grids are set and all seven properties are non-null.
    bool pointersAreOk() const;

    void setTopBaseZoneIndices(const IntVector& topZones, const IntVector& baseZones);
    // Each false when the vector equals the stored one, else stored and true.
    bool setTopHorizonIndices(const IntVector& indices);
    bool setBaseHorizonIndices(const IntVector& indices);
    const IntVector& getTopHorizonIndices() const { return topHorizons_; }
    const IntVector& getBaseHorizonIndices() const { return baseHorizons_; }
    IntVector& getTopHorizonIndices() { return topHorizons_; }
    IntVector& getBaseHorizonIndices() { return baseHorizons_; }
    // Each false when unchanged, else stored and true.
    bool setUnitXY(unitsKit::DepthUnit unit);
    bool setUnitZ(unitsKit::DepthUnit unit);
    unitsKit::DepthUnit getUnitXY() const { return unitXY_; }
    unitsKit::DepthUnit getUnitZ() const { return unitZ_; }
    // The compressed storage of the results; null (the default) for one value per cell.
    void setIndexMap(const Grid3IndexMap* map) { indexMap_ = map; }

    // The run. The cell filter is in use when useFilter or forceFilter is set. False, with no result created,
    // when pointersAreOk is false; false with every result undefined when the fine grid has no cell with volume,
    // or cannot give its search structure (with the warning "Could not allocate search structure; try freeing
    // memory or saving and reloading the project"); false with every result released on a cancel. True
    // otherwise, also when some coarse cells stay undefined. A coarse cell's fine cells grow from the active fine
    // cell at its centre or, when there is none, from the active fine cell sharing most of its volume. A solver
    // that runs out of memory is reported once per run by a warning naming the first such cell; coarse cells
    // whose solves failed or that hold no active rock (of those with volume) are told in one warning at the end
    // (CoarseCellsWithoutTensor: how many the hole filling filled and how many it left undefined).
    bool findUpscaledPermeabilities(bool forceFilter);

    // The results of the last run; null before a run, after a cancel and, for the cross terms, with a diagonal
    // tensor.
    const shared::Ptr<FloatProperty>& getKxx() const { return kxx_; }
    const shared::Ptr<FloatProperty>& getKyy() const { return kyy_; }
    const shared::Ptr<FloatProperty>& getKzz() const { return kzz_; }
    const shared::Ptr<FloatProperty>& getKxy() const { return kxy_; }
    const shared::Ptr<FloatProperty>& getKxz() const { return kxz_; }
    const shared::Ptr<FloatProperty>& getKyz() const { return kyz_; }

    // The solver every run copies (byte limit, iteration cap).
    PressureSolverPsk& getSolver() { return *solver_; }

    // The fine cells of one fault block among the listed fine cells (linear indices of the fine grid): the cells of
    // the segment most listed (ties: the lower tag), then of those the face-connected group (across faces that
    // FLOW_BOUNDARY_FAULTS admits) built first from the first listed one and then from the lowest index left that
    // holds more than half of them, or else the largest group (the first built among equal ones); a cell of no
    // volume within the listed cells' index box connects the cells beside it, listed or not. The result maps
    // each cell's linear index to itself; empty for an empty list or without a fine grid.
    void extractCellsInsideFaultBlock(const IntVector& cells, PressureSolverPsk::CellMap& result) const;

private:
    bool setPermeabilitiesUndef();
    void forceValueToUndefCells(FloatProperty* result, bool forceFilter, bool useFilter, bool ensureValues);
    void eraseProperties();

    std::unique_ptr<PressureSolverPsk> solver_;
    const PillarGrid2* fineGrid_ = nullptr;
    const PillarGrid2* coarseGrid_ = nullptr;
    // Fine permeability I, J, K; fine weight B; fine weight A; coarse weight B; coarse weight A.
    const Property* properties_[7] = {};
    PropertyFilter filter_;
    IntVector topZones_, baseZones_;
    const Grid3IndexMap* indexMap_ = nullptr;
    shared::Ptr<FloatProperty> kxx_, kyy_, kzz_, kxy_, kxz_, kyz_;
    IntVector baseHorizons_, topHorizons_;
    unitsKit::DepthUnit unitXY_ = unitsKit::DEPTH_METER;
    unitsKit::DepthUnit unitZ_ = unitsKit::DEPTH_METER;
};
