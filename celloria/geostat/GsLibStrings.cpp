/*
 * Fills the parameter block of one kriging or simulation run from a zone's modelling settings and
 * grid, and names every file of that run. makeFileNames sets zoneText, which later error messages
 * append, so it belongs before the checks. The initialize methods each fill their own part of
 * params, and some read fields that others wrote: the search radius reads the grid sizes set by
 * initialize, and the azimuth reads params.rotation. removeTempFiles deletes what those names
 * point at, and the destructor calls it while autoRemoveTempFiles is set.
 */
#include "celloria/geostat/GsLibStrings.h"

#include "celloria/geostat/GeoEASKit.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/Interpolate3Styles.h"
#include "host/geostat/GeostatCore.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Files.h"
#include "host/util/KidTag.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"
#include "host/util/UniqueTag.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Name given to every file slot the run does not use; removeTempFiles passes it through the same
// existence check as the real names.
constexpr const char* NO_FILE = "nofile";
// Written as tmin = -1e21 and tmax = 1e21 by both initialize overloads.
constexpr float TRIM_LIMIT = 1e21f;
// Tails written by initializeTransfTails when the run does no back-transform, in place of the
// caller's lo and hi.
constexpr double TAIL_LIMIT = 1e21;

// The method as an int, so it can be compared with the geoEnums constants in switches and tests.
int methodOf(const Interpolate3Style& style) { return static_cast<int>(style.getMethod()); }

// A count made odd (even n becomes n + 1), the size of a covariance lookup table.
double oddCount(int n) { return n % 2 == 0 ? n + 1.0 : static_cast<double>(n); }

// The cross-plot axis that holds the secondary variable: 0 (x) when the settings say so, else 1 (y).
int crossPlotAxis(const Interpolate3Style& style) { return style.getDistribution().isSecondaryOnX() ? 0 : 1; }

// The grid rotation as a counter-clockwise angle in the mathematical convention; zero when undefined.
Angle mathRotation(const Angle& angle) {
    if (!angle.isDef()) return Angle::null();
    // Any convention other than MATH has its radians negated, so 0.5 rad becomes -0.5 rad in MATH.
    return Angle(angle.getConvention() == Angle::MATH ? angle.getRadians() : -angle.getRadians(), Angle::MATH);
}

// "%g" of the C library, independent of the process locale.
std::string shortNumber(double value) {
    // 64 bytes hold any six-digit general form, e.g. 1234567.0 gives "1.23457e+06" and infinity
    // gives "inf".
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
    // to_chars writes no terminator; result.ptr marks the end of the characters written.
    return std::string(text, result.ptr);
}

// What makes two facies share a locally varying file: the property tag, the surface tag and a switch.
struct FileKey {
    KidTag property;
    UniqueTag surface;
    bool flag = false;

    // True when the facies uses no locally varying input of this kind, so it gets no file.
    bool isEmpty() const { return !property.isDef() && !surface.isDef() && !flag; }
    // All three parts must match for two facies to share a file: the same property tag with
    // different correction flags gives two files.
    friend bool operator==(const FileKey& a, const FileKey& b) {
        return a.property == b.property && a.surface == b.surface && a.flag == b.flag;
    }
};

FileKey azimuthKey(const Interpolate3Style& facies) {
    const DsVariogram& v = facies.getVariogram();
    FileKey key;
    // Only the tag of the active input mode enters the key, so a tag left over from the other mode
    // neither splits nor merges files.
    if (v.getLvaMode() == mathEnums::INPUT_PROPERTY) key.property = v.getLvaPropertyTag();
    if (v.getLvaMode() == mathEnums::INPUT_SURFACE) key.surface = v.getLvaSurfaceTag();
    key.flag = v.useLvaCorrection();
    return key;
}

FileKey correlationKey(const Interpolate3Style& facies) {
    const DsKriging& k = facies.getKriging();
    FileKey key;
    // The flag stays false, so only the property or surface tag decides sharing.
    if (k.getCorrCoeffMode() == mathEnums::INPUT_PROPERTY) key.property = k.getLVCCPropertyTag();
    if (k.getCorrCoeffMode() == mathEnums::INPUT_SURFACE) key.surface = k.getLVCCSurfaceTag();
    return key;
}

