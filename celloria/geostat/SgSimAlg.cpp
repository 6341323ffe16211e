/*
 * Runs a Gaussian sequential simulation (SGSIM) or a GRF simulation of a zone into the output
 * property. execute either re-runs the in-process engine at once for a cokriging-only run, or
 * averages the LVA azimuth, seeds the random generator and calls executeFiles inside a temporary
 * directory. executeFiles fills run_ through its initialize steps in a fixed order, writes the
 * GeoEAS inputs and the parameter file, and then runs the engine either in-process
 * (executeGeostat) or as an external program whose output it loads. executeGeostat wraps grid,
 * wells and secondaries in the PropertyData adapters and calls GRFSim or sgsim. Process-wide
 * question and debug answers, and the members secondary_ and working_, carry state from one run to
 * the next.
 */
#include "celloria/geostat/SgSimAlg.h"

#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/ParameterFileText.h"
#include "celloria/geostat/PropertyData.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/geometry/AngleAverager.h"
#include "host/geostat/GeostatEngine.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/shapes/CrossPlot.h"
#include "host/shapes/Function2.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <memory>
#include <string>

CELLORIA_IDENTITY_ID(SgSimAlg, "SgSimAlg")

namespace {

// The answers "Yes to All" of the two sparse-data questions: a count at or above a threshold is not asked.
int sgsimSparseDataThreshold = UNDEF_INT;
int sgsimSparseCrossPlotThreshold = UNDEF_INT;
// The answers "ignore all" of the debug-file dialog, shared by every Gaussian simulation run of the process.
bool sgsimIgnoreDbgWarnings = false;
bool sgsimIgnoreDbgErrors = false;

// The most crossplot cut values saveBTdata accepts for the bivariate transform.
constexpr int kSgsimMaxCuts = 100;
// The starting point count handed to the cross-plot writers, which report the count they used
// through the same variable.
constexpr int kSgsimDistributionPoints = 100;

// Both registrations below use this one factory, so the same class serves both methods; execute
// and executeGeostat tell them apart by settings.getMethod().
shared::Ptr<BasePropModAlg> createSgSimAlg() { return SgSimAlg::create(); }
const PropModAlgRegistry::Registrar registerSgsim(geoEnums::INTERP_SGSIM, &createSgSimAlg);
const PropModAlgRegistry::Registrar registerGrfsim(geoEnums::INTERP_GRF_SIM, &createSgSimAlg);

// A re-run of fast collocated cokriging with a new correlation: the kept set-up, secondary and working data serve.
bool isSgsimCokrigingOnlyRun(const Interpolate3Style& settings) {
    // Only the GRF method can take this path; an SGSIM run with the same flags goes through the
    // full set-up.
    return settings.getMethod() == geoEnums::INTERP_GRF_SIM && settings.usingCOLC() &&
           settings.getKriging().doCokrigingOnly();
}

// Can be null; every caller checks the result before use when the LVA option is on.
const VirtualProperty* sgsimLvaProperty(const Interpolate3Style& settings) {
    return VirtualProperty::narrow(settings.getVariogram().getLVAComposedProperty());
}

// Can be null; executeGeostat ends the run when BT is on and this is missing.
const VirtualProperty* sgsimBtProperty(const Interpolate3Style& settings) {
    return VirtualProperty::narrow(settings.getDistribution().getSecProperty());
}

// The cross plot's axis of the secondary variable, whose cut values class the bivariate transform.
int sgsimCrossPlotAxis(const Interpolate3Style& settings) {
    // 0 selects the x axis, 1 the y axis, both for the cut values and for the exchange of the
    // cross-plot points.
    return settings.getDistribution().isSecondaryOnX() ? 0 : 1;
}

// The facies part of the sparse-data questions.
CString sgsimFaciesText(const Interpolate3Style& settings) {
    // Without a facies code the text is empty, so the questions read the same with or without
    // facies; code 3 gives "with facies code 3".
    const int code = settings.getFaciesCode();
    return code == UNDEF_INT ? CString() : "with facies code " + CString(std::to_string(code).c_str());
}

// Each text ends with a space so the caller can append the location: 0 gives "There are no defined
// values ", 5 gives "There are only 5 defined values ".
CString sgsimCountText(int count) {
    if (count <= 0) return "There are no defined values ";
    if (count == 1) return "There is only 1 defined value ";
    return "There are only " + CString(std::to_string(count).c_str()) + " defined values ";
}

// Asks the sparse-data question unless an earlier "Yes to All" covers the count; false for "No".
bool askSgsimSparse(const CString& text, int count, int& threshold) {
    // After "Yes to All" the threshold is min(count, 2): an answer at count 0 sets 0, so no later
    // count is asked; at count 1 it sets 1, so a later 0 is asked again; at count 5 it sets 2.
    if (count >= threshold) return true;
    const int answer = ms::question(text, "&Yes", "Yes to &All", "&No", 0);
    // Answer 2 is the third button, "No"; answer 1, "Yes to All", is remembered in the caller's
    // threshold.
    if (answer == 2) return false;
    if (answer == 1) threshold = std::min(count, 2);
    return true;
}

}  // namespace

