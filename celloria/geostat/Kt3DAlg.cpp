/*
 * Runs one kriging of a continuous property for a zone. A cokriging-only re-run reuses the set-up
 * kept in run_. Every other run goes through the kit's runInTmpDirectory: run_ is built from the
 * settings, then a route is chosen. The in-process route hands grid adapters (wells, keyout,
 * secondary, output) to the engine functions. The file route writes the well, keyout, parameter
 * and secondary files, runs the external program, checks its debug file and reads the result
 * columns back. executeGeostat reads run_.params, so one of the initialisations must have filled
 * them first.
 */
#include "celloria/geostat/Kt3DAlg.h"

#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/ParameterFileText.h"
#include "celloria/geostat/PropertyData.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/geostat/GeostatEngine.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/StatDesc.h"
#include "host/util/Messages.h"

#include <string>

CELLORIA_IDENTITY_ID(Kt3DAlg, "Kt3DAlg")

namespace {

// The answers "ignore all" of the debug-file dialog, shared by every kriging run of the process.
bool kt3dIgnoreDbgWarnings = false;
bool kt3dIgnoreDbgErrors = false;

// The one factory behind both registrars; the method is read from the settings only when the
// object runs.
shared::Ptr<BasePropModAlg> createKt3DAlg() { return Kt3DAlg::create(); }

// Method 6 reaches 16's entry when the in-process engines are there.
const PropModAlgRegistry::Registrar registerKt3d(geoEnums::INTERP_KRIGING, &createKt3DAlg);
const PropModAlgRegistry::Registrar registerFastKriging(geoEnums::INTERP_FAST_KRIGING, &createKt3DAlg);

// A re-run of fast collocated cokriging with a new correlation: the kept set-up and working data serve.
bool isCokrigingOnlyRun(const Interpolate3Style& settings) {
    // All three conditions must hold; a plain fast kriging, or the first run of a fast cokriging,
    // takes the full set-up.
    return settings.getMethod() == geoEnums::INTERP_FAST_KRIGING && settings.usingCOLC() &&
           settings.getKriging().doCokrigingOnly();
}

// The variance output: only with the switch on and a float property given.
FloatProperty* varianceOutputOf(const Interpolate3Style& settings) {
    if (!settings.useKrigingVarianceOutput()) return nullptr;
    // A variance property that narrow cannot turn into a FloatProperty gives null, so no variance
    // is written.
    return FloatProperty::narrow(settings.getVarianceProperty());
}

}  // namespace

shared::Ptr<Kt3DAlg> Kt3DAlg::create() { return shared::Ptr<Kt3DAlg>(new Kt3DAlg()); }

Shared* Kt3DAlg::duplicate() const { return new Kt3DAlg(*this); }

bool Kt3DAlg::execute(const Interpolate3Style& settings) {
    // Checked first because both routes dereference the grid and the output.
    if (!getPillarGrid() || !getOutput())
        return ms::error("The kriging of zone " + getExtZoneName() + " has no grid or no output property.");
    // Only the kriging part of run_ is refreshed; the params, variogram and working data of the
    // earlier run stay, and no folder or file is made.
    if (isCokrigingOnlyRun(settings)) {
        run_.initializeKriging(settings);
        return executeGeostat(settings);
    }
    GeoEASKit kit(*this);
    // The lambda runs inside the kit's folder; removeEngineFiles tells the kit whether the engine
    // files go at the end.
    return run_.runInTmpDirectory(kit, settings.removeEngineFiles(), [&] { return executeFiles(settings, kit); });
}