// One name per distinct key: the first position in use with a key gets base + "_facies<code>" + suffix and
// the write flag; later positions with an equal key share that name unflagged. Positions not in use, without
// a facies style or with an empty key stay "nofile".
template <typename StyleAt, typename KeyOf>
void makeFaciesFiles(const Interpolate3Style& zone, const CString& base, const char* suffix, StyleAt styleAt,
                     KeyOf keyOf, std::vector<std::string>& names, std::vector<bool>& flags) {
    const int n = zone.getFaciesStyles().size();
    // Both vectors are reset to one entry per facies position, so nothing from an earlier call
    // survives.
    names.assign(static_cast<size_t>(n), NO_FILE);
    flags.assign(static_cast<size_t>(n), false);
    // Keys that already have a file, searched linearly; the lowest position with a key names the
    // file.
    std::vector<std::pair<FileKey, std::string>> made;
    for (int i = 0; i < n; ++i) {
        if (!zone.isFaciesCodeInUseAt(i)) continue;
        const Interpolate3Style* facies = styleAt(i);
        if (!facies) continue;
        const FileKey key = keyOf(*facies);
        if (key.isEmpty()) continue;
        std::string name;
        // Example: facies codes 1, 2 and 3 in use, with 1 and 3 on the same property tag: 3 reuses
        // "<base>_facies1<suffix>", and 2 gets its own name.
        for (const auto& [k, madeName] : made) {
            if (k == key) {
                name = madeName;
                break;
            }
        }
        if (name.empty()) {
            name = (base + "_facies" + str::get(facies->getFaciesCode(), 0) + suffix).str();
            made.emplace_back(key, name);
            // Only the creating position is flagged, so a shared file is written and removed once.
            flags[static_cast<size_t>(i)] = true;
        }
        names[static_cast<size_t>(i)] = name;
    }
}

}  // namespace

GsLibStrings::GsLibStrings() {
    // Routes the engines' progress, nesting and cancel checks through the host's message layer.
    params.pushProgress = &ms::pushProgress;
    params.popProgress = [] { ms::popProgress(); };
    params.progress = [](int done, int total) { return ms::progress(done, total); };
    params.isCancelRequested = &ms::isCancelRequested;
}

// A copy also copies autoRemoveTempFiles, so each copy that has it set removes the same names when
// destroyed.
GsLibStrings::GsLibStrings(const GsLibStrings& other) = default;

GsLibStrings& GsLibStrings::operator=(const GsLibStrings& other) = default;

GsLibStrings::~GsLibStrings() {
    // The names carry no folder, so what gets removed depends on the folder that is current when
    // the object ends.
    if (autoRemoveTempFiles) removeTempFiles();
}

bool GsLibStrings::runInTmpDirectory(GeoEASKit& kit, bool removeFiles, const std::function<bool()>& files) {
    // Returns before `files` runs and before any flag changes when the folder cannot be made.
    if (!kit.setTmpDirectory()) return false;
    setAutoRemoveTempFiles(removeFiles);
    const bool ok = files();
    // Clearing happens here, while the kit's folder is still current; resetting the flag
    // afterwards keeps the destructor from deleting names in whatever folder is current later.
    if (autoRemoveTempFiles) removeTempFiles();
    setAutoRemoveTempFiles(false);
    return ok;
}

void GsLibStrings::clearWellFileName() { params.datafl = "NOT_EXISTING"; }

int GsLibStrings::engineSeed(int s) {
    // Unsigned arithmetic: large style seeds wrap instead of overflowing. The remainder leaves every seed the
    // programs can read as it was (the wrapped value is odd, so never exactly the limit) and folds the rest in.
    const auto wrapped = static_cast<int>(2u * static_cast<uint32_t>(s) + 2003u);
    // Example: s = 5 gives 2013. s = -1002 gives 2*(-1002) + 2003 = -1, and the remainder keeps it
    // at -1.
    return wrapped % Qmk::Geostat::MAX_FILE_INTEGER;
}

