/*
 * Runs indicator kriging for one zone of a pillar grid, through the in-process engine or the
 * external ik3d program. execute fills a GsLibStrings run in a fixed order: names, grid,
 * categories, kriging, then search. It writes the well and parameter files when the program runs
 * or the engine files are kept. It then either hands the block to executeGeostat or runs the
 * program, checks its debug file and loads its indicators. saveParameters prints the block as the
 * parameter file, with a few fixed lines the block does not hold.
 */
#include "celloria/geostat/Ik3DAlg.h"

#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/ParameterFileText.h"
#include "celloria/geostat/PropertyData.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/Interpolate3Styles.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/Property.h"
#include "host/geostat/GeostatEngine.h"
#include "host/util/Messages.h"

CELLORIA_IDENTITY_ID(Ik3DAlg, "Ik3DAlg")

namespace {

// The answers "ignore all" of the debug-file dialog, shared by every indicator kriging run of the process.
bool ik3dIgnoreDbgWarnings = false;
bool ik3dIgnoreDbgErrors = false;

shared::Ptr<BasePropModAlg> createIk3DAlg() { return Ik3DAlg::create(); }
// A static registrar that files createIk3DAlg under the indicator kriging method when the program
// starts.
const PropModAlgRegistry::Registrar registerIk3d(geoEnums::INTERP_INDICATOR_KRIGING, &createIk3DAlg);

}  // namespace

shared::Ptr<Ik3DAlg> Ik3DAlg::create() { return shared::Ptr<Ik3DAlg>(new Ik3DAlg()); }

// The copy is new and belongs to the caller.
Shared* Ik3DAlg::duplicate() const { return new Ik3DAlg(*this); }

bool Ik3DAlg::execute(const Interpolate3Style& settings) {
    if (!getPillarGrid() || !getOutput())
        return ms::error("The indicator kriging of zone " + getExtZoneName() + " has no grid or no output property.");
    const PropertyFilter& filter = getFilter();
    GeoEASKit kit(*this);
    // The folder must be current before the run object exists, so that its relative file names
    // land there.
    if (!kit.setTmpDirectory()) return false;
    // Declared after the kit: its end removes the run files while the kit's folder is still current.
    GsLibStrings run;
    run.setAutoRemoveTempFiles(settings.removeEngineFiles());
    // Fails for no method other than an engine method; grid and categories come only after the
    // names.
    if (!run.makeFileNames(settings, getZoneName(), getExtZoneName())) return false;
    if (!run.initialize(settings, *getPillarGrid(), filter.getMinK(), filter.getMaxK())) return false;
    IntVector codes;
    FloatVector proportions;
    // Fills the category codes and their proportions, which are used again when the result is
    // loaded.
    if (!initGlobalPdf(settings, codes, proportions)) return false;
    // The block gets equal proportions for the engine; the codes and proportions found weight the result.
    if (!run.initializeGlobalPdf(settings, codes, proportions, true)) return false;
    run.initializeKriging(settings);
    if (!run.initializeExpert(settings)) return false;

    Qmk::Geostat::GsLibParams& p = run.params;
    // Files are written for the external program, and also for the engine when they are to be
    // kept.
    const bool inProcess = canUseGeostatDll();
    if (!inProcess || !settings.removeEngineFiles()) {
        // Clears same-named files from the folder before new ones are written.
        run.removeTempFiles();
        if (getUpscaled().empty())
            p.datafl = "NOT_EXISTING";
        else if (!kit.saveWells(CString(p.datafl.c_str()), &getUpscaled(), Vertex3(p.xinc, p.yinc, p.zinc),
                                getOutput()->isDiscrete(), true, nullptr, nullptr))
            return false;
        if (!saveParameters(run.parFile, run, settings)) return false;
    }
    // The in-process route returns here and never runs the program.
    if (inProcess) return executeGeostat(settings, p, codes, proportions);

    if (!kit.runGsLib(run.program, run.parFile, !settings.hideExternalRun())) return false;
    const CString title =
        "The debug file produced by the '" + run.program + "' program for zone '" + getExtZoneName() + "' reported";
    // The flags persist across runs, so "ignore all" answers silence later zones too.
    if (!kit.checkDbgFile(CString(p.dbgfl.c_str()), title, run.remarks, &ik3dIgnoreDbgWarnings, &ik3dIgnoreDbgErrors))
        return false;
    // Indicators are weighted by the codes and proportions found earlier.
    if (kit.loadIndicators(CString(p.outfl.c_str()), getOutput(), codes, proportions, false)) return true;
    return ms::error("Error in running the " + run.program + " program for zone " + getExtZoneName());
}

