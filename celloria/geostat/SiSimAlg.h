#pragma once
// Sequential indicator simulation of facies, and the parameter file of the external programs "sisim.exe"
// (standard layout) and "sisim_brenmor.exe" (partner layout).
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "platform/mfc/CString.h"

class GsLibStrings;

class CELLORIA_API SiSimAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(SiSimAlg, BasePropModAlg)
public:
    static shared::Ptr<SiSimAlg> create();
    Shared* duplicate() const override;

    // The simulation run is not available yet: fails without touching the output.
    bool execute(const Interpolate3Style& settings) override;

protected:
    SiSimAlg() = default;

private:
    friend struct ParameterFileTestAccess;

    // Writes the parameter file: 38 fixed lines and 3 per variogram group in the standard layout, 34 fixed
    // lines and 6 per group in the partner layout. One group per facies in use, in the order of the zone's
    // facies settings (the zone variogram under the median approximation, else the facies' own; none for a
    // facies without settings); the partner's per-facies files and coefficients go by that position.
    // True when written; when the file cannot be opened, the reported error's result (false).
    static bool saveParameters(const CString& fileName, const GsLibStrings& run, const Interpolate3Style& settings,
                               bool partner);
};