// topK and baseK are inclusive cell layers: topK 3 and baseK 7 give nz 5.
bool GsLibStrings::initialize(const Interpolate3Style& style, const PillarGrid2& grid, int topK, int baseK) {
    params.seed = engineSeed(style.getSeed().get());
    const Vertex2 inc = grid.getAverageXYInc();
    params.xinc = inc.x;
    params.yinc = inc.y;
    // The end layer is passed as baseK + 1, one past the last layer of the zone.
    params.zinc = grid.calculateAverageZinc(topK, baseK + 1);
    params.rotation = mathRotation(grid.getTrendAngle());
    const Index3 cells = grid.getCell3Size();
    params.nx = cells.i;
    params.ny = cells.j;
    params.nz = baseK - topK + 1;
    // Coordinates start at 0 on every axis; the grid's orientation travels separately in
    // params.rotation.
    params.xmin = params.ymin = params.zmin = 0.0;
    params.tmin = -TRIM_LIMIT;
    params.tmax = TRIM_LIMIT;
    // Example: 100 x 60 x 5 cells give lookup sizes 101, 61 and 5.
    params.nxctx = oddCount(params.nx);
    params.nyctx = oddCount(params.ny);
    params.nzctx = oddCount(params.nz);
    return true;
}

bool GsLibStrings::initialize(const Interpolate3Style& style, const RegValGrid2& grid, double zinc) {
    params.seed = engineSeed(style.getSeed().get());
    params.xinc = grid.getDx();
    params.yinc = grid.getDy();
    params.zinc = zinc;
    params.rotation = mathRotation(grid.getRotation());
    const Index2 nodes = grid.getNodeCounts();
    params.nx = nodes.i;
    params.ny = nodes.j;
    // A single layer, whose lookup size 1 is already odd.
    params.nz = 1;
    params.xmin = params.ymin = params.zmin = 0.0;
    params.tmin = -TRIM_LIMIT;
    params.tmax = TRIM_LIMIT;
    params.nxctx = oddCount(params.nx);
    params.nyctx = oddCount(params.ny);
    params.nzctx = 1.0;
    return true;
}

double GsLibStrings::getVariogramAzimuth(const Interpolate3Style& style) const {
    if (style.usingLVA()) {
        // A defined average of the locally varying azimuth takes precedence over the variogram's
        // own azimuth.
        const double average = style.getVariogram().getAverageLvaAzimuth();
        if (isDef(average)) return average;
    }
    const double azimuth = style.getSmartVariogram().getAzimuth().get();
    const int method = methodOf(style);
    // Layer kriging uses the azimuth without the grid rotation.
    if (method == geoEnums::INTERP_LAYER_KRIGING) return azimuth;
    if ((method == geoEnums::INTERP_FAST_KRIGING || method == geoEnums::INTERP_GRF_SIM) && style.getExpert().useXYZ())
        return azimuth;
    // This reads params.rotation, so initialize must come first. Example: azimuth 30 with a 10
    // degree rotation gives 40.
    return azimuth + params.rotation.getDegrees();
}

void GsLibStrings::initializeSearchRadius(const Interpolate3Style& style) {
    const DsVariogram& v = style.getSmartVariogram();
    initializeSearchRadius(style, v.getRange(), getVariogramAzimuth(style), v.getDip().get());
}

void GsLibStrings::initializeSearchRadius(const Interpolate3Style& style, const Vertex3& ranges, double azimuth,
                                          double dip) {
    const int method = methodOf(style);
    Vertex3 radii = ranges;
    // Fast kriging and GRF simulation take the ranges unscaled and unbounded.
    if (method != geoEnums::INTERP_FAST_KRIGING && method != geoEnums::INTERP_GRF_SIM) {
        const double f = style.getExpert().getSearchRadiusFactor().get();
        const Vertex3 scaled(f * ranges.x, f * ranges.y, f * ranges.z);
        // The grid's size along each axis, from the counts and increments set by initialize.
        Vertex3 extent(params.nx * params.xinc, params.ny * params.yinc, params.nz * params.zinc);
        // Both horizontal components take the extent's getLength2(false) value.
        extent.x = extent.y = extent.getLength2(false);
        // A component without a positive range cannot limit the shrinking.
        const auto ratio = [](double e, double r) { return r > 0.0 ? e / r : HUGE_VAL; };
        // m is the largest extent-to-radius ratio, so shrinking by m keeps at least one radius at
        // its extent.
        const double m =
            std::fmax(ratio(extent.x, scaled.x), std::fmax(ratio(extent.y, scaled.y), ratio(extent.z, scaled.z)));
        // Example: scaled radii 2000, 1000, 100 against extents 500, 500, 50 give ratios 0.25,
        // 0.5, 0.5, so m is 0.5 and the radii become 1000, 500, 50. With m of 1 or more the scaled
        // radii stay.
        radii = m > 0.0 && m < 1.0 ? Vertex3(m * scaled.x, m * scaled.y, m * scaled.z) : scaled;
    }
    params.radius = radii.x;
    params.radius1 = radii.y;
    params.radius2 = radii.z;
    params.sang1 = azimuth;
    params.sang2 = dip;
    // The third search angle is always 0.
    params.sang3 = 0.0;
}

