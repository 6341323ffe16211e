// Conditioning simulation of an adaptive channel: the in-process completion of unknown control points and the
// external simulation of the fairway and levee fields.
#include "celloria/facies/AdaptiveChannel.h"

#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fluvial {

namespace {

// The fixed seed gives ranSeq the same visiting order on every call with the same count of unknown
// points, so a completion is repeatable for the same input.
constexpr int kAdaptiveOrderSeed = 1234;
// The count of plain normal draws tried before getRandomExclusiveNormal turns to its tail draw.
constexpr int kAdaptiveNormalTries = 100;
// The floor of the kriging standard deviation: a kriged value of 0.02 is drawn with 0.1 instead,
// so a draw never collapses onto its estimate.
constexpr double kAdaptiveMinStd = 0.1;
constexpr double kAdaptiveDriftFloor = 0.01;

// The debug-file switches ("ignore all") of the two external routes; they last until the process ends.
bool adaptiveChannelIgnoreWarnings = false;
bool adaptiveChannelIgnoreErrors = false;
bool adaptiveLeveeIgnoreWarnings = false;
bool adaptiveLeveeIgnoreErrors = false;

// A 15-bit linear congruential generator private to one ranSeq call, so that the order depends on the seed
// alone and k never leaves 0 .. n - i - 1.
class AdaptiveOrderGenerator {
public:
    // A negative seed wraps into the unsigned state.
    explicit AdaptiveOrderGenerator(int seed) : state_(static_cast<uint32_t>(seed)) {}
    // The state steps modulo 2^32 and the result is bits 16 to 30, so every value lies in 0 ..
    // 32767.
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};

// Logs the text, marks the status as a modelling error and answers false, so a caller can fail
// with a single return statement.
bool adaptiveFail(FaciesStatus& status, const CString& text) {
    ms::errorLog(text);
    status.setModelingError(true);
    return false;
}

// Every control point written into the field at node (trunc x, trunc y).
void adaptiveWritePoints(const Points3* points, RegValGrid2* field) {
    // The x and y of each point are taken as node indices of the field, not as world coordinates.
    const Index2 nodes = field->getNode2Size();
    for (int n = 0; points && n < points->getSize(); ++n) {
        const Vertex3 p = points->getAt(n);
        if (!isDef(p.x) || !isDef(p.y) || !isDef(p.z)) continue;
        // Truncation goes toward zero, so a coordinate in (-1, 0) becomes -0, passes the test
        // below and lands on node 0. When several points share a node, the last one in the list
        // wins.
        const double x = std::trunc(p.x), y = std::trunc(p.y);
        if (x < 0.0 || y < 0.0 || x >= nodes.i || y >= nodes.j) continue;
        field->setValueAt(Index2(static_cast<int>(x), static_cast<int>(y)), p.z);
    }
}

}  // namespace

// Shuffles 0 .. n-1 into order in a Fisher-Yates manner. The first draw is thrown away. Each k is
// floor((n - i) * r / 32768) with r in 0 .. 32767, so it stays in 0 .. n-i-1. For n = 3, i = 0 and
// r = 20000, k = floor(60000 / 32768) = 1, so order[0] and order[1] swap. The last slot has
// nothing left to swap with. A count of zero or less, or a null order, leaves the array untouched.
void AdaptiveChannel::ranSeq(int seed, int n, int* order) {
    if (n <= 0 || !order) return;
    AdaptiveOrderGenerator generator(seed);
    generator.next();
    for (int i = 0; i < n; ++i) order[i] = i;
    for (int i = 0; i < n - 1; ++i) {
        const int k = static_cast<int>((static_cast<int64_t>(n - i) * generator.next()) / 32768);
        if (k != 0) std::swap(order[i], order[i + k]);
    }
}

