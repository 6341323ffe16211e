/*
 * Perturbs a surface, a regular grid or one horizon of a pillar grid by a scaled error field that
 * the external sgsim engine draws. A static adjustUncertainty builds an algorithm and calls
 * calculateByFactor, which picks calculateByConstant or calculateBySurface. These get the field
 * from createSequentialGausianSimulation, scale it and pass it to addField, which adds it to the
 * target, ties the target to the control points again and publishes the field. The field is built
 * as a zeroed lattice matching the target and filled by assignBySequentialGausianSimulation
 * through GsLibStrings and GeoEASKit. Every run shares the two ignore switches and the process
 * random generator.
 */
#include "celloria/geostat/UncertaintyAlg.h"

#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/base/OwnerRecord.h"
#include "host/base/SharedHelper.h"
#include "host/grid2d/FactorStyle.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid2d/UncertaintyInfo.h"
#include "host/grid2d/UncertaintyStyle.h"
#include "host/grid2d/WellAdjust.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PillarGridWellAdjust.h"
#include "host/pillargrid/ZoneBuildingHooks.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/Messages.h"

#include <cmath>
#include <cstdint>

namespace {

// Index passed where no horizon applies: to publish for surfaces, to the owner's name lookup and
// to the well-tie setup; a horizon index equal to it makes the pillar-grid field creation give
// null.
constexpr int UNCERTAINTY_NO_INDEX = UNDEF_INT;
constexpr double UNCERTAINTY_TIE_RADIUS = 3.4028234663852886e38;
// Half-width of the value range that percentage tails are taken on when there are no points with a
// spread of values.
constexpr double UNCERTAINTY_WIDE_RANGE = 1e21;
constexpr int UNCERTAINTY_SGSIM_METHOD = geoEnums::INTERP_SGSIM;

// A constant that is the undefined value (as a float or a double) or not finite.
bool isUndefinedFactor(double value) {
    // The tolerance is relative to UNDEF_DOUBLE, so the undefined value is still caught after
    // passing through a float and losing digits; NaN and infinities are caught first by the
    // isfinite test.
    return !std::isfinite(value) || std::fabs(value - UNDEF_DOUBLE) <= 1e-7 * UNDEF_DOUBLE;
}

// The uncertainty settings' seed plus their offset, wrapped in 32 bits so that no sum overflows an int.
int uncertaintySeed(const UncertaintyStyle& style) {
    // Unsigned addition wraps modulo 2^32 instead of overflowing: seed 2147483647 with offset 1
    // gives 2147483648, which the cast turns into the int -2147483648 on two's complement.
    const uint32_t sum = static_cast<uint32_t>(style.getSeedOffset()) + static_cast<uint32_t>(style.getSeed().get());
    return static_cast<int>(sum);
}

// The output distribution and the error variogram of the uncertainty settings.
void copyUncertaintyDistribution(const UncertaintyStyle& from, Interpolate3Style& to) {
    // Only the variogram and the output distribution are copied; the method and seed are set by
    // the caller, and every other setting keeps the value of a fresh Interpolate3Style.
    to.getVariogram() = from.getVariogram();
    to.getDistribution() = from.getDistribution();
    to.getMinimum() = from.getMinimum();
    to.getMaximum() = from.getMaximum();
    to.useAbsoluteMinimum(from.useAbsoluteMinimum());
    to.useAbsoluteMaximum(from.useAbsoluteMaximum());
    to.setDistrType(from.getDistrType());
    to.getMean() = from.getMean();
    to.getStdDev() = from.getStdDev();
}

}  // namespace

// Process-wide: checkDbgFile gets their addresses and can set them, and once set they hold for
// every later run on any target.
bool UncertaintyAlg::ignoreWarnings = false;
bool UncertaintyAlg::ignoreErrors = false;

// The style and the points are held by pointer and used by later calls, so they must outlive the
// algorithm.
UncertaintyAlg::UncertaintyAlg(const UncertaintyStyle* style, const Points3* points, int index, const CString& folder)
    : seedIndex(index), controlPoints(points), uncertaintyStyle(style), tempFolder(folder) {}

UncertaintyAlg::~UncertaintyAlg() = default;

shared::Ptr<RegValGrid2> UncertaintyAlg::createSequentialGausianSimulation() const { return {}; }

bool UncertaintyAlg::calculateByConstant(double) { return false; }

bool UncertaintyAlg::calculateBySurface(const Surface*) { return false; }

