#pragma once
// Sequential Gaussian simulation of a continuous property (method 8: in process with the engine marker, else
// "sgsim.exe" or its partner variant "sgsim_brenmor.exe"), and Gaussian random-function simulation (method 28,
// always in process), with the parameter file of the external programs.
//
// The conditioning values arrive normal-scored (or transformed by the bivariate transform or the specified
// distribution) and the result is transformed back by the pre- and post-processing around `execute`. Options
// (locally varying mean, azimuth or correlation, cokriging, bivariate transform, biased visitation) each add a
// secondary file on the external route and an engine slot in process. With fast collocated cokriging
// (method 28) the object registers itself in the zone's kriging record and keeps its run set-up, secondary
// adapter and working data, so that a cokriging-only re-run recombines them without a search and without files.
// The engine files of a run are removed at its end when the settings ask for it.
// Not thread-safe: one object serves one run at a time; the sparse-data thresholds and the debug-file answers
// are shared by every object of the process.
#include "celloria/Export.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "platform/mfc/CString.h"

class Distribution2;
class GeoEASKit;

class CELLORIA_API SgSimAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(SgSimAlg, BasePropModAlg)
public:
    static shared::Ptr<SgSimAlg> create();
    Shared* duplicate() const override;

    // Fills the output in the filter's cells of the zone with one realisation, under the style's seed (the
    // process generator's state is restored afterwards). False when a step fails: reported, except a failing
    // average of the azimuth property, an empty keyout, a missing option input and the normal-score preparation
    // of the secondary; whatever the engine or the result file wrote before stays.
    bool execute(const Interpolate3Style& settings) override;

    // Writes the parameter file: 36 lines in the standard layout, 48 in the partner layout.
    // `secondaryInData`: the well data file carries the secondary variable in its fifth column.
    // `cokriging`: the standard layout writes rho and the variance reduction on the kriging-type line (the
    // partner layout always writes them on lines of their own). True when written; when the file cannot be
    // opened, the reported error's result (false). A failing write throws the file class's exception.
    static bool saveParameters(const CString& fileName, const GsLibStrings& run, bool secondaryInData, bool partner,
                               bool cokriging);

    // Forgets the answers "Yes to All" of both sparse-data questions, so that a test asks them again.
    static void resetSparseThresholdsForTesting();

protected:
    SgSimAlg() = default;

    // The in-process route on the initialised run set-up; saves the engine's result to the result file unless
    // the engine files are to be removed or the run is a cokriging-only re-run.
    bool executeGeostat(const Interpolate3Style& settings);
    // Whether to go on with `count` defined conditioning values (asked below 2 under the source-data distribution
    // without bivariate transform, until the user answers "Yes to All").
    bool acceptSparseNoPointsInUpscCells(const Interpolate3Style& settings, int count) const;
    // The reference data of the bivariate transform: the well pairs or the cross plot (and its cut values).
    bool saveBTdata(const Interpolate3Style& settings, GeoEASKit& files, const GsLibStrings& run) const;

private:
    friend struct SimDriversTestAccess;

    // The run set-up, the engine files and the route of one run in the kit's folder.
    bool executeFiles(const Interpolate3Style& settings, GeoEASKit& files);
    // Stores the circular mean of the azimuth property over the run's cells as the variogram's average azimuth.
    // True without azimuth property in use; false, silently, when the property is not a grid property of the
    // run's size.
    bool findAverageAzimuthFromLVA(const Interpolate3Style& settings) const;
    // The transform a locally varying mean "transformed by the wells" passes through before sgsim: the wells'
    // normal-score transform when the library scored the data itself (the engine then holds no table of the
    // wells); null when the engine transforms the data (it transforms the mean with them), when the data stay
    // untransformed, or without wells (the mean is then normal-scored on its own).
    const Distribution2* sgsimTrendTransform(const Interpolate3Style& settings) const;

    GsLibStrings run_;
    shared::Ptr<Shared> secondary_;
    shared::Ptr<Shared> working_;
};