bool Ik3DAlg::executeGeostat(const Interpolate3Style&, Qmk::Geostat::GsLibParams& params, const IntVector& codes,
                             const FloatVector& proportions) {
    params.setPointers();
    // No debug output from the in-process engine.
    params.idbg = 0;
    const PropertyFilter& filter = getFilter();
    // Wells are read down to the filter's last layer.
    WellData wells(&getUpscaled(), Vertex3(params.xinc, params.yinc, params.zinc), filter.getMaxK());
    IndicatorPropertyData indicators(getPillarGrid(), &filter, getOutput());
    indicators.setCategories(codes, proportions);
    KeyoutData keyout(getPillarGrid(), &filter);
    if (ik3d(params, &wells, &keyout, &indicators)) return true;
    return engineFailed("Error in running the ik3d program for zone " + getExtZoneName());
}

bool Ik3DAlg::saveParameters(const CString& fileName, const GsLibStrings& run, const Interpolate3Style& settings) {
    const Qmk::Geostat::GsLibParams& p = run.params;
    geostat::ParameterFileText f;
    f.value(p.title).end("\n");
    f.value(p.ivtype).end("  -1=continuous(cdf), 0=categorical(pdf)\n");
    // These lines are fixed text, not taken from the block.
    f.raw("0  -option: 0=grid, 1=cross, 2=jackknife\n");
    f.raw("jack.dat -file with jackknife data\n");
    f.raw("1 2 0 3  -columns for X,Y,Z,vr\n");
    f.value(p.ncat).end("  -number thresholds/categories\n");
    geostat::writeCategoryLines(f, p);
    f.value(p.datafl).end("  -file with data\n");
    f.raw("0 1 2 3 4  .columns for DH,X,Y,Z and variable\n");
    f.raw("direct.ik  -file with soft indicator input\n");
    f.raw("1 2 0 3 4 5 6  -columns for X,Y,Z and indicators\n");
    f.value(p.tmin).value(p.tmax).end("  -trimming limits\n");
    f.value(p.idbg).end("  -debugging level: 0,1,2,3\n");
    f.value(p.dbgfl).end("  -file for debugging output\n");
    f.value(p.outfl).end("  -file for simulation output\n");
    f.value(p.nx).value(p.xmin).value(p.xinc).end(
        "  -nx,xmin,xinc (Center of first cell, number of cells, inc between two blockes\n");
    f.value(p.ny).value(p.ymin).value(p.yinc).end("  -ny,ymin,yinc (Use a unit grid wid xinc = yinc = zmin = 1\n");
    f.value(p.nz).value(p.zmin).value(p.zinc).end("  -nz,zmin,zinc\n");
    f.value(p.ndmin).value(p.ndmax).end("  -min, max data for kriging\n");
    f.value(p.radius).value(p.radius1).value(p.radius2).end(" -maximum search radii (hmax,hmin,vert)\n");
    f.value(p.sang1).value(p.sang2).value(p.sang3).end(" -angles for search ellipsoid\n");
    f.value(p.noct).end("  -maximum per octant (0=not used)\n");
    // The median cutoff written is catMin, the smallest category code.
    f.value(p.mik).value(p.catMin).end("  -0=full IK, 1=median approx. (cutoff)\n");
    f.value(p.ktype).end("  -ktype 0=SK, 1=OK\n");
    // One variogram block per group found from the parameters and settings.
    for (const geostat::VariogramGroup& group : geostat::findVariogramGroups(p, settings))
        f.variogram(*group.variogram, "  -nst, nugget effect\n", "  -it,cc,ang1,ang2,ang3\n",
                    "  -a_hmax, a_hmin, a_vert\n");
    return geostat::saveParameterFile(fileName, run.zoneText, f.text());
}
