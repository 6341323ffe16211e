#include "celloria/geostat/SiSimAlg.h"

#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/ParameterFileText.h"
#include "celloria/geostat/PropertyData.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsStatistics.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/Interpolate3Styles.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/base/PtrVector.h"
#include "host/geostat/GeostatEngine.h"
#include "host/shapes/Function2.h"
#include "host/util/Messages.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

CELLORIA_IDENTITY_ID(SiSimAlg, "SiSimAlg")

namespace {

// The answers "ignore all" of the debug-file dialog, shared by every indicator simulation run of the process.
bool sisimIgnoreDbgWarnings = false;
bool sisimIgnoreDbgErrors = false;

shared::Ptr<BasePropModAlg> createSiSimAlg() { return SiSimAlg::create(); }
const PropModAlgRegistry::Registrar registerSisim(geoEnums::INTERP_SISIM, &createSiSimAlg);

const VirtualProperty* sisimLvaProperty(const Interpolate3Style* style) {
    return style ? VirtualProperty::narrow(style->getVariogram().getLVAComposedProperty()) : nullptr;
}

// The facies style at position i when its code is in use; null otherwise.
const Interpolate3Style* sisimFaciesInUse(const Interpolate3Style& settings, int i) {
    return settings.isFaciesCodeInUseAt(i) ? settings.getFaciesStyles().getAt(i) : nullptr;
}

// The proportions as a distribution: the programs refuse a global pdf that does not sum to 1. False when they
// hold nothing to scale.
bool normalizeSisimProportions(FloatVector& proportions) {
    double sum = 0.0;
    for (float p : proportions) sum += p;
    if (!(sum > 0.0) || !std::isfinite(sum)) return false;
    for (float& p : proportions) p = static_cast<float>(p / sum);
    return true;
}

}  // namespace

shared::Ptr<SiSimAlg> SiSimAlg::create() { return shared::Ptr<SiSimAlg>(new SiSimAlg()); }

Shared* SiSimAlg::duplicate() const { return new SiSimAlg(*this); }

const Interpolate3Style* SiSimAlg::azimuthStyleAt(const Interpolate3Style& settings, int i) {
    return settings.useMedianIK() ? &settings : settings.getFaciesStyles().getAt(i);
}

bool SiSimAlg::execute(const Interpolate3Style& settings) {
    if (!getPillarGrid() || !getOutput())
        return ms::error("The indicator simulation of zone " + getExtZoneName() +
                         " has no grid or no output property.");
    GeoEASKit kit(*this);
    GsLibStrings run;
    const bool ok =
        run.runInTmpDirectory(kit, settings.removeEngineFiles(), [&] { return executeFiles(settings, kit, run); });
    if (ok) smoothResult(settings);
    return ok;
}