namespace {

// The first structure of `out` from a modelling variogram; `azimuth` already resolved.
void fillVariogram(Qmk::Geostat::GsLibVariogram& out, const DsVariogram& v, double azimuth) {
    const Vertex3& range = v.getRange();
    const double nugget = v.getNugget().get();
    // Only structure 0 is set; other entries keep what they held. Its sill is 1 - nugget, so
    // nugget 0.2 gives cc 0.8 and a total sill of 1.
    out.nst = 1;
    out.c0 = nugget;
    out.a_hmax[0] = range.x;
    out.a_hmin[0] = range.y;
    out.a_vert[0] = range.z;
    out.ang1[0] = azimuth;
    out.ang2[0] = v.getDip().get();
    out.ang3[0] = 0.0;
    out.cc[0] = 1.0 - nugget;
    out.it[0] = v.getGsLibType();
}

// False, with an error naming the setting, when a value the parameter files print is NaN or infinite: the
// programs refuse such a file and the in-process engines would compute nothing but NaN. `owner` says whose
// variogram it is ("" for the zone's own).
bool variogramIsFinite(const DsVariogram& v, const CString& owner, const CString& zoneText) {
    const Vertex3& range = v.getRange();
    // Checks the stored azimuth, not the resolved one. Only the first non-finite setting in this
    // order is reported.
    const std::pair<const char*, double> settings[] = {
        {"major range", range.x},        {"minor range", range.y},          {"vertical range", range.z},
        {"nugget", v.getNugget().get()}, {"azimuth", v.getAzimuth().get()}, {"dip", v.getDip().get()},
    };
    for (const auto& [name, value] : settings) {
        if (std::isfinite(value)) continue;
        // shortNumber keeps the printed value the same in every locale, e.g. "nan" or "inf".
        ms::error(CString("The variogram ") + name + owner + " is not a finite number (" + CString(shortNumber(value)) +
                  "): the run is not set up." + zoneText);
        return false;
    }
    return true;
}

}  // namespace

bool GsLibStrings::initializeVariogram(const Interpolate3Style& style) {
    const DsVariogram& v = style.getSmartVariogram();
    // Checked before filling, so a failing variogram leaves params.variogram as it was.
    if (!variogramIsFinite(v, "", zoneText)) return false;
    fillVariogram(params.variogram, v, getVariogramAzimuth(style));
    // Notes are appended to remarks, which Ik3DAlg passes to its debug-file check.
    if (v.getType() == mathEnums::VARFUNC_GAUSSIAN) {
        if (v.getNugget().get() == 0.0)
            remarks += "- Using zero nugget and Gaussian variogram.\n";
        else if (methodOf(style) == geoEnums::INTERP_INDICATOR_KRIGING || style.usingSISim())
            remarks += "- Using a Gaussian variogram.\n";
    }
    return true;
}

