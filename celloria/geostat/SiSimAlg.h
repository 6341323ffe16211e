#pragma once
// Sequential indicator simulation of facies (method 10), and the parameter file of the external programs
// "sisim.exe" (standard layout) and "sisim_brenmor.exe" (partner layout). In process with the engine marker,
// else through the program; the global proportions of the facies in use go to the engine as a distribution
// (summing to 1), a prior mean per cell with cokriging, the azimuth and correlation of each facies, and the
// cell visiting order. A successful run may be smoothed.
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "host/geostat/GsLibParams.h"
#include "platform/mfc/CString.h"

class GeoEASKit;
class GsLibStrings;

class CELLORIA_API SiSimAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(SiSimAlg, BasePropModAlg)
public:
    static shared::Ptr<SiSimAlg> create();
    Shared* duplicate() const override;

    // Fills the output with facies codes in use in the filter's cells of the zone, then smooths them when the
    // settings ask for it (a failing smoothing reports itself and leaves the run successful). False, reported,
    // when a step fails, except a missing option input and a failing probability set-up on the in-process route
    // (which reports itself); whatever was written before stays. Not thread-safe: the debug-file answers are
    // shared by every object.
    bool execute(const Interpolate3Style& settings) override;

protected:
    SiSimAlg() = default;

    // The in-process route on the initialised run set-up.
    bool executeGeostat(const Interpolate3Style& settings, Qmk::Geostat::GsLibParams& params);

private:
    friend struct ParameterFileTestAccess;
    friend struct SimDriversTestAccess;

    // The run set-up, the engine files and the route of one run in the kit's folder.
    bool executeFiles(const Interpolate3Style& settings, GeoEASKit& files, GsLibStrings& run);
    // The style that gives facies position i its azimuth property: the zone style under the median
    // approximation, else the facies style (null when there is none).
    static const Interpolate3Style* azimuthStyleAt(const Interpolate3Style& settings, int i);
    // Smoothing of the facies after a successful run, when the settings ask for it.
    void smoothResult(const Interpolate3Style& settings);

    // Writes the parameter file: 38 fixed lines and 3 per variogram group in the standard layout, 34 fixed
    // lines and 6 per group in the partner layout. One group per facies in use, in the order of the zone's
    // facies settings (the zone variogram under the median approximation, else the facies' own; none for a
    // facies without settings); the partner's per-facies files and coefficients go by that position.
    // True when written; when the file cannot be opened, the reported error's result (false).
    static bool saveParameters(const CString& fileName, const GsLibStrings& run, const Interpolate3Style& settings,
                               bool partner);
};
