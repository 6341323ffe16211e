#pragma once
// "VALUE_FAULTS": every cell of a column receives the most frequent value (Averager "Most of") of the faults
// on the column's four pillars, each fault tag mapped to its value by the caller's map; with segments the
// value becomes value x (largest segment tag + 1) + the column's segment tag. A column without a mapped fault,
// or (with segments) without segment, is undefined in every layer.
//
// The columns are computed in parallel (OpenMP, static schedule); each writes only its own cells, so the
// result does not depend on the thread count. An exception while a column is written (a failed widening of
// an integer property throws CMemoryException*) skips the later columns and is rethrown from execute after
// the loop. The map belongs to the caller and must outlive the calculator. The settings are not read.
// Failures: false for a null property.
#include <map>

#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/util/KidTag.h"

class CELLORIA_API MakePropertyAlg_ValueFaults : public MakePropertyAlg {
public:
    MakePropertyAlg_ValueFaults(const PillarGrid2& grid, bool withSegments, const std::map<KidTag, int>& faultValues)
        : MakePropertyAlg(grid), withSegments_(withSegments), faultValues_(&faultValues) {}
    MakePropertyAlg_ValueFaults(const MakePropertyAlg_ValueFaults& other) = default;
    ~MakePropertyAlg_ValueFaults() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;

private:
    bool withSegments_;
    const std::map<KidTag, int>* faultValues_;
};