bool GsLibStrings::initializeBT(const Interpolate3Style& style) {
    const CrossPlot* crossPlot = style.getDistribution().getCrossPlot();
    // The cross plot route does no class check: its cut count is used when the axis has cuts, and
    // 10 otherwise, with cutsFromFile off.
    if (style.usingBTCrossplot() && crossPlot) {
        const int n = crossPlot->getNoCuts(crossPlotAxis(style));
        params.cutsFromFile = n > 0 ? 1 : 0;
        params.ncuts = n > 0 ? n : 10;
        return true;
    }
    namespace core = Qmk::Geostat::core;
    params.cutsFromFile = 0;
    const int classes = style.getDistribution().getNoClasses();
    // Example: 0 classes, or more than MAX_BT_CLASSES, is not usable.
    const bool usable = classes >= 1 && classes <= core::MAX_BT_CLASSES;
    if (!style.usingBT()) {
        // A count the run does not use is still a line of the parameter file: one the programs would refuse
        // there is written as the setting's default.
        params.ncuts = usable ? classes : 10;
        return true;
    }
    // The unusable count is still stored before the error is reported.
    params.ncuts = classes;
    if (usable) return true;
    // Returns the result of ms::error.
    return ms::error(CString("The bivariate transform setting 'number of classes' (") + str::get(classes, 0) +
                     ") can not be run: the transform takes 1 to " + str::get(core::MAX_BT_CLASSES, 0) + " classes." +
                     zoneText);
}

void GsLibStrings::initializeTransfTails(const Interpolate3Style& style, double lo, double hi) {
    const bool bt = style.usingBT();
    // Any of these settings means no back-transform: itrans 0 and the ±1e21 tails, with lo and hi
    // ignored.
    if (style.usingDanTrends() || style.usingSpecifiedNormalDistr() || style.usingSpecifiedGeneralDistr() ||
        style.usingDoNormalScore() || style.doNotTransform()) {
        params.itrans = 0;
        params.tailMin = -TAIL_LIMIT;
        params.tailMax = TAIL_LIMIT;
    } else {
        params.tailMin = lo;
        params.tailMax = hi;
        // itrans 2 with the bivariate transform, 1 otherwise.
        params.itrans = bt ? 2 : 1;
    }
    params.ismooth = style.usingSpecifiedGeneralDistr() || bt ? 1 : 0;
    // The variable and weight columns swap with the bivariate transform: 2 and 1 with it, 1 and 2
    // without.
    params.icolvr = bt ? 2 : 1;
    params.icolwt = bt ? 1 : 2;
}

void GsLibStrings::initializeKriging(const Interpolate3Style& style) {
    const DsKriging& kriging = style.getKriging();
    params.rho = kriging.getCorrCoeff().get();
    // An out-of-range coefficient is only logged; the value is kept in params.rho.
    if (params.rho < -1.0 || params.rho > 1.0)
        ms::messageLog(CString("Kriging correlation coefficient value should be between -1 and 1 (") +
                       CString(shortNumber(params.rho)) + ")");
    // Precedence: collocated cokriging 4, then LVM 2, then ordinary 1, else simple 0.
    if (style.usingCOLC())
        params.ktype = 4;
    else if (style.usingLVM())
        params.ktype = 2;
    else
        params.ktype = kriging.getKrigingType() == DsKriging::ORDINARY ? 1 : 0;
    const bool transA2W = style.usingTransA2W();
    const int method = methodOf(style);
    params.itrt = transA2W ? 1 : 0;
    // Variance reduction is fixed at 1.0 for the transform flag, fast kriging and GRF simulation.
    params.varred = transA2W || method == geoEnums::INTERP_FAST_KRIGING || method == geoEnums::INTERP_GRF_SIM
                        ? 1.0
                        : kriging.getVarianceReduction().get();
    params.cokrigingOnly = kriging.doCokrigingOnly();
}