// Kind 0 carries the constant itself and kind 1 a tag resolved through surfaceFromTag; a failed
// narrow or an unresolved tag gives false before any simulation runs.
bool UncertaintyAlg::calculateByFactor(const FactorStyle* factor) {
    if (!factor) return false;
    switch (factor->getKind()) {
    case 0: {
        const DoubleStyle* constant = DoubleStyle::narrow(factor);
        return constant && calculateByConstant(constant->get());
    }
    case 1: {
        const UniqueTagStyle* tagged = UniqueTagStyle::narrow(factor);
        return tagged && calculateBySurface(surfaceFromTag(&tagged->getTag()));
    }
    default: return false;
    }
}

// With every z at 0 the points become conditioning data of value 0, so the simulated error
// vanishes at each control point.
shared::Ptr<Points3> UncertaintyAlg::calculateControlPoints() const {
    if (!controlPoints) return {};
    shared::Ptr<Points3> points = Points3::duplicate(controlPoints);
    if (!points) return {};
    for (int n = 0; n < points->getSize(); ++n) points->setAt(Points3::ATTR_Z, n, 0.0);
    return points;
}

bool UncertaintyAlg::assignBySequentialGausianSimulation(RegValGrid2* field) const {
    if (!field || !uncertaintyStyle) return false;
    const UncertaintyStyle& style = *uncertaintyStyle;
    shared::Ptr<Points3> points = calculateControlPoints();
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();

    // The generator is seeded with the settings' seed and drawn seedIndex times: seedIndex 0 uses
    // the seed itself and seedIndex 3 the third draw, so each horizon of a pillar grid gets its
    // own seed from one setting.
    const int seed = uncertaintySeed(style);
    RandomSeedSetter seeding(static_cast<unsigned>(seed));
    int drawn = seed;
    for (int n = 0; n < seedIndex; ++n) drawn = rnd::getRandom();
    settings->getSeed().getSeed().set(drawn);
    settings->getSeed().getSeed().setExpr("");
    settings->setMethod(geoEnums::GlobalInterpType(UNCERTAINTY_SGSIM_METHOD));
    copyUncertaintyDistribution(style, *settings);
    // With no control points the distribution type is forced to a specified normal, whatever the
    // uncertainty settings chose.
    if (!points) settings->setDistrType(InterpolateStyle::DISTR_SPECIFIED_NORMAL);

    double minimum = 0.0, maximum = 0.0;
    // Tails come from the copied distribution; equal tails stop the run, and findSimulationLimits
    // reports the error.
    if (!findSimulationLimits(points.get(), *settings, minimum, maximum)) return false;

    // The parameters are built in this order on one GsLibStrings; the first step that fails ends
    // the run before the kit is set up.
    GsLibStrings run;
    if (!run.makeFileNames(*settings, "Surface", "Surface")) return false;
    if (!run.initialize(*settings, *field, 10.0)) return false;
    run.initializeTransfTails(*settings, minimum, maximum);
    if (!run.initializeVariogram(*settings)) return false;
    run.initializeSearchRadius(*settings);
    run.initializeKriging(*settings);
    if (!run.initializeExpert(*settings)) return false;
    // The files of earlier runs need no removal: every run writes into a fresh folder of its own.

    GeoEASKit::setTempDir(tempFolder);
    // The kit gets no pillar grid; the field itself is the grid passed to savePoints, saveKeyout
    // and loadSurface.
    GeoEASKit kit(static_cast<PillarGrid2*>(nullptr), nullptr, "Surface", 0, 0);
    if (!kit.setTmpDirectory()) return false;
    if (points) {
        if (!kit.savePoints(CString(run.params.datafl.c_str()), points.get(), *field)) return false;
    } else {
        // Without points no data file is written, and the parameter file names one that does not
        // exist, so the engine gets no conditioning data.
        run.params.datafl = "NOT_EXISTING";
    }
    bool any = false;
    // saveKeyout sets any when at least one node of the field is defined; a field with no defined
    // node leaves the engine nothing to simulate.
    if (!kit.saveKeyout(CString(run.params.keyoutfl.c_str()), field, &any)) return false;
    if (!any) return ms::error("No nodes in the grid is defined, please check your boundary", false);
    if (!SgSimAlg::saveParameters(run.parFile, run, false, false, false)) return false;
    if (!kit.runGsLib(run.program, run.parFile, !style.useExternalRun())) return false;
    // The static switches are passed by address, so an answer given on this debug-file check can
    // hold for every later run.
    if (!kit.checkDbgFile(CString(run.params.dbgfl.c_str()),
                          "The debug file produced by the '" + run.program + "' program reported", run.remarks,
                          &ignoreWarnings, &ignoreErrors))
        return false;
    // The engine's output file fills the field; a missing or unreadable file gives the error named
    // here.
    if (!kit.loadSurface(CString(run.params.outfl.c_str()), field, nullptr, false))
        return ms::error("Error in running the " + run.program, false);
    // Post-processing runs only when enabled with a positive count, and it comes before the tie to
    // the points.
    if (style.doPostProcess() && style.getPostProcessCount() > 0)
        field->postProcess(style.getPostProcessCount(), true, false);
    if (!points) return true;
    // The zeroed points are set up for the well tie with an empty name, an undefined tag and no
    // index; adjustWells then ties the field to them with a default WellAdjustStyle.
    WellAdjustInfo::initPoints(points.get(), CString(), UniqueTag::undef_, UNCERTAINTY_NO_INDEX, true, false);
    shared::Ptr<WellAdjustStyle> tie = WellAdjustStyle::create();
    return PosGrid2WellAdjustAlg::adjustWells(field, points.get(), tie.get());
}