bool SiSimAlg::executeFiles(const Interpolate3Style& settings, GeoEASKit& files, GsLibStrings& run) {
    const PropertyFilter& filter = getFilter();
    if (!run.makeFileNames(settings, getZoneName(), getExtZoneName())) return false;
    if (!run.initialize(settings, *getPillarGrid(), filter.getMinK(), filter.getMaxK())) return false;
    IntVector codes;
    FloatVector proportions;
    if (!initGlobalPdf(settings, codes, proportions)) return false;
    if (!normalizeSisimProportions(proportions)) return ms::error("All fractions are 0 in " + getExtZoneName());
    if (!run.initializeGlobalPdf(settings, codes, proportions, false)) return false;
    run.initializeSisim(settings);
    if (!run.initializeExpert(settings)) return false;

    Qmk::Geostat::GsLibParams& p = run.params;
    const bool inProcess = canUseGeostatDll();
    if (inProcess && settings.removeEngineFiles()) return executeGeostat(settings, p);

    run.removeTempFiles();
    if (settings.usingCokriging()) {
        PtrVector<Function2> curves;
        const FloatProperty* fraction = nullptr;
        PtrVector<ProbabilityTrend> trends;
        BoolVector use;
        if (!makePdf(settings, curves, fraction, trends, use)) return false;
        std::vector<const Function2*> functions;
        for (int i = 0; i < curves.size(); ++i) functions.push_back(curves[i]);
        std::vector<const ProbabilityTrend*> trendList;
        for (int i = 0; i < trends.size(); ++i) trendList.push_back(trends[i]);
        std::vector<char> flags(use.begin(), use.end());
        std::unique_ptr<bool[]> useFlags(new bool[flags.size() + 1]);
        for (size_t i = 0; i < flags.size(); ++i) useFlags[i] = flags[i] != 0;
        const Property* output = getOutput();
        const Index3 size(output->getNoCellsI(), output->getNoCellsJ(), output->getNoCellsK());
        if (!files.savePdf(p.secfl, functions, fraction, trendList, useFlags.get(), static_cast<int>(flags.size()),
                           size))
            return false;
    }
    if (getUpscaled().empty())
        p.datafl = "NOT_EXISTING";
    else if (!files.saveWells(p.datafl, &getUpscaled(), Vertex3(p.xinc, p.yinc, p.zinc), getOutput()->isDiscrete(),
                              true, nullptr, nullptr))
        return false;
    bool any = false;
    if (!files.saveKeyout(p.keyoutfl, &any) || !any) return false;
    if (!saveParameters(run.parFile, run, settings, settings.usingBrenmorSISim())) return false;
    if (settings.usingBCV() && !files.saveProperty(p.bcvfl, settings.getKriging().getBCVProperty(), false))
        return false;
    const Interpolate3Styles& facies = settings.getFaciesStyles();
    for (int i = 0; i < facies.size(); ++i) {
        const Interpolate3Style* faciesStyle = sisimFaciesInUse(settings, i);
        if (!faciesStyle) continue;
        const size_t at = static_cast<size_t>(i);
        const Interpolate3Style* azimuthStyle = azimuthStyleAt(settings, i);
        if (azimuthStyle && azimuthStyle->usingLVA() && at < p.lvaWrite.size() && p.lvaWrite[at] &&
            !files.saveProperty(p.lvaFiles[at], sisimLvaProperty(azimuthStyle), true))
            return false;
        if (faciesStyle->usingLVCC() && at < p.lvccWrite.size() && p.lvccWrite[at] &&
            !files.saveProperty(p.lvccFiles[at], faciesStyle->getKriging().getLVCCVirtualProperty().get(), false))
            return false;
    }
    if (inProcess) return executeGeostat(settings, p);

    if (!files.runGsLib(run.program, run.parFile, !settings.hideExternalRun())) return false;
    const CString title =
        "The debug file produced by the '" + run.program + "' program for zone '" + getExtZoneName() + "' reported";
    if (!files.checkDbgFile(p.dbgfl, title, run.remarks, &sisimIgnoreDbgWarnings, &sisimIgnoreDbgErrors)) return false;
    if (files.loadProperty(p.outfl, getOutput(), false)) return true;
    CString message = "Error in running the " + run.program + " program for zone " + getExtZoneName();
    if (!run.remarks.IsEmpty()) message += "\nThis may be caused by: \n" + run.remarks;
    return ms::error(message);
}