bool GsLibStrings::initializeExpert(const Interpolate3Style& style) {
    const DsExpert& expert = style.getExpert();
    const int method = methodOf(style);
    bool searches = true;  // a method of the engines, whose counts are checked
    switch (method) {
    case geoEnums::INTERP_LAYER_KRIGING:
    case geoEnums::INTERP_SGSIM:
    case geoEnums::INTERP_TGSIM:
    case geoEnums::INTERP_TGTSIM:
    case geoEnums::INTERP_KRIGING:
    case geoEnums::INTERP_INDICATOR_KRIGING:
    case geoEnums::INTERP_FAST_KRIGING:
    case geoEnums::INTERP_GRF_SIM:
        params.ndmin = expert.getMinData().get();
        params.ndmax = expert.getMaxData().get();
        break;
    // sisim reads no minimum, so ndmin keeps whatever it held before.
    case geoEnums::INTERP_SISIM: params.ndmax = expert.getMaxData().get(); break;
    // Other methods write no data counts and skip the check.
    default: searches = false; break;
    }
    params.ncnode = expert.getMaxNodes().get();
    if (method == geoEnums::INTERP_GRF_SIM) {
        // GRF simulation always uses the search strategy and multiple grids, with its own grid
        // count.
        params.sstrat = 1;
        params.mults = 1;
        params.nmult = expert.getGrfMultipleGridCount().get();
    } else {
        params.sstrat = expert.useSStrat() ? 1 : 0;
        params.mults = expert.useNMult() ? 1 : 0;
        params.nmult = expert.getMultipleGridCount().get();
    }
    // 0 turns the octant search off.
    params.noct = expert.useNOct() ? expert.getMaxPerOctant().get() : 0;
    params.fastSearch = expert.useFastSearch();
    params.layerSearch = expert.useLayer();
    // The XYZ switch applies only to these two methods, as in getVariogramAzimuth.
    params.useXYZ = (method == geoEnums::INTERP_FAST_KRIGING || method == geoEnums::INTERP_GRF_SIM) && expert.useXYZ();
    return !searches || searchCountsUsable(method);
}

bool GsLibStrings::searchCountsUsable(int method) const {
    namespace core = Qmk::Geostat::core;
    const bool simulation = method == geoEnums::INTERP_SGSIM || method == geoEnums::INTERP_TGSIM ||
                            method == geoEnums::INTERP_SISIM || method == geoEnums::INTERP_TGTSIM ||
                            method == geoEnums::INTERP_GRF_SIM;
    // sisim has no minimum: the setting is not written for it.
    const int ndmin = method == geoEnums::INTERP_SISIM ? 0 : params.ndmin;
    std::string why;
    const core::SearchCount fault = core::findSearchCountFault(
        {ndmin, params.ndmax, params.ncnode, simulation, simulation && params.sstrat == 1}, why);
    const char* setting = nullptr;
    int value = 0;
    switch (fault) {
    case core::SearchCount::None: return true;
    // The comma operator sets both the setting name and its value.
    case core::SearchCount::MinData: setting = "minimum number of data", value = ndmin; break;
    case core::SearchCount::MaxData: setting = "maximum number of original data", value = params.ndmax; break;
    case core::SearchCount::SimulatedNodes:
        setting = "maximum number of previously simulated nodes", value = params.ncnode;
        break;
    }
    // Returns the result of ms::error, with the setting, its value, the reason from
    // findSearchCountFault and the zone.
    return ms::error(CString("The search setting '") + setting + "' (" + str::get(value, 0) +
                     ") can not be run: " + CString(why.c_str()) + "." + zoneText);
}

void GsLibStrings::initializeSisim(const Interpolate3Style& style) {
    // Cleared on each call, so a run without that option carries no coefficients.
    params.rhos.clear();
    if (style.usingBrenmorSISim()) {
        const Interpolate3Styles& facies = style.getFaciesStyles();
        // -9999 stays at every position except in-use facies with collocated cokriging.
        params.rhos.assign(static_cast<size_t>(facies.size()), -9999.0);
        for (int i = 0; i < facies.size(); ++i) {
            const Interpolate3Style* f = facies.getAt(i);
            if (f && style.isFaciesCodeInUseAt(i) && f->usingCOLC())
                params.rhos[static_cast<size_t>(i)] = f->getKriging().getCorrCoeff().get();
        }
    }
    // Overwrites any ktype from initializeKriging, so call order decides whether 4 or 2 survives.
    params.ktype = style.getKriging().getKrigingType() == DsKriging::ORDINARY ? 1 : 0;
}