// Answers a value outside the open band (lo, hi): v <= lo or v >= hi. Rejection sampling is tried
// only when it has a fair chance, that is, when the mean lies outside the band or three standard
// deviations reach past one of its ends. In every other case, and after 100 failed draws, the code
// takes the tail draw below.
double AdaptiveChannel::getRandomExclusiveNormal(double mean, double std, double lo, double hi) {
    if (mean < lo || mean > hi || 3.0 * std > std::fabs(mean - lo) || 3.0 * std > std::fabs(mean - hi)) {
        for (int n = 0; n < kAdaptiveNormalTries; ++n) {
            const double v = statsLib::getRandomNormal(mean, std);
            if (v <= lo || v >= hi) return v;
        }
    }
    // A tail beyond the nearer end; u stays inside (0, 1) so that ln(u) is negative and finite.
    const double u = std::clamp(rnd::getUniformDouble(0.0, 1.0), DBL_MIN, std::nextafter(1.0, 0.0));
    // ln(2.718) is just under 1, so t is close to std / -ln(u). For example, u = 0.368 gives t of
    // about std; u near 1 gives a very large t, and u near 0 gives t near 0. The tail starts at
    // the end nearer the mean, and a tie goes to hi.
    const double t = -std * std::log(2.718) / std::log(u);
    return std::fabs(mean - hi) <= std::fabs(mean - lo) ? hi + t : lo - t;
}

// Sequential Gaussian completion of the points whose z equals undefined. Defined points are packed
// first, in their input order, into the working arrays, d of them. The unknowns take slots d +
// order[m], so they are simulated in shuffled order. Each one is kriged from every entry before
// it, data and earlier simulations alike. The answer is false when nothing is unknown or a kriging
// system fails to solve. In both cases z is left as it came, because z is written only at the end.
bool AdaptiveChannel::singleSgsim(int n, double* x, double* y, double* z, double undefined, double rangeA,
                                  double rangeB, double angle) const {
    // The excluded band is plane plus or minus 1.1 times this factor. Its ends are turned into
    // Gaussian values by fairwayToGauss and divided by fairwayStd.
    const double w = helperLeveeFactor();
    std::vector<double> wx(n), wy(n), wz(n);
    std::vector<int> unknown;
    int d = 0;
    for (int i = 0; i < n; ++i) {
        if (z[i] == undefined) {
            unknown.push_back(i);
            continue;
        }
        wx[d] = x[i], wy[d] = y[i], wz[d] = z[i];
        ++d;
    }
    if (unknown.empty()) return false;
    std::vector<int> order(unknown.size());
    ranSeq(kAdaptiveOrderSeed, static_cast<int>(unknown.size()), order.data());
    for (size_t m = 0; m < unknown.size(); ++m) {
        wx[d + order[m]] = x[unknown[m]];
        wy[d + order[m]] = y[unknown[m]];
    }
    std::vector<double> storage;
    std::vector<double*> rows;
    std::vector<double> rhs, copy;
    for (int p = d; p < n; ++p) {
        double mean = 0.0, std = 1.0;
        // The first entry with no data before it has nothing to krige from, so it is drawn from
        // the standard normal (mean 0, std 1).
        if (p > 0) {
            // This is a square system of size p + 1 for the p conditioning entries. The row
            // pointers point into one contiguous buffer, and both are rebuilt at each step because
            // the system grows by one.
            storage.assign(static_cast<size_t>(p + 1) * (p + 1), 0.0);
            rows.resize(p + 1);
            for (int r = 0; r <= p; ++r) rows[r] = storage.data() + static_cast<size_t>(r) * (p + 1);
            rhs.assign(p + 1, 0.0);
            buildKrigA(rangeA, rangeB, angle, p, wx.data(), wy.data(), rows.data(), 1);
            buildKrigB(rangeA, rangeB, angle, p, wx.data(), wy.data(), rhs.data(), 1);
            // gaussJ leaves the weights in rhs, as getEstim reads them, so the original right-hand
            // side is kept for getStdv.
            copy = rhs;
            if (gaussJ(rows.data(), p + 1, rhs.data()) != 0) return false;
            mean = getEstim(p, rhs.data(), wz.data());
            std = std::max(getStdv(p, rhs.data(), copy.data()), kAdaptiveMinStd);
        }
        const double plane = modPlaneVal(Vertex3(wx[p], wy[p], 0.0));
        const double reach = 1.1 * w;
        const double lo = fairwayToGauss(plane - reach) / fairwayStd;
        const double hi = fairwayToGauss(plane + reach) / fairwayStd;
        // The standard deviation is narrowed to 0.75 of the kriged value before the draw.
        wz[p] = getRandomExclusiveNormal(mean, 0.75 * std, lo, hi);
    }
    // Maps each shuffled slot back to the input index of its unknown point.
    for (size_t m = 0; m < unknown.size(); ++m) z[unknown[m]] = wz[d + order[m]];
    return true;
}