bool Kt3DAlg::executeFiles(const Interpolate3Style& settings, GeoEASKit& files) {
    const PropertyFilter& filter = getFilter();
    const PillarGrid2& grid = *getPillarGrid();
    // Each failing step stops the run before any engine file is written.
    if (!run_.makeFileNames(settings, getZoneName(), getExtZoneName())) return false;
    if (!run_.initialize(settings, grid, filter.getMinK(), filter.getMaxK())) return false;
    run_.initializeVariogram(settings);
    run_.initializeSearchRadius(settings);
    run_.initializeKriging(settings);
    if (!run_.initializeExpert(settings)) return false;

    Qmk::Geostat::GsLibParams& p = run_.params;
    // Simple-kriging mean: the mean of the upscaled well cells.
    p.skmean = getUpscaled().findMean();
    // Without cokriging these defaults still reach the parameter file's ktype line.
    double secMean = 0.0;
    double secVariance = 1.0;
    // With collocated cokriging, a missing secondary or one whose variance is not above 0 stops
    // the run.
    if (settings.usingCOLC() && !getSecStatistics(settings, secMean, secVariance))
        return ms::error("Invalid secondary data");
    p.secMean = secMean;
    p.secVariance = secVariance;

    // Fast kriging always runs in process; method 16 does so only with the engine marker.
    const bool inProcess = canUseGeostatDll() || settings.getMethod() == geoEnums::INTERP_FAST_KRIGING;
    // In process, with the files to be removed, nothing is written to disk at all.
    if (inProcess && settings.removeEngineFiles()) return executeGeostat(settings);

    // Leftover files of an earlier run are cleared, so a stale result or debug file cannot be
    // read.
    run_.removeTempFiles();
    const Vertex3 cellSize(p.xinc, p.yinc, p.zinc);
    // Without upscaled wells no data file is written and its name is cleared.
    if (getUpscaled().empty())
        run_.clearWellFileName();
    else if (!files.saveWells(CString(p.datafl.c_str()), &getUpscaled(), cellSize, getOutput()->isDiscrete(), true,
                              nullptr, nullptr))
        return false;
    bool any = false;
    // `any` tells whether the keyout file flagged a cell; with none the run stops with false.
    if (!files.saveKeyout(CString(p.keyoutfl.c_str()), &any) || !any) return false;
    // False: the secondary goes in its own gridded file, not as a column of the well data.
    if (!saveParameters(run_.parFile, run_, false)) return false;
    if (settings.usingCOLC() &&
        !files.saveSecondaryCOLC(CString(p.secfl.c_str()), settings.getKriging().getSecVirtualProperty().get(), false,
                                 false))
        return false;
    // In process with files kept: the files stay for inspection, but the engine computes the
    // result.
    if (inProcess) return executeGeostat(settings);

    if (!files.runGsLib(run_.program, run_.parFile, !settings.hideExternalRun())) return false;
    const CString title =
        "The debug file produced by the '" + run_.program + "' program for zone '" + getExtZoneName() + "' reported";
    // The flags go in by pointer, so an "ignore all" answer holds for every later run of the
    // process.
    if (!files.checkDbgFile(CString(p.dbgfl.c_str()), title, run_.remarks, &kt3dIgnoreDbgWarnings,
                            &kt3dIgnoreDbgErrors))
        return false;
    // The output takes index 0 of the result file; the variance, when asked for, takes index 1.
    std::vector<GeoEASKit::PropertyToRead> columns{{getOutput(), 0, 0}};
    if (FloatProperty* variance = varianceOutputOf(settings)) columns.push_back({variance, 1, 1});
    if (files.loadProperties(CString(p.outfl.c_str()), columns, false)) return true;
    return ms::error("Error in running the " + run_.program + " program for zone " + getExtZoneName());
}

bool Kt3DAlg::executeGeostat(const Interpolate3Style& settings) {
    Property* output = getOutput();
    // The engines write float values only.
    if (!FloatProperty::narrow(output))
        return ms::error("Error in running the new kriging program: the property is not a float property");
    FloatProperty* variance = varianceOutputOf(settings);
    Qmk::Geostat::GsLibParams& p = run_.params;
    p.setPointers();
    // No debug output from the in-process engines.
    p.idbg = 0;
    const PillarGrid2* grid = getPillarGrid();
    const PropertyFilter& filter = getFilter();
    const DsKriging& kriging = settings.getKriging();
    // Unit coordinates are measured from the filter's largest layer, as WellData::getUnitZ
    // computes them.
    WellData wells(&getUpscaled(), Vertex3(p.xinc, p.yinc, p.zinc), filter.getMaxK());
    OutputPropertyData out(grid, &filter, output, variance);
    std::string error;
    bool ok = false;
    const int method = settings.getMethod();
    // Layer-by-layer kriging uses neither the keyout nor a secondary.
    if (method == geoEnums::INTERP_LAYER_KRIGING) {
        ok = Qmk::Geostat::krigingByLayer(p, &wells, &out, error);
    } else {
        KeyoutData keyout(grid, &filter);
        const shared::Ptr<const VirtualProperty> secondaryProperty = kriging.getSecVirtualProperty();
        InputPropertyData secondaryData(grid, &filter, secondaryProperty.get());
        // The secondary reaches the engine only under collocated cokriging; otherwise it gets
        // null.
        Qmk::Geostat::IGridData* secondary = settings.usingCOLC() ? &secondaryData : nullptr;
        if (method == geoEnums::INTERP_FAST_KRIGING) {
            shared::Ptr<WorkingPropertyData> once;  // working data of this run only
            WorkingPropertyData* working = nullptr;
            // Fast cokriging keeps its two-attribute working data in working_ for later re-runs.
            // Without the fast route, one-attribute data for this run only are made when there is
            // no variance output.
            if (!prepareCokrigingWorkingData(settings, !variance, 2, this, grid, filter, working_, once, working))
                return false;
            ok = Qmk::Geostat::fastKriging(p, &wells, &keyout, secondary, working, &out, error);
        } else if (method == geoEnums::INTERP_KRIGING) {
            ok = kt3d(p, &wells, &keyout, secondary, &out);
        }
    }
    // Any other method leaves ok false and ends here as well.
    if (!ok)
        return engineFailed("Error in running the " + run_.program + " for zone " + getExtZoneName() + "\n" +
                            CString(error.c_str()));
    // A cokriging-only re-run has no run folder of its own: it saves nothing.
    if (!settings.removeEngineFiles() && !isCokrigingOnlyRun(settings)) {
        // The attribute names must be set before the save writes them.
        out.setAttrName(0, "Estimate");
        if (variance) out.setAttrName(1, "EstimationVariance");
        out.save(p.outfl.c_str());
    }
    return true;
}