shared::Ptr<SgSimAlg> SgSimAlg::create() { return shared::Ptr<SgSimAlg>(new SgSimAlg()); }

Shared* SgSimAlg::duplicate() const { return new SgSimAlg(*this); }

// Only the two sparse-data thresholds return to their start; the debug-file ignore flags keep
// their values.
void SgSimAlg::resetSparseThresholdsForTesting() {
    sgsimSparseDataThreshold = UNDEF_INT;
    sgsimSparseCrossPlotThreshold = UNDEF_INT;
}

bool SgSimAlg::execute(const Interpolate3Style& settings) {
    // Both grid and output are needed by every later step, including the cokriging-only route.
    if (!getPillarGrid() || !getOutput())
        return ms::error("The simulation of zone " + getExtZoneName() + " has no grid or no output property.");
    // The cokriging-only route refreshes only the kriging parameters and skips azimuth averaging,
    // seeding, files and the temporary directory; it depends on secondary_ and working_ left by an
    // earlier full run.
    if (isSgsimCokrigingOnlyRun(settings)) {
        run_.initializeKriging(settings);
        return executeGeostat(settings);
    }
    // Writes the average azimuth into the variogram settings before any set-up step or engine
    // input is made; false ends the run.
    if (!findAverageAzimuthFromLVA(settings)) return false;
    // The seed object lives for the rest of execute, so both the file set-up and the engine run
    // under it.
    const RandomSeedSetter seed(static_cast<unsigned>(settings.getSeed().get()));
    GeoEASKit kit(*this);
    // removeEngineFiles tells the kit whether the temporary directory and its files are removed
    // after executeFiles returns.
    return run_.runInTmpDirectory(kit, settings.removeEngineFiles(), [&] { return executeFiles(settings, kit); });
}