// Equals 4 * leveeWidth / width + 1. For example, leveeWidth 50 and width 200 give 2 * 50 / 100 +
// 1 = 2. A non-positive width or levee width gives 1.
double AdaptiveChannel::helperLeveeFactor() const {
    return leveeWidth > 0.0 && width > 0.0 ? 2.0 * leveeWidth / (0.5 * width) + 1.0 : 1.0;
}

// Undefined z values become UNDEF_DOUBLE, the marker singleSgsim looks for. The ranges are
// amplitudeCells and twice that, along the channel angle in radians. On a false answer the points
// are left untouched; on success every z is written back, with defined ones keeping their value.
bool AdaptiveChannel::assignBySgsim(const FaciesHelper&, FaciesStatus&, int&, Interpolate3Style*, Points3* points) {
    if (!points) return false;
    const int n = points->getSize();
    std::vector<double> x(n), y(n), z(n);
    for (int i = 0; i < n; ++i) {
        const Vertex3 p = points->getAt(i);
        x[i] = p.x, y[i] = p.y, z[i] = isDef(p.z) ? p.z : UNDEF_DOUBLE;
    }
    if (!singleSgsim(n, x.data(), y.data(), z.data(), UNDEF_DOUBLE, amplitudeCells, 2.0 * amplitudeCells,
                     channelAngle.getRadians()))
        return false;
    for (int i = 0; i < n; ++i) points->setAt(-3, i, z[i]);
    return true;
}

// Sets up the external run step by step in a fixed order: file names, then grid, tails, variogram,
// search, kriging and expert settings. It then writes the data, keyout and parameter files, runs
// the program, checks its debug file and loads the result into the field. Each failure is logged,
// flags the status and answers false.
bool AdaptiveChannel::executeAdaptive(const FaciesHelper&, FaciesStatus& status, int&, Interpolate3Style* style,
                                      const Points3* points, RegValGrid2* field) {
    GsLibStrings run;
    if (!style || !field || !run.makeFileNames(*style, "Surface", "Surface"))
        return adaptiveFail(status, "ERROR: Unable to generate file names for Sgsim in adaptive channel modeling");
    if (!run.initialize(*style, *field, 1.0))
        return adaptiveFail(status, "ERROR: Unable to initialize Sgsim process in adaptive channel modeling");
    run.initializeTransfTails(*style, 0.0, 10.0);
    if (!run.initializeVariogram(*style))
        return adaptiveFail(status, "ERROR: Unable to initialize Sgsim process in adaptive channel modeling");
    run.initializeSearchRadius(*style);
    run.initializeKriging(*style);
    if (!run.initializeExpert(*style))
        return adaptiveFail(status, "ERROR: Unable to initialize Sgsim process in adaptive channel modeling");
    run.setAutoRemoveTempFiles(true);
    GeoEASKit kit(static_cast<PillarGrid2*>(nullptr), nullptr, "Surface", 0, 0);
    if (!kit.setTmpDirectory())
        return adaptiveFail(status, "ERROR: Unable to set temporary directory for Sgsim in adaptive channel modeling");
    run.removeTempFiles();
    if (points) {
        if (!kit.savePoints(CString(run.params.datafl.c_str()), points, field->getOrigin()))
            return adaptiveFail(status, "ERROR: Unable to save points for Sgsim in adaptive channel modeling");
    } else {
        // Without points no data file is written; the parameters name a data file that does not
        // exist.
        run.params.datafl = "NOT_EXISTING";
    }
    // The program simulates the nodes its keyout file marks: every node of the field.
    bool any = false;
    if (!kit.saveKeyout(CString(run.params.keyoutfl.c_str()), field, &any))
        return adaptiveFail(status, "ERROR: Unable to save points for Sgsim in adaptive channel modeling");
    if (!SgSimAlg::saveParameters(run.parFile, run, false, false, false))
        return adaptiveFail(status, "ERROR: Unable to save parameters for Sgsim in adaptive channel modeling");
    if (!kit.runGsLib(run.program, run.parFile, true))
        return adaptiveFail(status, "ERROR: Unable to start " + run.program + " for adaptive channel modeling");
    // The process-wide switches are passed by pointer, so an "ignore all" choice made here holds
    // for later calls.
    if (!kit.checkDbgFile(CString(run.params.dbgfl.c_str()),
                          "The debug file produced by the '" + run.program + "' program reported", run.remarks,
                          &adaptiveChannelIgnoreWarnings, &adaptiveChannelIgnoreErrors))
        return adaptiveFail(status, "ERROR: Unable to check debug file from Sgsim in adaptive channel modeling");
    if (!kit.loadSurface(CString(run.params.outfl.c_str()), field, nullptr, false))
        return adaptiveFail(status, "ERROR: running " + run.program + " for adaptive channel modeling");
    // The files go before the kit ends, so that its run folder goes with them.
    run.removeTempFiles();
    field->postProcess(1, true, false);
    // The control points are written last, so their values replace the simulated ones at their
    // nodes.
    adaptiveWritePoints(points, field);
    return true;
}