void UncertaintyAlg::publish(RegValGrid2* field, const Shared* grid, int index) const {
    // Nothing happens when publishing is off, the field is null or the grid has no owner record.
    if (!uncertaintyStyle || !uncertaintyStyle->doPublish() || !field) return;
    const OwnerRecord* owner = ownerRecord::find(grid);
    if (!owner) return;
    shared::Ptr<UncertaintyInfo> info = UncertaintyInfo::create();
    // The tag is taken at the given index, the name always at UNCERTAINTY_NO_INDEX.
    info->setParentTag(owner->getTag(index));
    info->setParentName(owner->getName(UNCERTAINTY_NO_INDEX));
    iconizer::iconize(field, info.get(), uncertaintyStyle->getPublishFlag());
}

// ---- surfaces ----

PosGrid2UncertaintyAlg::PosGrid2UncertaintyAlg(const UncertaintyStyle* style, PosGrid2* surface, const Points3* points,
                                               int index, const CString& folder)
    : UncertaintyAlg(style, points, index, folder), targetSurface(surface) {}

PosGrid2UncertaintyAlg::PosGrid2UncertaintyAlg(const UncertaintyStyle* style, RegValGrid2* grid, const Points3* points,
                                               int index, const CString& folder)
    : UncertaintyAlg(style, points, index, folder), targetGrid(grid) {}

PosGrid2UncertaintyAlg::~PosGrid2UncertaintyAlg() = default;

bool PosGrid2UncertaintyAlg::adjustUncertainty(const UncertaintyStyle* style, const FactorStyle* factor,
                                               PosGrid2* surface, const Points3* points, int index) {
    if (!style || !factor) return false;
    PosGrid2UncertaintyAlg alg(style, surface, points, index, CString());
    return alg.calculateByFactor(factor);
}

bool PosGrid2UncertaintyAlg::adjustUncertainty(const UncertaintyStyle* style, const FactorStyle* factor,
                                               RegValGrid2* grid, const Points3* points, int index) {
    if (!style || !factor) return false;
    PosGrid2UncertaintyAlg alg(style, grid, points, index, CString());
    return alg.calculateByFactor(factor);
}

// A target grid takes precedence over a surface when both are set; with neither, the result is
// null and the caller stops before addField.
shared::Ptr<RegValGrid2> PosGrid2UncertaintyAlg::createSequentialGausianSimulation() const {
    if (!uncertaintyStyle) return {};
    shared::Ptr<RegValGrid2> field;
    if (targetGrid) {
        field = RegValGrid2::duplicate(targetGrid);
    } else if (targetSurface) {
        // The field's lattice is the surface's own, corner node to corner node, so that node (i, j) of the one
        // lies on node (i, j) of the other even where the surface's border nodes are undefined.
        const Index2 nodes = targetSurface->getNodeCounts();
        // For a surface of 5 by 4 nodes the window runs from the position of node (0, 0) to that
        // of node (4, 3), and the field gets 5 by 4 nodes with no rotation.
        const Window2 lattice(targetSurface->getNodePosition(Index2(0, 0)),
                              targetSurface->getNodePosition(Index2(nodes.i - 1, nodes.j - 1)));
        field = RegValGrid2::create(nodes, lattice, Angle::null());
    }
    if (!field) return {};
    // Every node is set to 0 before the run, so the field holds no value taken over from the
    // target.
    field->calculateByConstant(oper::SET, 0.0);
    if (!assignBySequentialGausianSimulation(field.get())) return {};
    return field;
}

