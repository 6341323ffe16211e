#pragma once
// Kriging of a continuous property by the kriging engines, and the parameter file of the external kriging
// program "kt3d.exe".
//
// Methods 6 (layer by layer, in process only), 16 (kt3d: in process with the engine marker, else the external
// program) and 27 (fast kriging, always in process, with optional collocated cokriging). With fast collocated
// cokriging the object registers itself in the zone's kriging record and keeps its run set-up and working
// data, so that a cokriging-only re-run (a new correlation) recombines them without a new search and without
// files. The engine files of a run are removed at its end when the settings ask for it.
// Not thread-safe: one object serves one run at a time; the debug-file answers are shared by every object.
#include "celloria/Export.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "platform/mfc/CString.h"

class GeoEASKit;

class CELLORIA_API Kt3DAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(Kt3DAlg, BasePropModAlg)
public:
    static shared::Ptr<Kt3DAlg> create();
    Shared* duplicate() const override;

    // Fills the output (and the variance property when asked for) in the filter's cells of the zone. False,
    // reported, when a step fails; whatever the engine or the result file wrote before stays.
    bool execute(const Interpolate3Style& settings) override;

    // Writes the 27-line parameter file from an initialised run set-up. `secondaryInData`: the well data
    // file carries the secondary variable in its fifth column. True when written; when the file cannot be
    // opened, the reported error's result. A failing write throws the file class's exception.
    static bool saveParameters(const CString& fileName, const GsLibStrings& run, bool secondaryInData);

protected:
    Kt3DAlg() = default;

    // The in-process route on the initialised run set-up; saves the engine's result to the result file unless
    // the engine files are to be removed or the run is a cokriging-only re-run.
    bool executeGeostat(const Interpolate3Style& settings);
    // Mean and population variance of the secondary property inside the filter. False (0 and 1) without a
    // secondary; false when its variance is not above 0.
    bool getSecStatistics(const Interpolate3Style& settings, double& mean, double& variance);

private:
    // The run set-up, the engine files and the route of one run in the kit's folder.
    bool executeFiles(const Interpolate3Style& settings, GeoEASKit& files);

    GsLibStrings run_;
    shared::Ptr<Shared> working_;
};