bool GsLibStrings::initializeGlobalPdf(const Interpolate3Style& style, const IntVector& codes,
                                       const FloatVector& fractions, bool equal) {
    // 0 marks a categorical run (pdf).
    params.ivtype = 0;
    Vertex3 reach = Vertex3::null();
    double azimuth = 0.0;
    double dip = 0.0;
    // Under the median approximation there is one variogram, the zone's own, with its range as the
    // reach.
    if (style.useMedianIK()) {
        const DsVariogram& v = style.getSmartVariogram();
        if (!variogramIsFinite(v, "", zoneText)) return false;
        azimuth = getVariogramAzimuth(style);
        fillVariogram(params.variogram, v, azimuth);
        reach = v.getRange();
        dip = v.getDip().get();
    } else {
        const Interpolate3Styles& facies = style.getFaciesStyles();
        // All facies are checked before any is filled, so a failure leaves params.variograms
        // untouched.
        for (int i = 0; i < facies.size(); ++i) {
            const Interpolate3Style* f = facies.getAt(i);
            if (!f || !style.isFaciesCodeInUseAt(i)) continue;
            const CString owner = CString(" of facies ") + str::get(f->getFaciesCode(), 0);
            if (!variogramIsFinite(f->getSmartVariogram(), owner, zoneText)) return false;
        }
        // One entry per position; positions not in use keep a default variogram.
        params.variograms.assign(static_cast<size_t>(facies.size()), Qmk::Geostat::GsLibVariogram());
        double longest = -1.0;
        double deepest = -1.0;
        for (int i = 0; i < facies.size(); ++i) {
            const Interpolate3Style* f = facies.getAt(i);
            if (!f || !style.isFaciesCodeInUseAt(i)) continue;
            const DsVariogram& v = f->getSmartVariogram();
            const double facAzimuth = getVariogramAzimuth(*f);
            fillVariogram(params.variograms[static_cast<size_t>(i)], v, facAzimuth);
            const Vertex3& range = v.getRange();
            // The azimuth comes from the facies with the largest getLength2(false) range; ties
            // keep the earlier facies.
            if (range.getLength2(false) > longest) {
                longest = range.getLength2(false);
                azimuth = facAzimuth;
            }
            // The dip comes from the facies with the deepest vertical range.
            if (range.z > deepest) {
                deepest = range.z;
                dip = v.getDip().get();
            }
            // The reach takes the largest range of each component across the facies.
            reach = Vertex3(std::fmax(reach.x, range.x), std::fmax(reach.y, range.y), std::fmax(reach.z, range.z));
        }
    }
    const int n = static_cast<int>(codes.size());
    params.categories.assign(codes.begin(), codes.end());
    if (equal)
        params.globalPdf.assign(codes.size(), n > 0 ? 1.0f / static_cast<float>(n) : 0.0f);
    else
        params.globalPdf.assign(fractions.begin(), fractions.end());
    params.ncat = n;
    params.catMin = 0;
    params.catMax = 0;
    // Example: codes {3, 1, 7} give catMin 1 and catMax 7; with no codes both stay 0.
    if (n > 0) {
        params.catMin = params.catMax = codes[0];
        for (int code : codes) {
            params.catMin = std::min(params.catMin, code);
            params.catMax = std::max(params.catMax, code);
        }
    }
    params.mik = style.useMedianIK() ? 1 : 0;
    // Scales or shrinks the reach as initializeSearchRadius does, so the grid must already be
    // initialized.
    initializeSearchRadius(style, reach, azimuth, dip);
    return true;
}