// With levees off, the answer is false and nothing is logged. Otherwise the run follows the same
// steps as executeAdaptive with shortened variogram ranges.
bool AdaptiveChannel::executeAdaptiveLevee(const FaciesHelper& helper, FaciesStatus& status, int&,
                                           Interpolate3Style* style, const Points3* points, float drift,
                                           RegValGrid2* field) {
    if (!helper.useLevee) return false;
    if (!style || !field)
        return adaptiveFail(status, "ERROR: Unable make file names for Sgsim in adaptive levee modeling");
    // A negative drift would make the ranges negative or infinite.
    const double divisor = std::max(static_cast<double>(drift), 0.0) + kAdaptiveDriftFloor;
    const Vertex3 range = style->getVariogram().getRange();
    // The x and y ranges are divided in place on the style's variogram, and the change stays after
    // return. For example, drift 0.99 gives a divisor of 1.0 and no change, while drift 0 gives
    // 0.01 and ranges 100 times longer.
    style->getVariogram().setRange(Vertex3(range.x / divisor, range.y / divisor, range.z));
    GsLibStrings run;
    if (!run.makeFileNames(*style, "Surface", "Surface"))
        return adaptiveFail(status, "ERROR: Unable make file names for Sgsim in adaptive levee modeling");
    if (!run.initialize(*style, *field, 1.0))
        return adaptiveFail(status, "ERROR: Unable initialize Sgsim in adaptive levee modeling");
    run.initializeTransfTails(*style, 0.0, 10.0);
    if (!run.initializeVariogram(*style))
        return adaptiveFail(status, "ERROR: Unable initialize Sgsim in adaptive levee modeling");
    run.initializeSearchRadius(*style);
    run.initializeKriging(*style);
    if (!run.initializeExpert(*style))
        return adaptiveFail(status, "ERROR: Unable initialize Sgsim in adaptive levee modeling");
    // Each kit's run folder is fresh: there is nothing of an earlier run to remove. The files stay in the
    // folder the log names.
    GeoEASKit kit(static_cast<PillarGrid2*>(nullptr), nullptr, "Surface", 0, 0);
    if (!kit.setTmpDirectory())
        return adaptiveFail(status, "ERROR: Unable to set temporary directory for Sgsim in adaptive levee modeling");
    if (!kit.savePoints(CString(run.params.datafl.c_str()), points, field->getOrigin()))
        return adaptiveFail(status, "ERROR: Unable save points for Sgsim in adaptive levee modeling");
    bool any = false;
    if (!kit.saveKeyout(CString(run.params.keyoutfl.c_str()), field, &any))
        return adaptiveFail(status, "ERROR: Unable save points for Sgsim in adaptive levee modeling");
    if (!SgSimAlg::saveParameters(run.parFile, run, false, false, false))
        return adaptiveFail(status, "ERROR: Unable save parameters for Sgsim in adaptive levee modeling");
    if (!kit.runGsLib(run.program, run.parFile, true))
        return adaptiveFail(status, "ERROR: Unable to start " + run.program + " in adaptive levee modeling");
    if (!kit.checkDbgFile(CString(run.params.dbgfl.c_str()),
                          "The debug file produced by the '" + run.program + "' program reported", run.remarks,
                          &adaptiveLeveeIgnoreWarnings, &adaptiveLeveeIgnoreErrors))
        return adaptiveFail(status, "ERROR: Unable check debug file from Sgsim in adaptive levee modeling");
    if (!kit.loadSurface(CString(run.params.outfl.c_str()), field, nullptr, false))
        return adaptiveFail(status, "ERROR: running " + run.program + " in adaptive levee modeling");
    field->postProcess(1, true, false);
    adaptiveWritePoints(points, field);
    return true;
}

}  // namespace fluvial