bool PosGrid2UncertaintyAlg::addField(RegValGrid2* field) {
    // Reached only with a field from createSequentialGausianSimulation, which exists only when one
    // of the targets is set, so the else branch has a surface; targetGrid wins here as it does
    // there.
    if (targetGrid) {
        targetGrid->calculateBySurface(oper::ADD, static_cast<const ValGrid2*>(field), true);
        // The add moves the target, so it is tied to the control points again with
        // UNCERTAINTY_TIE_RADIUS; then the scaled field is published.
        targetGrid->adjustInsideRadius(controlPoints, UNCERTAINTY_TIE_RADIUS);
        publish(field, targetGrid, UNCERTAINTY_NO_INDEX);
    } else {
        targetSurface->calculateBySurface(oper::ADD, static_cast<const ValGrid2*>(field), true);
        targetSurface->adjustInsideRadius(controlPoints, UNCERTAINTY_TIE_RADIUS);
        publish(field, targetSurface, UNCERTAINTY_NO_INDEX);
    }
    return true;
}

bool PosGrid2UncertaintyAlg::calculateByConstant(double value) {
    // The constant is checked before the simulation, so an undefined factor costs no engine run;
    // the field is scaled in place and then added.
    if (isUndefinedFactor(value)) return false;
    shared::Ptr<RegValGrid2> field = createSequentialGausianSimulation();
    if (!field) return false;
    field->calculateByConstant(oper::MULTIPLY, value);
    return addField(field.get());
}

bool PosGrid2UncertaintyAlg::calculateBySurface(const Surface* surface) {
    if (!surface) return false;
    shared::Ptr<RegValGrid2> field = createSequentialGausianSimulation();
    if (!field) return false;
    // Same path as the constant, except that the multiplier varies over the map, node by node from
    // the surface.
    field->calculateBySurface(oper::MULTIPLY, surface, true);
    return addField(field.get());
}

// ---- horizons ----

PillarGrid2UncertaintyAlg::PillarGrid2UncertaintyAlg(const UncertaintyStyle* style, PillarGrid2* grid, int horizon,
                                                     int reference, const Points3* points, const CString& folder)
    : UncertaintyAlg(style, points, horizon, folder),
      horizonIndex(horizon),
      referenceHorizon(reference),
      pillarGrid(grid) {}

PillarGrid2UncertaintyAlg::~PillarGrid2UncertaintyAlg() = default;

bool PillarGrid2UncertaintyAlg::adjustUncertainty(const UncertaintyStyle* style, const FactorStyle* factor,
                                                  PillarGrid2* grid, int horizon, int reference,
                                                  const Points3* points) {
    if (!style || !factor) return false;
    PillarGrid2UncertaintyAlg alg(style, grid, horizon, reference, points, CString());
    return alg.calculateByFactor(factor);
}

shared::Ptr<RegValGrid2> PillarGrid2UncertaintyAlg::createSequentialGausianSimulation() const {
    // The horizon index must be defined, because it names both the horizon being changed and the
    // seed index.
    if (!pillarGrid || !uncertaintyStyle || horizonIndex == UNCERTAINTY_NO_INDEX) return {};
    const Window3 box = pillarGrid->getLimitForHorizon(horizonIndex);
    // A horizon whose limit box has any undefined coordinate gives no field.
    if (!isDef(box.lo.x) || !isDef(box.lo.y) || !isDef(box.hi.x) || !isDef(box.hi.y) || !isDef(box.lo.z) ||
        !isDef(box.hi.z))
        return {};
    const Index3 cells = pillarGrid->getCell3Size();
    // One node per cell corner: a grid of 40 by 30 cells gives a field of 41 by 31 nodes over the
    // horizon's x-y limits, without rotation.
    shared::Ptr<RegValGrid2> field =
        RegValGrid2::create(Index2(cells.i + 1, cells.j + 1),
                            Window2(Vertex2(box.lo.x, box.lo.y), Vertex2(box.hi.x, box.hi.y)), Angle::null());
    if (!field) return {};
    field->calculateByConstant(oper::SET, 0.0);
    if (!assignBySequentialGausianSimulation(field.get())) return {};
    return field;
}