bool SgSimAlg::executeFiles(const Interpolate3Style& settings, GeoEASKit& files) {
    const PropertyFilter& filter = getFilter();
    if (!run_.makeFileNames(settings, getZoneName(), getExtZoneName())) return false;
    // The grid parameters take the filter's layer range; every later set-up step reads run_ as
    // filled here.
    if (!run_.initialize(settings, *getPillarGrid(), filter.getMinK(), filter.getMaxK())) return false;
    Window1 tails;
    if (!findTransfTails(settings, tails)) return false;
    run_.initializeTransfTails(settings, tails.lo, tails.hi);
    if (!run_.initializeVariogram(settings)) return false;
    run_.initializeSearchRadius(settings);
    run_.initializeKriging(settings);
    if (!run_.initializeExpert(settings) || !run_.initializeBT(settings)) return false;

    Qmk::Geostat::GsLibParams& p = run_.params;
    // The engine works in normal-score space: simple-kriging mean 0, secondary mean 0 and variance
    // 1, whatever the set-up steps left.
    p.skmean = 0.0;
    p.secMean = 0.0;
    p.secVariance = 1.0;

    const int method = settings.getMethod();
    // GRF always runs in-process, so only SGSIM without the engine library ever reaches the
    // external program.
    const bool inProcess = canUseGeostatDll() || method == geoEnums::INTERP_GRF_SIM;
    // In-process with engine files removed: no input file is written at all.
    if (inProcess && settings.removeEngineFiles()) return executeGeostat(settings);

    run_.removeTempFiles();
    const DsKriging& kriging = settings.getKriging();
    // The secondary goes into the well file only for collocated cokriging with a secondary
    // property and not usingBrenmorSGSim; the same flag later chooses the data columns in the
    // parameter file.
    const bool secondaryInData = settings.usingCOLC() && kriging.useSecProperty() && !settings.usingBrenmorSGSim();
    // Without upscaled cells no well file is named; otherwise the saved value count decides the
    // sparse-data question.
    if (getUpscaled().empty()) {
        run_.clearWellFileName();
    } else {
        int count = 0;
        if (!files.saveWells(CString(p.datafl.c_str()), &getUpscaled(), Vertex3(p.xinc, p.yinc, p.zinc),
                             getOutput()->isDiscrete(), true, secondaryInData ? kriging.getSecProperty() : nullptr,
                             &count))
            return false;
        if (!acceptSparseNoPointsInUpscCells(settings, count)) return false;
    }
    bool any = false;
    // A keyout without any used cell ends the run with false and no message here.
    if (!files.saveKeyout(CString(p.keyoutfl.c_str()), &any) || !any) return false;
    // partner selects the longer parameter layout with bivariate, LVA, LVCC and BCV lines.
    const bool partner = settings.usingBrenmorSGSim() ||
                         (method == geoEnums::INTERP_GRF_SIM && (settings.usingLVA() || settings.usingLVCC()));
    if (!saveParameters(run_.parFile, run_, secondaryInData, partner, settings.usingCokriging())) return false;

    if (settings.usingCOLC() && !files.saveSecondaryCOLC(p.secfl, kriging.getSecVirtualProperty().get(), true, false))
        return false;
    // The third argument is false only when usingTransA2W holds and there are upscaled cells.
    if (settings.usingLVM() &&
        !files.saveSecondaryLVM(p.secfl, kriging.getSecVirtualProperty().get(),
                                !(settings.usingTransA2W() && !getUpscaled().empty()), sgsimTrendTransform(settings)))
        return false;
    if (settings.usingBT() && !files.saveSecondaryBT(p.btfl, sgsimBtProperty(settings))) return false;
    if (settings.usingSpecifiedGeneralDistr() &&
        !files.saveDistribution(p.smthfl, settings.getGeneralDistr(), settings.useLog()))
        return false;
    if (!saveBTdata(settings, files, run_)) return false;
    if (settings.usingLVA() && !files.saveProperty(p.lvafl, sgsimLvaProperty(settings), true)) return false;
    if (settings.usingLVCC() && !files.saveProperty(p.lvccfl, kriging.getLVCCVirtualProperty().get(), false))
        return false;
    if (settings.usingBCV() && !files.saveProperty(p.bcvfl, kriging.getBCVProperty(), false)) return false;
    // In-process with files kept: the inputs were written for the record, and the engine reads the
    // adapters, not the files.
    if (inProcess) return executeGeostat(settings);

    // The debug check shares the process-wide ignore flags with every other run; the BT check that
    // follows never decides the result.
    if (!files.runGsLib(run_.program, run_.parFile, !settings.hideExternalRun())) return false;
    const CString title =
        "The debug file produced by the '" + run_.program + "' program for zone '" + getExtZoneName() + "' reported";
    if (!files.checkDbgFile(p.dbgfl, title, run_.remarks, &sgsimIgnoreDbgWarnings, &sgsimIgnoreDbgErrors)) return false;
    if (settings.usingBT()) files.checkDbgFileBT(p.dbgfl, title);
    // Success only when the program's output file loads into the output property.
    if (files.loadProperty(p.outfl, getOutput(), false)) return true;
    return ms::error("Error in running the '" + run_.program + "' program for zone '" + getExtZoneName() + "'");
}