bool SiSimAlg::executeGeostat(const Interpolate3Style& settings, Qmk::Geostat::GsLibParams& params) {
    params.setPointers();
    params.idbg = 0;
    const PillarGrid2* grid = getPillarGrid();
    const PropertyFilter& filter = getFilter();
    const Interpolate3Styles& facies = settings.getFaciesStyles();
    const int n = facies.size();

    // An option whose input is missing ends the run before the engine, as its file writer does on the
    // external route.
    if (settings.usingBCV() && !settings.getKriging().getBCVProperty()) return false;
    for (int i = 0; i < n; ++i) {
        const Interpolate3Style* faciesStyle = sisimFaciesInUse(settings, i);
        if (!faciesStyle) continue;
        const Interpolate3Style* azimuthStyle = azimuthStyleAt(settings, i);
        if (azimuthStyle && azimuthStyle->usingLVA() && !sisimLvaProperty(azimuthStyle)) return false;
        if (faciesStyle->usingLVCC() && !faciesStyle->getKriging().getLVCCVirtualProperty()) return false;
    }

    OutputPropertyData out(grid, &filter, getOutput(), nullptr);
    WellData wells(&getUpscaled(), Vertex3(params.xinc, params.yinc, params.zinc), filter.getMaxK());
    KeyoutData keyout(grid, &filter);
    std::vector<Qmk::Geostat::IGridData*> secondaries(static_cast<size_t>(5 * n), nullptr);
    PdfPropertyData pdf(grid, &filter);

    PtrVector<Function2> curves;
    PtrVector<ProbabilityTrend> trends;
    if (settings.usingCokriging()) {
        const FloatProperty* fraction = nullptr;
        DsStatistics statistics;
        if (!makePdf(settings, curves, fraction, trends, statistics.getUseCodes())) return false;
        const int flags = static_cast<int>(statistics.getUseCodes().size());
        if (curves.size() == flags) {
            std::vector<shared::Ptr<const Function2>> functions;
            for (int i = 0; i < curves.size(); ++i) functions.emplace_back(curves[i]);
            pdf.setFunctions(functions, fraction, statistics);
        } else {
            std::vector<shared::Ptr<const VirtualProperty>> trendList;
            for (int i = 0; i < trends.size(); ++i) trendList.emplace_back(trends[i]);
            pdf.setTrends(trendList, statistics);
        }
        if (!secondaries.empty()) secondaries[1] = &pdf;
    }
    std::vector<InputLVAPropertyData> lva(static_cast<size_t>(n));
    std::vector<InputPropertyData> lvcc(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Interpolate3Style* faciesStyle = sisimFaciesInUse(settings, i);
        if (!faciesStyle) continue;
        const size_t at = static_cast<size_t>(i);
        const Interpolate3Style* azimuthStyle = azimuthStyleAt(settings, i);
        if (azimuthStyle && azimuthStyle->usingLVA()) {
            lva[at].set(grid, &filter, sisimLvaProperty(azimuthStyle));
            secondaries[5 * at + 2] = &lva[at];
        }
        if (faciesStyle->usingLVCC()) {
            lvcc[at].set(grid, &filter, faciesStyle->getKriging().getLVCCVirtualProperty().get());
            secondaries[5 * at + 3] = &lvcc[at];
        }
    }
    InputPropertyData bcv(grid, &filter, settings.getKriging().getBCVProperty());
    if (settings.usingBCV() && secondaries.size() > 4) secondaries[4] = &bcv;

    if (sisim(params, &wells, nullptr, &keyout, secondaries.data(), &out)) return true;
    return engineFailed("Error in running the sisim program for zone " + getExtZoneName());
}

void SiSimAlg::smoothResult(const Interpolate3Style& settings) {
    IntProperty* output = IntProperty::narrow(getOutput());
    if (!settings.doSmooth() || !output) return;
    Index3Vector cells;
    findUpscaledCells(cells);
    output->smooth(getFilter(), settings.getSmoothIJDistance().get(), settings.getSmoothKDistance().get(),
                   settings.getSmoothUpscaledImportance().get(), &cells);
}

namespace {

template <class T>
T entryAt(const std::vector<T>& list, int position, T missing) {
    return static_cast<size_t>(position) < list.size() ? list[static_cast<size_t>(position)] : missing;
}

}  // namespace