bool Kt3DAlg::getSecStatistics(const Interpolate3Style& settings, double& mean, double& variance) {
    const shared::Ptr<const VirtualProperty> secondary = settings.getKriging().getSecVirtualProperty();
    if (!secondary) {
        mean = 0.0;
        variance = 1.0;
        return false;
    }
    StatDesc stats;
    // On failure the caller's values stay, which executeFiles preset to 0 and 1.
    if (!secondary->findStatDescForFilter(stats, getFilter(), getPillarGrid(), 1.0)) return false;
    mean = stats.getMean();
    variance = stats.getVariance(true);
    // A zero variance still leaves the mean and variance written, but the result is false.
    return variance > 0.0;
}

// Writes 27 lines: title through the secondary's column number (24 lines), then nugget, first
// structure and ranges. Only index 0 of the structure arrays is written, whatever nst holds.
bool Kt3DAlg::saveParameters(const CString& fileName, const GsLibStrings& run, bool secondaryInData) {
    const Qmk::Geostat::GsLibParams& p = run.params;
    const Qmk::Geostat::GsLibVariogram& v = p.variogram;
    geostat::ParameterFileText f;
    f.value(p.title).end("\n");
    f.value(p.datafl).end("   -file with data\n");
    // The sixth column number is 5 when the data file carries the secondary, else 0.
    f.raw(secondaryInData ? "0 1 2 3 4 0 5 -columns for DH,X,Y,Z,var,sec var.\n"
                          : "0 1 2 3 4 0 0 -columns for DH,X,Y,Z,var,sec var.\n");
    f.value(p.tmin).value(p.tmax).end("  -trimming limits\n");
    f.raw("0  -option: 0=grid, 1=cross, 2=jackknife\n");
    f.raw("jack.dat  -file with jackknife data\n");
    f.raw("1 2 0 3 0 -columns for X,Y,Z,vr and sec var\n");
    f.value(p.keyoutfl).end("  -file with gridded keyout information\n");
    f.value(p.idbg).end("   -debugging level: 0,1,2,3\n");
    f.value(p.dbgfl).end("   -file for debugging output\n");
    f.value(p.outfl).end("   -file for simulation output\n");
    f.value(p.nx).value(p.xmin).value(p.xinc).end(
        "   -nx,xmin,xinc (Center of first cell, number of cells, inc between two blockes\n");
    f.value(p.ny).value(p.ymin).value(p.yinc).end("   -ny,ymin,yinc (Use a unit grid wid xinc = yinc = zmin = 1\n");
    f.value(p.nz).value(p.zmin).value(p.zinc).end("   -nz,zmin,zinc\n");
    f.raw("1 1 1  -x,y and z block discretization\n");
    f.value(p.ndmin).value(p.ndmax).end("  -min, max data for kriging\n");
    f.value(p.noct).end("  -maximum data per octant (0=not used)\n");
    f.value(p.radius).value(p.radius1).value(p.radius2).end("   -maximum search radii (hmax,hmin,vert)\n");
    f.value(p.sang1).value(p.sang2).value(p.sang3).end("    -angles for search ellipsoid\n");
    // raw("  ") clears the separator flag, so skmean follows the ktype after exactly those two
    // blanks.
    f.value(p.ktype)
        .raw("  ")
        .value(p.skmean)
        .value(p.secMean)
        .value(p.secVariance)
        .value(p.rho)
        .end("  -ktype: 0=SK,1=OK,2=SK-LVM,3=exdrift,4=COLC\n");
    f.raw("0 0 0 0 0 0 0 0 0 -drift: x,y,z,xx,yy,zz,xy,xz,zy\n");
    f.raw("0  -0, variable; 1, estimate trend\n");
    f.value(p.secfl).end("   -gridded file with drift/mean\n");
    f.raw("1   -column number in gridded file\n");
    // The raw blanks give "nst  c0 " before the comment, in place of the single blank value()
    // would put in.
    f.value(v.nst).raw("  ").value(v.c0).raw(" ").end("   -nst, nugget effect\n");
    f.value(v.it[0]).value(v.cc[0]).value(v.ang1[0]).value(v.ang2[0]).value(v.ang3[0]).end(
        "    -it,cc,ang1,ang2,ang3\n");
    f.value(v.a_hmax[0]).value(v.a_hmin[0]).value(v.a_vert[0]).end("   -a_hmax, a_hmin, a_vert\n");
    // zoneText is added to the error message when the file cannot be opened.
    return geostat::saveParameterFile(fileName, run.zoneText, f.text());
}