bool PillarGrid2UncertaintyAlg::addField(RegValGrid2* field) {
    // pillarGrid is not checked here because a field exists only when pillarGrid is set; the
    // horizon is recalculated from the field along z, relative to referenceHorizon.
    pillarGrid->calculateHorizonAt(horizonIndex, true, field, geoEnums::HEIGHT_ALONG_Z, nullptr, nullptr,
                                   referenceHorizon);
    if (controlPoints) {
        // The local tie runs only with control points, through an interpolator on this horizon.
        PillarGridInterpolator interpolator(pillarGrid, horizonIndex);
        PillarGridWellAdjustAlg::adjustLocal(interpolator, controlPoints, false);
    }
    // Published with the horizon index, so the owner's tag for that horizon marks the field.
    publish(field, pillarGrid, horizonIndex);
    return true;
}

bool PillarGrid2UncertaintyAlg::calculateByConstant(double value) {
    // Same order as for surfaces: check the constant, simulate, scale, then change the horizon.
    if (isUndefinedFactor(value)) return false;
    shared::Ptr<RegValGrid2> field = createSequentialGausianSimulation();
    if (!field) return false;
    field->calculateByConstant(oper::MULTIPLY, value);
    return addField(field.get());
}

bool PillarGrid2UncertaintyAlg::calculateBySurface(const Surface* surface) {
    if (!surface) return false;
    shared::Ptr<RegValGrid2> field = createSequentialGausianSimulation();
    if (!field) return false;
    field->calculateBySurface(oper::MULTIPLY, surface, true);
    return addField(field.get());
}

// ---- free functions ----

bool findSimulationLimits(const Points3* points, Interpolate3Style& settings, double& minimum, double& maximum) {
    minimum = -1.0;
    maximum = 1.0;
    // lo and hi matter only for percentage tails; when both tails are absolute they keep 0 and 1
    // and are not used.
    double lo = 0.0, hi = 1.0;
    const bool absoluteMin = settings.useAbsoluteMinimum();
    const bool absoluteMax = settings.useAbsoluteMaximum();
    if (!absoluteMin || !absoluteMax) {
        lo = -UNCERTAINTY_WIDE_RANGE;
        hi = UNCERTAINTY_WIDE_RANGE;
        if (points) {
            const Window3 box = points->getLimit();
            // The points' range is used only when both ends are defined and differ; otherwise
            // percentages apply to [-1e21, 1e21].
            if (isDef(box.lo.z) && isDef(box.hi.z) && box.lo.z != box.hi.z) {
                lo = box.lo.z;
                hi = box.hi.z;
            }
        }
    }
    float a = static_cast<float>(settings.getMinimum().get());
    float b = static_cast<float>(settings.getMaximum().get());
    if (settings.useLog()) {
        // With a log transform, absolute tails are moved to log space, and a non-positive value is
        // first replaced by 0.0001 (log gives about -9.21); percentage tails are not transformed.
        if (absoluteMin) a = std::log(a > 0.0f ? a : 0.0001f);
        if (absoluteMax) b = std::log(b > 0.0f ? b : 0.0001f);
    }
    // Percentages extend the range outward from its two ends: z from 100 to 200 with minimum -10
    // and maximum 10 gives 100 + 100 * -10 / 100 = 90 and 200 + 100 * 10 / 100 = 210.
    minimum = absoluteMin ? a : lo + (hi - lo) * a / 100.0;
    maximum = absoluteMax ? b : hi + (hi - lo) * b / 100.0;
    // Only exact equality is refused; a minimum above the maximum passes this check.
    if (maximum == minimum)
        return ms::error(
            "Min value is equal to max value.\nIf using percentage limits, please change to absolute\n"
            "and give the min, max value.\nmean and std in the output distribution.\n\nThe reason for "
            "this is either wrong input or that\nall the points have the same value.\n",
            false);
    return true;
}

sharedHelper::IHelper* findHelperByClassName(const char* className) {
    sharedHelper::Registry* registry = sharedHelper::Registry::instance();
    // A missing registry gives null, as an unknown class name does.
    return registry ? registry->find(className) : nullptr;
}

sharedHelper::IHelper* findDataHelper() { return findHelperByClassName("DataHelper"); }

const Surface* surfaceFromTag(const UniqueTag* tag) {
    // Both the helper and the tag must exist; an object that is not a surface narrows to null.
    sharedHelper::IHelper* helper = findDataHelper();
    if (!helper || !tag) return nullptr;
    return Surface::narrow(helper->findObject(*tag, 0));
}

namespace {

// Zone building perturbs its horizons through the host's hook table: the library puts its perturbation there.
const bool uncertaintyZoneBuildingHookInstalled = [] {
    // Runs once when this file's statics are initialised; the boolean only carries the call and is
    // never read.
    ZoneBuildingHooks::setDefaultAdjustUncertainty(&PillarGrid2UncertaintyAlg::adjustUncertainty);
    return true;
}();

}  // namespace