bool SiSimAlg::saveParameters(const CString& fileName, const GsLibStrings& run, const Interpolate3Style& settings,
                              bool partner) {
    const Qmk::Geostat::GsLibParams& p = run.params;
    geostat::ParameterFileText f;
    f.value(p.title).end("\n");
    f.value(p.ivtype).end("  -1=continuous(cdf), 0=categorical(pdf)\n");
    f.value(p.ncat).end("  -number thresholds/categories\n");
    geostat::writeCategoryLines(f, p);
    f.value(p.datafl).end("  -file with data\n");
    f.raw("1 2 3 4  -columns for X,Y,Z, and variable\n");
    if (partner) {
        f.value(p.secfl).end("  -file with gridded indicator prior mean\n");
    } else {
        f.raw("direct.ik  -file with soft indicator input\n");
        f.raw("1 2 0 3 4 5 6 7 -columns for X,Y,Z, and indicators\n");
        f.raw("0  -Markov-Bayes simulation (0=no,1=yes)\n");
        f.raw("0.61  0.54  0.56  0.53  0.29  -calibration B(z) values\n");
    }
    f.value(p.tmin).value(p.tmax).end("  -trimming limits\n");
    f.value(p.catMin).value(p.catMax).end("  -zmin,zmax(tail extrapolation)\n");
    f.raw("1 ").value(p.catMin).end("  -lower tail option, parameter\n");
    f.raw("1  1.0  -middle     option and parameter\n");
    f.raw("1 ").value(p.catMax).end("  -upper tail option, parameter\n");
    f.raw("../data/cluster.dat  -file with tabulated values\n");
    f.raw("3   0  -columns for variable, weight\n");
    f.value(p.keyoutfl).end("  -file with gridded keyout information\n");
    f.value(p.idbg).end("  -debugging level: 0,1,2,3\n");
    f.value(p.dbgfl).end("  -file for debugging output\n");
    f.value(p.outfl).end("  -file for simulation output\n");
    f.raw("1 -number of realizations\n");
    f.value(p.nx).value(p.xmin).value(p.xinc).end(
        "  -nx,xmin,xinc (Center of first cell, number of cells, inc between two blockes\n");
    f.value(p.ny).value(p.ymin).value(p.yinc).end("  -ny,ymin,yinc (Use a unit grid wid xinc = yinc = zmin = 1\n");
    f.value(p.nz).value(p.zmin).value(p.zinc).end("  -nz,zmin,zinc\n");
    f.value(p.seed).end("   -random number seed\n");
    if (partner) f.value(p.bcvfl).end("  -file for biased cell visitation order (activated if file exists)\n");
    f.value(p.ndmax).end("  -maximum original data for each kriging\n");
    f.value(p.ncnode).end("  -maximum previous nodes for each kriging\n");
    if (!partner) f.raw("1   -maximum soft indicator nodes for kriging\n");
    f.value(p.sstrat).end("  -assign data to nodes? (0=no,1=yes)\n");
    f.value(p.mults).value(p.nmult).end("  -multiple grid search (0=no, 1=yes),num\n");
    f.value(p.noct).end("  -maximum per octant    (0=not used)\n");
    f.value(p.radius).value(p.radius1).value(p.radius2).end(" -maximum search radii (hmax,hmin,vert)\n");
    f.value(p.sang1).value(p.sang2).value(p.sang3).end(" -angles for search ellipsoid\n");
    f.value(p.nxctx).value(p.nyctx).value(p.nzctx).end(" -size of covariance lookup table\n");
    f.value(p.mik).value(p.catMin).end("  -0=full IK, 1=median approx. (cutoff)\n");
    if (!partner) f.value(p.ktype).end("  -ktype 0=SK, 1=OK\n");
    for (const geostat::VariogramGroup& group : geostat::findVariogramGroups(p, settings)) {
        f.variogram(*group.variogram, "  -nst, nugget effect\n", "  -it,cc,ang1,ang2,ang3\n",
                    "  -a_hmax, a_hmin, a_vert\n");
        if (!partner) continue;
        // A position beyond the per-facies lists (a set-up not made for the partner layout) names no file.
        f.value(entryAt<std::string>(p.lvaFiles, group.position, "nofile")).end("  -file with local azimuth\n");
        f.value(entryAt<double>(p.rhos, group.position, -9999.0))
            .end("  -correlation coefficient for collocated cosim (use LVM if <0)\n");
        f.value(entryAt<std::string>(p.lvccFiles, group.position, "nofile"))
            .end("  -file with local varying correlation coefficient\n");
    }
    return geostat::saveParameterFile(fileName, run.zoneText, f.text());
}