bool GsLibStrings::makeFileNames(const Interpolate3Style& style, const CString& name, const CString& zone) {
    // Set before the method test, so zoneText changes even when false is returned.
    zoneText = CString("\n(For zone: ") + zone + ")";
    const int method = methodOf(style);
    const char* engine = nullptr;
    const char* prog = nullptr;
    switch (method) {
    case geoEnums::INTERP_LAYER_KRIGING:
    // Both methods use the in-process name "Kriging" with no program file.
    case geoEnums::INTERP_FAST_KRIGING: engine = prog = "Kriging"; break;
    case geoEnums::INTERP_SGSIM:
        engine = "Sgsim";
        prog = style.usingBrenmorSGSim() ? "sgsim_brenmor.exe" : "sgsim.exe";
        break;
    case geoEnums::INTERP_SISIM:
        engine = "Sisim";
        prog = style.usingBrenmorSISim() ? "sisim_brenmor.exe" : "sisim.exe";
        break;
    case geoEnums::INTERP_KRIGING:
        engine = "Kt3d";
        prog = "kt3d.exe";
        break;
    case geoEnums::INTERP_INDICATOR_KRIGING:
        engine = "Ik3d";
        prog = "ik3d.exe";
        break;
    case geoEnums::INTERP_GRF_SIM: engine = prog = "GRFSim"; break;
    default: return false;
    }
    program = prog;
    // Engine, "_" and the converted name, cut to 20 characters: two names that agree in those
    // characters share every file.
    const CString base = (CString(engine) + "_" + str::convertToVariable(name)).Left(20);
    const auto named = [&base](const char* suffix) { return (base + suffix).str(); };
    params.datafl = named("_well.dat");
    params.outfl = named("_result.out");
    parFile = base + ".par";
    params.dbgfl = named(".dbg");
    params.transfl = named(".trn");
    params.smthfl = named("_distr.dat");
    params.keyoutfl = named("_keyout.dat");

    // Every optional file starts at "nofile", and only the options below give it a name.
    params.cutfl = params.bcvfl = params.lvccfl = params.lvafl = params.btfl = params.secfl = NO_FILE;
    // Cokriging takes precedence; otherwise kt3d gets a conditioning file.
    if (style.usingCokriging())
        params.secfl = named("_cokriging.dat");
    else if (method == geoEnums::INTERP_KRIGING)
        params.secfl = named("_cond.dat");
    if (style.usingLVA()) params.lvafl = named("_lva.dat");
    const mathEnums::InputType corrMode = style.getKriging().getCorrCoeffMode();
    // A locally varying coefficient file only for collocated cokriging from a property or surface,
    // and never for the two kriging engines.
    if (style.usingCOLC() && method != geoEnums::INTERP_KRIGING && method != geoEnums::INTERP_FAST_KRIGING &&
        (corrMode == mathEnums::INPUT_PROPERTY || corrMode == mathEnums::INPUT_SURFACE))
        params.lvccfl = named("_lvcc.dat");
    if (style.usingBT()) {
        params.btfl = named("_sec_bt.dat");
        const CrossPlot* crossPlot = style.getDistribution().getCrossPlot();
        // The cut file is named only when the cross plot has cuts on the secondary axis.
        if (crossPlot && crossPlot->hasCuts(crossPlotAxis(style))) params.cutfl = named("_distr.cut");
    }
    if (style.usingBCV()) params.bcvfl = named("_bcv.dat");

    if (style.usingBrenmorSISim()) {
        const Interpolate3Styles& facies = style.getFaciesStyles();
        const bool median = style.useMedianIK();
        makeFaciesFiles(
            style, base, "_lva.dat", [&](int i) { return median ? &style : facies.getAt(i); }, azimuthKey,
            params.lvaFiles, params.lvaWrite);
        makeFaciesFiles(
            style, base, "_lvcc.dat", [&](int i) { return facies.getAt(i); }, correlationKey, params.lvccFiles,
            params.lvccWrite);
    } else {
        // Cleared otherwise, so removeTempFiles finds no facies files from an earlier run.
        params.lvaFiles.clear();
        params.lvaWrite.clear();
        params.lvccFiles.clear();
        params.lvccWrite.clear();
    }
    commandLine = program + " " + parFile;
    return true;
}

void GsLibStrings::removeTempFiles() {
    const auto removeIfThere = [](const CString& name) {
        // Names that do not exist are skipped, so "nofile" slots and files never written cause no
        // error.
        if (sys::exists(name)) sys::remove(name, false);
    };
    for (const std::string* name : {&params.datafl}) removeIfThere(CString(*name));
    removeIfThere(parFile);
    for (const std::string* name : {&params.outfl, &params.dbgfl, &params.keyoutfl, &params.secfl, &params.transfl,
                                    &params.smthfl, &params.cutfl, &params.lvafl, &params.lvccfl, &params.bcvfl})
        removeIfThere(CString(*name));
    // Only the positions that created a file remove it, and the loop stops at the shorter vector.
    for (size_t i = 0; i < params.lvaFiles.size() && i < params.lvaWrite.size(); ++i)
        if (params.lvaWrite[i]) removeIfThere(CString(params.lvaFiles[i]));
    for (size_t i = 0; i < params.lvccFiles.size() && i < params.lvccWrite.size(); ++i)
        if (params.lvccWrite[i]) removeIfThere(CString(params.lvccFiles[i]));
}
