#pragma once
// Kriging of a continuous property by the kriging engines, and the parameter file of the external kriging
// program "kt3d.exe".
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "platform/mfc/CString.h"

class GsLibStrings;

class CELLORIA_API Kt3DAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(Kt3DAlg, BasePropModAlg)
public:
    static shared::Ptr<Kt3DAlg> create();
    Shared* duplicate() const override;

    // The kriging run is not available yet: fails without touching the output.
    bool execute(const Interpolate3Style& settings) override;

    // Writes the 27-line parameter file from an initialised run set-up. `secondaryInData`: the well data
    // file carries the secondary variable in its fifth column. True when written; when the file cannot be
    // opened, the reported error's result. A failing write throws the file class's exception.
    static bool saveParameters(const CString& fileName, const GsLibStrings& run, bool secondaryInData);

protected:
    Kt3DAlg() = default;
};
