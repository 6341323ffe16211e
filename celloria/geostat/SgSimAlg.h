#pragma once
// Sequential Gaussian simulation of a continuous property, and the parameter file of the external
// programs "sgsim.exe" (standard layout) and "sgsim_brenmor.exe" (partner layout).
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "platform/mfc/CString.h"

class GsLibStrings;

class CELLORIA_API SgSimAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(SgSimAlg, BasePropModAlg)
public:
    static shared::Ptr<SgSimAlg> create();
    Shared* duplicate() const override;

    // The simulation run is not available yet: fails without touching the output.
    bool execute(const Interpolate3Style& settings) override;

    // Writes the parameter file: 36 lines in the standard layout, 48 in the partner layout.
    // `secondaryInData`: the well data file carries the secondary variable in its fifth column.
    // `cokriging`: the standard layout writes rho and the variance reduction on the kriging-type line (the
    // partner layout always writes them on lines of their own). True when written; when the file cannot be
    // opened, the reported error's result (false). A failing write throws the file class's exception.
    static bool saveParameters(const CString& fileName, const GsLibStrings& run, bool secondaryInData, bool partner,
                               bool cokriging);

protected:
    SgSimAlg() = default;
};
