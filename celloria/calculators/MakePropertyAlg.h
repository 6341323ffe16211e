#pragma once
// The make-property calculators: MakePropertyAlg, the base of every calculator that fills one property of a
// pillar grid from its geometry and a MakePropertyStyle, and MakePropertyAlgValue, the base of the per-cell
// calculators, whose cell loop asks for one value per cell and writes the defined ones.
//
// The cell loop runs in parallel (OpenMP, static schedule) unless the calculator's marker file exists in the
// application folder, which makes it serial, in increasing cell index on the calling thread. The marker
// "noprogress.lock" switches progress reports off, and with them the only point where a run can be
// cancelled. Both markers are looked for anew at every run. The workers count their cells in batches
// (AdaptiveProgressScope) and see a cancel of the host's flag at their next cell, one that only the host's
// answer shows within a batch of a few milliseconds.
//
// Undefined values: a cell whose value comes out undefined (3.4028235e38 or not finite) keeps its previous
// value, unless the calculator writes undefined values (writesUndefinedValues).
//
// Failures: execute returns false when the settings are unusable (nothing written) or the user cancelled
// (the cells written so far keep their new values). An exception from the settings' workflow variables
// passes out of execute before anything is written; an exception raised while a cell is computed or written
// (a failed widening of an integer property throws CMemoryException*) stops the loop as a cancel does and
// is rethrown from execute once the loop and its scopes have ended.
//
// Random draws: every cell draws from its own keyed stream (host/math/Random.h) under a run key drawn once
// per run, so a run's values do not depend on the number of threads or the loop's order.
//
// Threads: one calculator runs one execute at a time; during it FindValue runs on several workers at once
// and only reads the calculator and the grid.
#include <cstdint>

#include "celloria/Export.h"
#include "host/geometry/Index3.h"

class AdaptiveProgressCounter;
class MakePropertyStyle;
class PillarGrid2;
class Property;

class CELLORIA_API MakePropertyAlg {
public:
    // The grid belongs to the host and must outlive the calculator.
    explicit MakePropertyAlg(const PillarGrid2& grid) : grid_(&grid) {}
    MakePropertyAlg(const MakePropertyAlg& other) = default;
    MakePropertyAlg& operator=(const MakePropertyAlg&) = delete;
    virtual ~MakePropertyAlg();

    // True when the property was filled; false when the settings are unusable, an input is missing or the
    // user cancelled.
    virtual bool execute(const MakePropertyStyle* settings, Property* property) = 0;

    // The number of loop steps between two progress reports of a loop over n items: 5 + n / 100 for n >= 0.
    static int getProgressInc(int n);

protected:
    const PillarGrid2& getGrid() const { return *grid_; }

private:
    const PillarGrid2* grid_;
};

class CELLORIA_API MakePropertyAlgValue : public MakePropertyAlg {
public:
    using MakePropertyAlg::MakePropertyAlg;
    MakePropertyAlgValue(const MakePropertyAlgValue& other) = default;
    ~MakePropertyAlgValue() override;

    // Runs the cell loop (see above). False also for a null property.
    bool execute(const MakePropertyStyle* settings, Property* property) override;

protected:
    // Whether the last run reports progress (set at the start of every run).
    bool showProgress_ = true;

private:
    friend class MakePropertyAlgValueTestPeer;

    // Copies what the calculator needs out of the settings; false when they cannot be used. Runs once per
    // execute on the calling thread, before any FindValue.
    virtual bool InitValue(const MakePropertyStyle* settings) = 0;
    // The value of one cell; 3.4028235e38 leaves the cell as it is. Called concurrently on different cells.
    virtual float FindValue(const Property* property, const Index3& cell) const = 0;
    // The bare name of the marker file that makes the loop serial.
    virtual const char* getLockFileName() const = 0;
    // Whether an undefined value is written (the cell becomes undefined) instead of leaving the cell.
    virtual bool writesUndefinedValues() const { return false; }

    bool mainLoop(const MakePropertyStyle* settings, Property* property);
    // One cell; true when the run was cancelled (nothing computed then). `progress` is the calling thread's.
    bool inLoop(AdaptiveProgressCounter& progress, int i, Property* property);

    uint64_t runKey_ = 0;
};
