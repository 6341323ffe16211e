#pragma once
// PropertyUpscalingAlgorithm: one output of a general property upscaling (PropertyUpscalingCoordinator). The
// coordinator attaches it once; each run begins it (it takes what it reads of the coordinator's shared calculators
// and findings for that run), hands it every visited target cell with that cell's source cells and ends it (it
// drops all of that again); finally the coordinator may ask it to fill the holes of its outputs. Called outside a
// run (directly, or after its coordinator's runs) it holds nothing of any run: it answers as a fresh one would, so
// one algorithm may serve several coordinators.
//
// Cells are (i, j, k) of their grid. Implementations write only their own target properties, throw
// std::runtime_error with the message text on failure and are not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Index3Vector.h"

class DefGrid3;
class PillarGrid2;
class PropertyUpscalingCoordinator;

class CELLORIA_API PropertyUpscalingAlgorithm {
public:
    PropertyUpscalingAlgorithm() = default;
    PropertyUpscalingAlgorithm(const PropertyUpscalingAlgorithm&) {}
    PropertyUpscalingAlgorithm& operator=(const PropertyUpscalingAlgorithm&) { return *this; }
    virtual ~PropertyUpscalingAlgorithm();

    // Takes what the algorithm shares with the coordinator's other algorithms; nothing here.
    virtual void attachToSharedInputs(PropertyUpscalingCoordinator& coordinator);
    // Before a run's first target cell: takes what the algorithm reads of the coordinator's findings for this run
    // (such as the record of the source cells without volume); nothing here.
    virtual void beginRun(PropertyUpscalingCoordinator& coordinator);
    // After a run, also one that failed (and without beginRun when an earlier algorithm's beginRun threw): drops
    // what beginRun took, so that nothing the run found outlives it, and may tell what the run left undone; nothing
    // here. It should not throw: the coordinator ends every algorithm whatever one of them throws, then makes the
    // exception the run's failure, or, when the run is failing already, reports it as an error and lets the run's
    // own exception go on.
    virtual void endRun();
    // Computes and writes the outputs of one target cell from its source cells (the list may be empty).
    virtual void upscaleToCell(Index3 target, const Index3Vector& sources) = 0;
    // Fills undefined output cells of the mask (null: every cell) and makes the outputs consistent with the
    // target grid (cells without volume undefined).
    virtual void ensureAllValues(const PillarGrid2* targetGrid, const DefGrid3* cells) = 0;
};
