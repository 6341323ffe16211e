#pragma once
// PropInterpAlg: deterministic interpolation of a zone (or of one facies of it). Fills the undefined filter
// cells of the output from the run's conditioning records with the point interpolator that the settings make
// (`createInterpolator`). Two geometries, chosen by the settings' `isHorizontal`:
//   - horizontal: every cell is estimated from the records within the vertical distance of its centre (within
//     the cell's own height range when that distance is 0), the points carrying their height offset;
//   - following the layers: layer by layer, a record counts in layer k at its column's centre depth in that
//     layer (only in its own layer when the distance is 0). A one-system interpolator (kriging) is loaded
//     once per layer; its estimation variance goes to the settings' variance property when asked for.
// Cells that already hold a value are never changed. Cancelling ends the run with false and keeps the cells
// written so far. Not thread-safe: one object serves one run.
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"

class CELLORIA_API PropInterpAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(PropInterpAlg, BasePropModAlg)
public:
    static shared::Ptr<PropInterpAlg> create();
    static shared::Ptr<PropInterpAlg> createShared() { return create(); }
    // The object as a PropInterpAlg when it is one and its duplicate is one too; null otherwise.
    static shared::Ptr<PropInterpAlg> duplicate(const Shared* object);
    Shared* duplicate() const override;

    PropInterpAlg(const PropInterpAlg& other);
    PropInterpAlg& operator=(const PropInterpAlg& other);

    bool execute(const Interpolate3Style& settings) override;

protected:
    PropInterpAlg();
    ~PropInterpAlg() override;

    bool executeHorizontal(const Interpolate3Style& settings);
    bool executeFollow(const Interpolate3Style& settings);
};