bool SgSimAlg::executeGeostat(const Interpolate3Style& settings) {
    Qmk::Geostat::GsLibParams& p = run_.params;
    // Prepares the parameter block for the in-process call; the debug level is then forced to 0.
    p.setPointers();
    p.idbg = 0;
    const PillarGrid2* grid = getPillarGrid();
    const PropertyFilter& filter = getFilter();
    const DsKriging& kriging = settings.getKriging();
    const int method = settings.getMethod();

    // An option whose input is missing ends the run before the engine, as its file writer does on the
    // external route.
    const VirtualProperty* btProperty = sgsimBtProperty(settings);
    const CrossPlot* crossPlot = settings.getDistribution().getCrossPlot();
    const shared::Ptr<const VirtualProperty> lvccProperty = kriging.getLVCCVirtualProperty();
    // These checks return false without a message, before any adapter or kept object is made.
    if (settings.usingBT() && (!btProperty || (settings.usingBTCrossplot() && !crossPlot))) return false;
    if (method == geoEnums::INTERP_SGSIM && settings.usingSpecifiedGeneralDistr() && !settings.getGeneralDistr())
        return false;
    if (settings.usingLVA() && !sgsimLvaProperty(settings)) return false;
    if (settings.usingLVCC() && !lvccProperty) return false;
    if (settings.usingBCV() && !kriging.getBCVProperty()) return false;

    // Only the first output property is bound; no variance attribute is written.
    OutputPropertyData out(grid, &filter, getOutput(), nullptr);
    // kRef is the filter's largest layer, so unit z is (maxK - k)·zinc: with zinc 1 and maxK 10, a
    // well cell at k = 7 lies at z 3.
    WellData wells(&getUpscaled(), Vertex3(p.xinc, p.yinc, p.zinc), filter.getMaxK());
    KeyoutData keyout(grid, &filter);
    // btProperty can be null here; these pairs are used only as the distribution of a BT run
    // without crossplot.
    WellPropertyData wellPairs(&getUpscaled(), btProperty, filter.getMaxK());
    InputPropertyData btGrid(grid, &filter, btProperty);
    std::unique_ptr<PointsData> points;
    std::unique_ptr<ArrayData> cutValues;
    // Slots: 0 the BT grid, 1 the collocated or LVM secondary, 2 LVA, 3 LVCC, 4 BCV; an option
    // that is off leaves its slot null.
    Qmk::Geostat::IGridData* secondaries[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    Qmk::Geostat::IBaseData* distribution = nullptr;
    Qmk::Geostat::IBaseData* cuts = nullptr;

    // Only SGSIM takes a distribution: a specified general distribution first, else the bivariate
    // one; GRF passes none.
    if (method == geoEnums::INTERP_SGSIM) {
        if (settings.usingSpecifiedGeneralDistr()) {
            points = std::make_unique<PointsData>(*settings.getGeneralDistr(), settings.useLog());
            if (points->getNoData() < 1) return false;  // a function without points, as its file writer refuses
            distribution = points.get();
        } else if (settings.usingBT()) {
            if (settings.usingBTCrossplot()) {
                // (secondary, primary) as the well pairs give them, the primary in logarithms when asked.
                const int axis = sgsimCrossPlotAxis(settings);
                points =
                    std::make_unique<PointsData>(shared::Ptr<const Points2>(crossPlot), settings.useLog(), axis != 0);
                distribution = points.get();
                if (crossPlot->hasCuts(axis)) {
                    cutValues = std::make_unique<ArrayData>(crossPlot->getCuts(axis));
                    cuts = cutValues.get();
                }
            } else {
                distribution = &wellPairs;
            }
        }
        if (settings.usingBT()) secondaries[0] = &btGrid;
    }

    if (settings.usingCOLC() || settings.usingLVM()) {
        if (method == geoEnums::INTERP_GRF_SIM && settings.usingCOLC() && kriging.doCokrigingOnly()) {
            // The object kept in secondary_ by an earlier full run; a missing or other kind of
            // object is an error.
            InputNSPropertyData* kept = InputNSPropertyData::narrow(secondary_.get());
            if (!kept) return ms::error("LVM property data have not been set");
            secondaries[1] = kept;
        } else {
            int mode = 2;
            const Distribution2* transform = nullptr;
            if (settings.usingLVM() && settings.canUseTransA2W() && kriging.transformAccToWells()) {
                if (method == geoEnums::INTERP_SGSIM) {
                    // As the file route writes it: through the wells' transform, as given for the engine to
                    // transform with the data, or on its own normal scores without wells.
                    transform = sgsimTrendTransform(settings);
                    // With a wells' transform mode 1; without one, no wells gives 2 (normal
                    // scores) and wells give 0 (as is, for the engine to transform with the data).
                    mode = transform ? 1 : getUpscaled().empty() ? 2 : 0;
                } else {
                    // GRF takes the normal transformer's distribution directly and stays in mode 2
                    // without one.
                    transform = normalTransformer_.getDistribution();
                    if (transform) mode = 1;
                }
            }
            shared::Ptr<InputNSPropertyData> fresh = InputNSPropertyData::create();
            if (!fresh) return ms::error("Cannot get LVM property data");
            // Stored before it is bound and filled, so a later cokriging-only re-run finds this
            // object in secondary_.
            secondary_ = shared::Ptr<Shared>(fresh.get());
            fresh->set(grid, &filter, kriging.getSecVirtualProperty().get());
            if (!fresh->initialize(mode, transform)) return false;
            secondaries[1] = fresh.get();
        }
    }
    // Each adapter is built even when its option is off; only the slot assignment depends on the
    // option.
    InputLVAPropertyData lva(grid, &filter, sgsimLvaProperty(settings));
    if (settings.usingLVA()) secondaries[2] = &lva;
    InputPropertyData lvcc(grid, &filter, lvccProperty.get());
    if (settings.usingLVCC()) secondaries[3] = &lvcc;
    InputPropertyData bcv(grid, &filter, kriging.getBCVProperty());
    if (settings.usingBCV()) secondaries[4] = &bcv;

    std::string error;
    bool ok = false;
    if (method == geoEnums::INTERP_GRF_SIM) {
        shared::Ptr<WorkingPropertyData> once;  // working data of this run only
        WorkingPropertyData* working = nullptr;
        // ownData true and 4 layers; working_ is kept across runs, once holds data of this run
        // only, and working may stay null.
        if (!prepareCokrigingWorkingData(settings, true, 4, this, grid, filter, working_, once, working)) return false;
        ok = Qmk::Geostat::GRFSim(p, &wells, &keyout, secondaries, working, &out, error);
    } else {
        // distribution and cuts are null unless the branches above set them.
        ok = sgsim(p, &wells, distribution, cuts, &keyout, secondaries, &out);
    }
    // The engine's own error text follows the zone line in the message.
    if (!ok)
        return engineFailed("Error in running the " + run_.program + " for zone " + getExtZoneName() + "\n" +
                            CString(error.c_str()));
    // A cokriging-only re-run has no run folder of its own: it saves nothing.
    if (!settings.removeEngineFiles() && !isSgsimCokrigingOnlyRun(settings)) {
        out.setComment(method == geoEnums::INTERP_GRF_SIM ? "GRFSIM Realizations" : "SGSIM Realizations");
        out.setAttrName(0, "value");
        out.save(p.outfl.c_str());
    }
    return true;
}

bool SgSimAlg::acceptSparseNoPointsInUpscCells(const Interpolate3Style& settings, int count) const {
    // Asked only with no BT, a source-data distribution and at most 1 defined value.
    if (settings.usingBT() || !settings.usingSourceDataDistr() || count > 1) return true;
    const CString text = "Using upscaled cells for zone \"" + getExtZoneName() + "\" " + sgsimFaciesText(settings) +
                         " :\n\n" + sgsimCountText(count) +
                         "in the upscaled cells.\nThe modeling is likely to fail or give bad results.\nTip: To "
                         "improve this use a normal distribution with specified mean and std.\n\nDo you wish to "
                         "continue modeling the zone?";
    return askSgsimSparse(text, count, sgsimSparseDataThreshold);
}

bool SgSimAlg::saveBTdata(const Interpolate3Style& settings, GeoEASKit& files, const GsLibStrings& run) const {
    if (!settings.usingBT()) return true;
    const Qmk::Geostat::GsLibParams& p = run.params;
    // The writers may lower the count; fewer than 10 points then raises the sparse question.
    int count = kSgsimDistributionPoints;
    if (!settings.usingBTCrossplot()) {
        if (!files.saveWellsAsCrossPlot(p.smthfl, &getUpscaled(),
                                        Property::narrow(settings.getDistribution().getSecProperty()), count))
            return false;
    } else {
        const CrossPlot* crossPlot = settings.getDistribution().getCrossPlot();
        if (!crossPlot) return false;
        const int axis = sgsimCrossPlotAxis(settings);
        if (crossPlot->hasCuts(axis)) {
            // More than 100 cut values is an error before anything is written.
            if (crossPlot->getNoCuts(axis) > kSgsimMaxCuts)
                return ms::error("Using bivariate distribution with crossplot for zone \"" + getExtZoneName() +
                                 "\" \nThe number of cut values in the crossplot can not exceed " +
                                 CString(std::to_string(kSgsimMaxCuts).c_str()) + ".");
            DoubleVector cuts = crossPlot->getCuts(axis);
            // Empty intervals are removed from this copy only; the crossplot keeps its cuts.
            crossPlot->removeEmptyIntervals(axis, cuts);
            if (!files.saveCrossPlotCutValues(p.cutfl, cuts)) return false;
        }
        if (!files.saveCrossPlot(p.smthfl, crossPlot, settings.getDistribution().isSecondaryOnX(), settings.useLog(),
                                 count))
            return false;
    }
    if (count >= 10) return true;
    const CString text = "Using bivariate distribution for zone \"" + getExtZoneName() + "\" " +
                         sgsimFaciesText(settings) + " :\n\n" + sgsimCountText(count) +
                         "in the crossplot.\nThe modeling is likely to fail or give bad results.\n\nDo you wish to "
                         "continue modeling the zone?";
    return askSgsimSparse(text, count, sgsimSparseCrossPlotThreshold);
}

const Distribution2* SgSimAlg::sgsimTrendTransform(const Interpolate3Style& settings) const {
    // Null unless transform-to-wells is on, wells exist, the data transform is 0 and transforming
    // is allowed.
    if (!settings.usingTransA2W() || getUpscaled().empty() || run_.params.itrans != 0 || settings.doNotTransform())
        return nullptr;
    return normalTransformer_.getDistribution();
}

bool SgSimAlg::findAverageAzimuthFromLVA(const Interpolate3Style& settings) const {
    if (!settings.isAnyUsingLVA()) return true;
    const VirtualProperty* lva = sgsimLvaProperty(settings);
    const PropertyFilter& filter = getFilter();
    // The LVA property must match the filter's grid size, otherwise its indices would not address
    // the filter's cells.
    if (!lva || !filter.hasSameSize(lva)) return false;
    AngleAverager averager;
    const auto add = [&](int n) {
        const float value = lva->getVirtualAt(n);
        if (isDef(value)) averager.addValue(Angle::fromDegrees(value), 1.0);
    };
    if (filter.useCells()) {
        const Index3Vector* cells = filter.getCellsArray();
        const Index3 size(lva->getNoCellsI(), lva->getNoCellsJ(), lva->getNoCellsK());
        // Walks the cell list from its end; a null list gives no cells, and cells outside the LVA
        // grid or the zone are skipped.
        for (size_t c = cells ? cells->size() : 0; c-- > 0;) {
            const Index3& cell = (*cells)[c];
            if (cell.i < 0 || cell.j < 0 || cell.k < 0 || cell.i >= size.i || cell.j >= size.j || cell.k >= size.k)
                continue;
            if (!filter.isInsideZone(cell)) continue;
            const int n = lva->getCellIndex(cell);
            if (filter.isFilterDef(n)) add(n);
        }
    } else {
        int first = 0, last = -1, count = 0;
        // last starts at -1, so an empty range adds nothing.
        findCellIndexLimit(&first, &last, &count);
        for (int n = first; n <= last; ++n)
            if (filter.isFilterDef(n)) add(n);
    }
    // Rounded to float precision; the settings are written only when that value differs from the
    // stored one.
    const double average = static_cast<float>(averager.getAverage());
    if (average != settings.getVariogram().getAverageLvaAzimuth())
        settings.getVariogram().setAverageLvaAzimuth(average);
    return true;
}

bool SgSimAlg::saveParameters(const CString& fileName, const GsLibStrings& run, bool secondaryInData, bool partner,
                              bool cokriging) {
    const Qmk::Geostat::GsLibParams& p = run.params;
    const Qmk::Geostat::GsLibVariogram& v = p.variogram;
    geostat::ParameterFileText f;
    // Each value is written on its own line in the fixed order the program reads; partner inserts
    // extra lines at fixed places.
    f.value(p.title).end("\n");
    f.value(p.datafl).end("   -file with data\n");
    // Column 5 is the secondary when the well file holds it; 0 says there is none.
    f.raw(secondaryInData ? "1  2  3  4  0  5   -columns for X,Y,Z,vr,wt,sec.var.\n"
                          : "1  2  3  4  0  0   -columns for X,Y,Z,vr,wt,sec.var.\n");
    f.value(p.tmin).value(p.tmax).end("   -trimming limits\n");
    if (partner) {
        f.value(p.itrans).end("   -transform the data (0=no, 1=Normal Score, 2=Bivariate)\n");
        f.value(p.cutsFromFile)
            .value(p.ncuts)
            .end("   Bivariate, secondary variable cutoffs:  (0-even number, 1-file), ncuts\n");
        f.value(p.cutfl).end("\n");
    } else {
        f.value(p.itrans).end("   -transform the data (0=no, 1=yes)\n");
    }
    f.value(p.transfl).end("   -file for output trans table\n");
    f.value(p.ismooth).end("   -consider ref. dist (0=no, 1=yes)\n");
    f.value(p.smthfl).end("   -file with ref. dist distribution\n");
    f.value(p.icolvr).raw("  ").value(p.icolwt).end("    -columns for primary and wt or secondary\n");
    f.value(p.tailMin).value(p.tailMax).end("   -zmin,zmax(tail extrapolation)\n");
    // Both tail options are fixed at 1, with the tail limits as parameters.
    f.raw("1 ").value(p.tailMin).end("   -lower tail option, parameter\n");
    f.raw("1 ").value(p.tailMax).end("   -upper tail option, parameter\n");
    f.value(p.keyoutfl).end("   -file with gridded keyout information\n");
    f.value(p.idbg).end("   -debugging level: 0,1,2,3\n");
    f.value(p.dbgfl).end("   -file for debugging output\n");
    f.value(p.outfl).end("   -file for simulation output\n");
    // One realization is always requested.
    f.raw("1   -number of realizations to generate\n");
    f.value(p.nx).value(p.xmin).value(p.xinc).end(
        "   -nx,xmin,xinc (Center of first cell, number of cells, inc between two blockes\n");
    f.value(p.ny).value(p.ymin).value(p.yinc).end("   -ny,ymin,yinc (Use a unit grid wid xinc = yinc = zmin = 1\n");
    f.value(p.nz).value(p.zmin).value(p.zinc).end("   -nz,zmin,zinc\n");
    f.value(p.seed).end("    -random number seed\n");
    f.value(p.ndmin).value(p.ndmax).end("  -min and max original data for sim\n");
    f.value(p.ncnode).end("  -number of simulated nodes to use\n");
    f.value(p.sstrat).end("  -assign data to nodes (0=no, 1=yes)\n");
    f.value(p.mults).value(p.nmult).end("  -multiple grid search (0=no, 1=yes),num\n");
    f.value(p.noct).end("  -maximum data per octant (0=not used)\n");
    f.value(p.radius).value(p.radius1).value(p.radius2).end("   -maximum search radii (hmax,hmin,vert)\n");
    f.value(p.sang1).value(p.sang2).value(p.sang3).end("   -angles for search ellipsoid\n");
    f.value(p.nxctx).value(p.nyctx).value(p.nzctx).end("   -size of covariance lookup table\n");
    f.value(p.ktype);
    // Outside the partner layout, cokriging puts rho and variance reduction on the ktype line; the
    // partner layout writes them on lines of their own below.
    if (!partner && cokriging) f.value(p.rho).value(p.varred);
    f.end("  -ktype: 0=SK,1=OK,2=LVM,3=EXDR,4=COLC\n");
    f.value(p.itrt).end(
        "   -itrt: 0=No transform, 1=Transform trend using wells/target (Dependent), 2=Transform trend using normal "
        "scores (Independent)\n");
    if (partner) {
        f.value(p.rho).end("   -correlation coefficient (for COLC ktype=4)\n");
        f.value(p.varred).end("   -variance reduction for trend (after normal score)\n");
        f.value(p.btfl).end("    -file with secondary variable for bivariate transform\n");
        f.raw("1      -column for secondary variable\n");
    }
    f.value(p.secfl).end("   -file with LVM, EXDR, or COLC variable\n");
    f.raw("1   -column for secondary variable\n");
    if (partner) {
        f.value(p.lvafl).end("    -file with Locally varying azimuth\n");
        f.raw("1   -column for Locally varying azimuth variable\n");
        f.value(p.lvccfl).end("    -file with Locally varying correlation coef\n");
        f.raw("1   -column for Locally varying corr coef variable\n");
        f.value(p.bcvfl).end("    -file with Biased Cell Visitation Order\n");
        f.raw("1   -column for Biased Cell Visitation Order variable\n");
    }
    // nst is written, but only the structure at index 0 follows.
    f.value(v.nst).raw("  ").value(v.c0).end("   -nst, nugget effect\n");
    f.value(v.it[0]).value(v.cc[0]).value(v.ang1[0]).value(v.ang2[0]).value(v.ang3[0]).end(
        "   -it,cc,ang1,ang2,ang3\n");
    f.value(v.a_hmax[0]).value(v.a_hmin[0]).value(v.a_vert[0]).end("   -a_hmax, a_hmin, a_vert\n");
    // The zone text goes to the save with the parameter text.
    return geostat::saveParameterFile(fileName, run.zoneText, f.text());
}
