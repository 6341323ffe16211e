#pragma once
// Indicator kriging of facies probabilities, and the parameter file of the external program "ik3d.exe".
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "host/geostat/GsLibParams.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CString.h"

class GsLibStrings;

class CELLORIA_API Ik3DAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(Ik3DAlg, BasePropModAlg)
public:
    static shared::Ptr<Ik3DAlg> create();
    Shared* duplicate() const override;

    // Fills the output with the facies codes in use in the filter's cells of the zone: in process with the
    // engine marker, else through the external program. False, reported, when a step fails; whatever was
    // written before stays. Not thread-safe: the debug-file answers are shared by every object.
    bool execute(const Interpolate3Style& settings) override;

protected:
    Ik3DAlg() = default;

    // The in-process route: the engine's probabilities weighted by the proportions choose each cell's code.
    bool executeGeostat(const Interpolate3Style& settings, Qmk::Geostat::GsLibParams& params, const IntVector& codes,
                        const FloatVector& proportions);

private:
    friend struct ParameterFileTestAccess;

    // Writes the parameter file: 25 fixed lines, then the three variogram lines of each facies in use
    // (the zone variogram under the median approximation, else the facies' own; none for a facies
    // without settings). True when written; when the file cannot be opened, the reported error's result.
    static bool saveParameters(const CString& fileName, const GsLibStrings& run, const Interpolate3Style& settings);
};
