/*
 * Connects the host's grid and point-data interfaces to the core geostatistics routines for
 * kriging, indicator kriging, Gaussian simulation and indicator simulation. Each public entry
 * first passes through a test hook that records its arguments and can force a failure. Then
 * prepare reads the output grid's shape, the optional cell centres, the keyout mask and the wells
 * into a RunInput, the core routine runs, and the results are written back. Engine layers run
 * opposite to adapter layers throughout. The only shared state is the process-wide hook record,
 * guarded by a mutex. Entries inside the namespace hand back an error text, while the global kt3d,
 * ik3d, sgsim and sisim log an ERROR line instead.
 */
#include "host/geostat/GeostatEngine.h"

#include "host/geostat/GeostatCore.h"
#include "host/math/Undef.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <mutex>

namespace Qmk::Geostat {

namespace {

// Written to output grids for nodes the core visited but could not estimate (a state other than 0
// or 1). Working grids get UNDEF_FLOAT instead.
constexpr float ENGINE_UNEST = -999.0f;

// Armed and text are set by failNextCall and consumed by the next entry that runs. Last holds the
// most recent call's parameters and pointer slots. Inspector, when set, sees each call as it is
// recorded.
struct HookState {
    std::mutex lock;
    bool armed = false;
    std::string text;
    engineHooks::CallRecord last;
    std::function<void(const engineHooks::CallRecord&)> inspector;
};

// A function-local static is built on first use, and its construction is thread-safe since C++11.
HookState& hookState() {
    static HookState state;
    return state;
}

// Records the call; true when the test switch fails it (error set).
// `secondaries` holds `count` entries (none without an array).
bool failedByHook(const char* entry, const GsLibParams& params, std::initializer_list<const void*> slots,
                  std::string& error, IGridData* const* secondaries = nullptr, size_t count = 0) {
    HookState& h = hookState();
    std::function<void(const engineHooks::CallRecord&)> inspector;
    engineHooks::CallRecord record;
    {
        // The call is recorded even when the hook then fails it. When secondaries is null, all
        // count entries stay null.
        std::lock_guard<std::mutex> guard(h.lock);
        h.last.entry = entry;
        h.last.params = params;
        h.last.slots.assign(slots.begin(), slots.end());
        h.last.secondaries.assign(count, nullptr);
        for (size_t n = 0; secondaries && n < count; ++n) h.last.secondaries[n] = secondaries[n];
        inspector = h.inspector;
        // The copy is taken under the lock so the inspector sees a consistent snapshot even if
        // another thread records a call meanwhile.
        if (inspector) record = h.last;
    }
    // Outside the lock: the inspector may ask for the record again.
    if (inspector) inspector(record);
    // The switch is one-shot: the first entry after failNextCall fails and disarms it, and later
    // entries run normally.
    std::lock_guard<std::mutex> guard(h.lock);
    if (!h.armed) return false;
    h.armed = false;
    error = h.text;
    return true;
}

// The adapters' frame: output columns and layers; engine layer kz is adapter layer kmax - kz.
struct Frame {
    // Example: kmin 1 and kmax 10 give engine layer 0 as adapter layer 10, and engine layer 9 as
    // adapter layer 1.
    int ni = 0, nj = 0, kmin = 0, kmax = 0;
    int layer(int kz) const { return kmax - kz; }
};

// Checks the output grid against the parameters, fills the GridDef and Frame, and with useXYZ
// gathers the cell centres. Nodes are marked unusable when their centre is undefined.
bool readGrid(const GsLibParams& p, const IGridData* output, core::GridDef& grid, Frame& frame,
              std::vector<uint8_t>& usable, double origin[3], std::string& error) {
    if (!output) {
        error = "No output grid";
        return false;
    }
    frame.ni = output->getNoCellsI();
    frame.nj = output->getNoCellsJ();
    frame.kmin = output->getMinK();
    frame.kmax = output->getMaxK();
    // Computed in long long so kmax - kmin + 1 cannot overflow int. Example: kmin 1 and kmax 10
    // give nz 10, and p.nz must equal it.
    const long long nz = static_cast<long long>(frame.kmax) - frame.kmin + 1;
    if (frame.ni <= 0 || frame.nj <= 0 || nz <= 0) {
        error = "The output grid has no cells";
        return false;
    }
    if (p.nx != frame.ni || p.ny != frame.nj || p.nz != nz) {
        error = "The grid of the parameters (" + std::to_string(p.nx) + " x " + std::to_string(p.ny) + " x " +
                std::to_string(p.nz) + ") differs from the output grid (" + std::to_string(frame.ni) + " x " +
                std::to_string(frame.nj) + " x " + std::to_string(nz) + ")";
        return false;
    }
    // Written as !(x > 0) so NaN increments are rejected along with zero and negative ones.
    if (!(p.xinc > 0) || !(p.yinc > 0) || !(p.zinc > 0)) {
        error = "The cell increments must be positive";
        return false;
    }
    grid.nx = p.nx;
    grid.ny = p.ny;
    grid.nz = p.nz;
    grid.xinc = p.xinc;
    grid.yinc = p.yinc;
    grid.zinc = p.zinc;
    // Every node starts usable. Only the useXYZ pass below can clear a node.
    usable.assign(grid.size(), 1);
    origin[0] = origin[1] = origin[2] = 0.0;
    // Without useXYZ, grid.xyz stays empty and the origin stays at zero.
    if (!p.useXYZ) return true;
    grid.xyz.assign(3 * grid.size(), 0.0);
    bool haveOrigin = false;
    for (size_t n = 0; n < grid.size(); ++n) {
        int i, j, k;
        grid.ijk(n, i, j, k);
        double c[3];
        output->getCellCenter(i, j, frame.layer(k), &c[0], &c[1], &c[2]);
        if (!isDef(c[0]) || !isDef(c[1]) || !isDef(c[2])) {
            usable[n] = 0;
            continue;
        }
        // The origin is the first node in engine order whose three coordinates are all defined.
        // Example: first centre (500100, 6200050, 1500) and another at (500150, 6200050, 1490)
        // give stored (50, 0, -10).
        if (!haveOrigin) {
            origin[0] = c[0];
            origin[1] = c[1];
            origin[2] = c[2];
            haveOrigin = true;
        }
        for (int a = 0; a < 3; ++a) grid.xyz[3 * n + size_t(a)] = c[a] - origin[a];
    }
    return true;
}

// The mask starts from usable, so with no keyout every usable node is active. A keyout value of 0
// in attribute 0 switches a node off, and no keyout value can switch an unusable node back on.
void readKeyout(const IGridData* keyout, const core::GridDef& grid, const Frame& frame,
                const std::vector<uint8_t>& usable, std::vector<uint8_t>& mask) {
    mask = usable;
    if (!keyout) return;
    for (size_t n = 0; n < grid.size(); ++n) {
        int i, j, k;
        grid.ijk(n, i, j, k);
        if (keyout->getIntValueAt(i, j, frame.layer(k), 0) == 0) mask[n] = 0;
    }
}

// A null source leaves values empty. Callers test its size against grid.size() to tell whether a
// grid was given.
void readValues(const IGridData* source, const core::GridDef& grid, const Frame& frame, int attr,
                std::vector<float>& values) {
    values.clear();
    if (!source) return;
    values.resize(grid.size());
    for (size_t n = 0; n < grid.size(); ++n) {
        int i, j, k;
        grid.ijk(n, i, j, k);
        values[n] = source->getFloatValueAt(i, j, frame.layer(k), attr);
    }
}

// Wells whose attribute 0 is undefined are skipped. With useXYZ, coordinates are shifted by the
// same origin as the cell centres, so data and nodes share one frame; otherwise the unit
// coordinates are used.
void readWells(const IPointData* wells, const GsLibParams& p, const core::GridDef& grid, const Frame& frame,
               const double origin[3], std::vector<core::Datum>& data) {
    data.clear();
    if (!wells) return;
    const int count = wells->getNoData();
    const bool withSecondary = wells->getNoAttr() >= 2;
    for (int n = 0; n < count; ++n) {
        core::Datum d;
        d.value = wells->getFloatValue(n, 0);
        if (!isDef(d.value)) continue;
        if (p.useXYZ) {
            d.x = wells->getX(n) - origin[0];
            d.y = wells->getY(n) - origin[1];
            d.z = wells->getZ(n) - origin[2];
        } else {
            d.x = wells->getUnitX(n);
            d.y = wells->getUnitY(n);
            d.z = wells->getUnitZ(n);
        }
        const int i = wells->getI(n), j = wells->getJ(n);
        // The well's layer is flipped as in Frame::layer, in long long to avoid overflow. A well
        // outside the grid keeps the Datum's default node.
        const long long kz = static_cast<long long>(frame.kmax) - wells->getK(n);
        if (i >= 0 && j >= 0 && kz >= 0 && i < grid.nx && j < grid.ny && kz < grid.nz)
            d.node = static_cast<long long>(grid.index(i, j, static_cast<int>(kz)));
        // A second attribute, when present, becomes the datum's secondary value.
        d.secondary = withSecondary ? double(wells->getFloatValue(n, 1)) : UNDEF_DOUBLE;
        data.push_back(d);
    }
}

bool hasData(const IPointData* wells) { return wells && wells->getNoData() > 0; }

// Nothing is logged when no node was singular.
void warnSingular(const char* entry, int singular) {
    if (singular <= 0) return;
    ms::warningLog(CString((std::string("WARNING: ") + entry + ": " + std::to_string(singular) +
                            " nodes left unestimated by a singular kriging system")
                               .c_str()));
}

// A simulation some of whose nodes had no locally varying mean says how many, as a singular system is reported.
void warnWithoutMean(const char* entry, const core::SimulationOutput& out, double skmean) {
    // An empty text means no node lacked a mean, and then nothing is logged.
    const std::string holes = core::withoutMeanWarning(out, skmean, "");
    if (!holes.empty()) ms::warningLog(CString((std::string("WARNING: ") + entry + ": " + holes).c_str()));
}

// The entries without an error text of their own say why they fail on an "ERROR" line (a cancel, the user's own
// doing, without one); false.
bool failWithErrorLine(const char* entry, const std::string& error) {
    // Returns false in every case so callers can write run(...) || failWithErrorLine(...). An
    // empty error or "Cancelled" logs nothing.
    if (!error.empty() && error != "Cancelled")
        ms::errorLog(CString((std::string("ERROR: ") + entry + ": " + error).c_str()));
    return false;
}

// Nodes with state 0 are left untouched and keep whatever the grid held. State 1 writes the
// estimate, and any other state writes ENGINE_UNEST. Variance goes to attribute 1 only when the
// output has a second attribute.
void writeKriging(IGridData* output, const core::GridDef& grid, const Frame& frame, const core::KrigingOutput& out) {
    const bool withVariance = output->getNoAttr() >= 2;
    for (size_t n = 0; n < grid.size(); ++n) {
        if (out.state[n] == 0) continue;
        int i, j, k;
        grid.ijk(n, i, j, k);
        const bool ok = out.state[n] == 1;
        output->setFloatValueAt(i, j, frame.layer(k), 0, ok ? out.estimate[n] : ENGINE_UNEST);
        if (withVariance) output->setFloatValueAt(i, j, frame.layer(k), 1, ok ? out.variance[n] : ENGINE_UNEST);
    }
}

// Shared set-up of the grid entries: grid, keyout, wells.
struct Prepared {
    core::RunInput input;
    Frame frame;
    double origin[3] = {};
};

// The order is required: readGrid fills the grid, frame, origin and usable flags that readKeyout
// and readWells then use.
bool prepare(const GsLibParams& p, IPointData* wells, const IGridData* keyout, const IGridData* output, Prepared& prep,
             std::string& error) {
    std::vector<uint8_t> usable;
    if (!readGrid(p, output, prep.input.grid, prep.frame, usable, prep.origin, error)) return false;
    readKeyout(keyout, prep.input.grid, prep.frame, usable, prep.input.keyout);
    readWells(wells, p, prep.input.grid, prep.frame, prep.origin, prep.input.data);
    return true;
}

// Shared body of krigingByLayer and kt3d. The secondary grid is read only for ktype 2 or 4;
// otherwise input.secondary stays empty.
bool runKriging(const char* entry, const GsLibParams& p, IPointData* wells, IGridData* keyout, IGridData* secondary,
                IGridData* output, bool flat, std::string& error) {
    if (!hasData(wells)) {
        error = "No conditioning data";
        return false;
    }
    Prepared prep;
    if (!prepare(p, wells, keyout, output, prep, error)) return false;
    if (p.ktype == 2 || p.ktype == 4) readValues(secondary, prep.input.grid, prep.frame, 0, prep.input.secondary);
    core::KrigingOutput out;
    if (!core::krigeGrid(p, prep.input, flat, out, error)) return false;
    writeKriging(output, prep.input.grid, prep.frame, out);
    warnSingular(entry, out.singular);
    return true;
}

}  // namespace

namespace engineHooks {

// Arming again before a call consumes the switch just replaces the text.
void failNextCall(const std::string& errorText) {
    HookState& h = hookState();
    std::lock_guard<std::mutex> guard(h.lock);
    h.armed = true;
    h.text = errorText;
}

// Returns a copy, so the caller's record does not change with later calls.
CallRecord lastCall() {
    HookState& h = hookState();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.last;
}

void setInspector(std::function<void(const CallRecord&)> inspector) {
    HookState& h = hookState();
    std::lock_guard<std::mutex> guard(h.lock);
    h.inspector = std::move(inspector);
}

// Resets the switch, the record and the inspector together.
void clear() {
    HookState& h = hookState();
    std::lock_guard<std::mutex> guard(h.lock);
    h.armed = false;
    h.text.clear();
    h.last = CallRecord();
    h.inspector = nullptr;
}

}  // namespace engineHooks

// Runs with no keyout and no secondary, and passes flat as true to krigeGrid.
bool krigingByLayer(const GsLibParams& params, IPointData* wells, IGridData* output, std::string& error) {
    if (failedByHook("krigingByLayer", params, {wells, output}, error)) return false;
    return runKriging("krigingByLayer", params, wells, nullptr, nullptr, output, true, error);
}

bool fastKriging(const GsLibParams& params, IPointData* wells, IGridData* keyout, IGridData* secondary,
                 IGridData* working, IGridData* output, std::string& error) {
    if (failedByHook("fastKriging", params, {wells, keyout, secondary, working, output}, error)) return false;
    // Moments mode needs ktype 4 and a working grid with at least two attributes, to hold the mean
    // and the variance.
    const bool moments = working && working->getNoAttr() >= 2 && params.ktype == 4;
    Prepared prep;
    // Recombines the primary-only mean (attribute 0) and variance (attribute 1) that the search
    // path below left in the working grid. Wells are not read here, so no data check is made.
    if (moments && params.cokrigingOnly) {
        // Recombination of the kept primary-only moments with the secondary: no search.
        if (!prepare(params, nullptr, keyout, output, prep, error)) return false;
        if (!secondary || !(params.secVariance > 0)) {
            error = "Collocated cokriging needs the secondary grid and a positive secondary variance";
            return false;
        }
        if (!core::Covariance::check(params.variogram, error)) return false;
        // C0 is the variogram's sill. The secondary is standardised before the update; example:
        // secMean 2, secVariance 4 and sec 5 give (5 - 2) / 2 = 1.5.
        const double c0 = core::Covariance(params.variogram).sill();
        const double sd = std::sqrt(params.secVariance);
        const core::GridDef& grid = prep.input.grid;
        core::KrigingOutput out;
        out.estimate.assign(grid.size(), UNDEF_FLOAT);
        out.variance.assign(grid.size(), UNDEF_FLOAT);
        out.state.assign(grid.size(), 0);
        for (size_t n = 0; n < grid.size(); ++n) {
            if (!prep.input.keyout[n]) continue;
            int i, j, k;
            grid.ijk(n, i, j, k);
            const int layer = prep.frame.layer(k);
            const float m = working->getFloatValueAt(i, j, layer, 0);
            const float v = working->getFloatValueAt(i, j, layer, 1);
            // State 2 is set first, so a cell with missing moments gets ENGINE_UNEST from
            // writeKriging. A cell with an undefined secondary keeps its stored moments unchanged.
            out.state[n] = 2;
            if (!isDef(m) || !isDef(v)) continue;
            const float sec = secondary->getFloatValueAt(i, j, layer, 0);
            double mean = m, variance = v;
            if (isDef(sec))
                core::bayesianUpdate(m, v, c0, params.skmean, (sec - params.secMean) / sd, params.rho, mean, variance);
            out.estimate[n] = static_cast<float>(mean);
            out.variance[n] = static_cast<float>(variance);
            out.state[n] = 1;
        }
        writeKriging(output, grid, prep.frame, out);
        return true;
    }
    if (!hasData(wells)) {
        error = "No conditioning data";
        return false;
    }
    if (!prepare(params, wells, keyout, output, prep, error)) return false;
    const core::GridDef& grid = prep.input.grid;
    if (params.ktype == 2 || params.ktype == 4) readValues(secondary, grid, prep.frame, 0, prep.input.secondary);
    // The check comes after readValues because an absent secondary shows only as an empty vector.
    if (moments && (prep.input.secondary.size() != grid.size() || !(params.secVariance > 0))) {
        error = "Collocated cokriging needs the secondary grid and a positive secondary variance";
        return false;
    }
    GsLibParams primary = params;
    // In moments mode the search runs with ktype 0 instead of 4, giving primary-only moments. The
    // secondary is applied afterwards through bayesianUpdate.
    if (moments) primary.ktype = 0;
    core::KrigingOutput out;
    if (!core::krigeGrid(primary, prep.input, false, out, error)) return false;
    // The working grid keeps the moments from before the secondary update, with UNDEF_FLOAT where
    // no estimate exists. A later cokrigingOnly call reads them back.
    if (working) {
        const int attrs = working->getNoAttr();
        for (size_t n = 0; n < grid.size(); ++n) {
            if (out.state[n] == 0) continue;
            int i, j, k;
            grid.ijk(n, i, j, k);
            const bool ok = out.state[n] == 1;
            working->setFloatValueAt(i, j, prep.frame.layer(k), 0, ok ? out.estimate[n] : UNDEF_FLOAT);
            if (attrs >= 2) working->setFloatValueAt(i, j, prep.frame.layer(k), 1, ok ? out.variance[n] : UNDEF_FLOAT);
        }
    }
    // Only estimated nodes with a defined secondary are updated; the rest keep the primary
    // estimate.
    if (moments) {
        const double c0 = core::Covariance(params.variogram).sill();
        const double sd = std::sqrt(params.secVariance);
        for (size_t n = 0; n < grid.size(); ++n) {
            if (out.state[n] != 1 || !isDef(prep.input.secondary[n])) continue;
            double mean, variance;
            core::bayesianUpdate(out.estimate[n], out.variance[n], c0, params.skmean,
                                 (prep.input.secondary[n] - params.secMean) / sd, params.rho, mean, variance);
            out.estimate[n] = static_cast<float>(mean);
            out.variance[n] = static_cast<float>(variance);
        }
    }
    writeKriging(output, grid, prep.frame, out);
    warnSingular("fastKriging", out.singular);
    return true;
}

namespace {

// Simulation inputs from the secondaries array of five grids.
void readSecondaries(const GsLibParams& p, IGridData* const* secondaries, Prepared& prep) {
    // The array must hold five grids. Slot 0 is btSecondary, slot 1 is secondary (read only for
    // ktype 2 or 4), slot 2 is azimuth, slot 3 is correlation and slot 4 is visitOrder. A null
    // slot leaves its vector empty.
    if (!secondaries) return;
    const core::GridDef& grid = prep.input.grid;
    readValues(secondaries[0], grid, prep.frame, 0, prep.input.btSecondary);
    if (p.ktype == 2 || p.ktype == 4) readValues(secondaries[1], grid, prep.frame, 0, prep.input.secondary);
    readValues(secondaries[2], grid, prep.frame, 0, prep.input.azimuth);
    readValues(secondaries[3], grid, prep.frame, 0, prep.input.correlation);
    readValues(secondaries[4], grid, prep.frame, 0, prep.input.visitOrder);
}

// Values are written as the core returned them, with no ENGINE_UNEST substitution. State 0 nodes
// are left untouched.
void writeSimulation(IGridData* output, const core::GridDef& grid, const Frame& frame,
                     const core::SimulationOutput& out) {
    for (size_t n = 0; n < grid.size(); ++n) {
        if (out.state[n] == 0) continue;
        int i, j, k;
        grid.ijk(n, i, j, k);
        output->setFloatValueAt(i, j, frame.layer(k), 0, out.value[n]);
    }
}

}  // namespace

bool GRFSim(const GsLibParams& params, IPointData* wells, IGridData* keyout, IGridData* const* secondaries,
            IGridData* working, IGridData* output, std::string& error) {
    if (failedByHook("GRFSim", params, {wells, keyout, secondaries, working, output}, error, secondaries,
                     secondaries ? 5 : 0))
        return false;
    // Moments mode needs ktype 4 and at least three working attributes: mean, variance and
    // deviate.
    const bool moments = working && working->getNoAttr() >= 3 && params.ktype == 4;
    Prepared prep;
    if (!prepare(params, wells, keyout, output, prep, error)) return false;
    readSecondaries(params, secondaries, prep);
    const core::GridDef& grid = prep.input.grid;
    // Rebuilds each value as mean + sqrt(variance) * z from stored moments, after a collocated
    // update. Example: mean 0.2, variance 0.64 and z 1.5 give 0.2 + 0.8 * 1.5 = 1.4. Cells with
    // any stored moment undefined keep their previous output.
    if (moments && params.cokrigingOnly) {
        if (prep.input.secondary.size() != grid.size() || !(params.secVariance > 0)) {
            error = "Collocated cokriging needs the secondary grid and a positive secondary variance";
            return false;
        }
        if (!core::Covariance::check(params.variogram, error)) return false;
        const double c0 = core::Covariance(params.variogram).sill();
        const double sd = std::sqrt(params.secVariance);
        for (size_t n = 0; n < grid.size(); ++n) {
            if (!prep.input.keyout[n]) continue;
            int i, j, k;
            grid.ijk(n, i, j, k);
            const int layer = prep.frame.layer(k);
            const float m = working->getFloatValueAt(i, j, layer, 0);
            const float v = working->getFloatValueAt(i, j, layer, 1);
            const float z = working->getFloatValueAt(i, j, layer, 2);
            if (!isDef(m) || !isDef(v) || !isDef(z)) continue;
            double mean = m, variance = v;
            if (isDef(prep.input.secondary[n]))
                core::bayesianUpdate(m, v, c0, params.skmean, (prep.input.secondary[n] - params.secMean) / sd,
                                     params.rho, mean, variance);
            output->setFloatValueAt(i, j, layer, 0, doubleToFloat(mean + std::sqrt(variance) * z));
        }
        return true;
    }
    // The library hands GRFSim its locally varying mean in normal scores already: it holds the data's transform.
    GsLibParams block = params;
    block.itrt = 0;
    core::SimulationOutput out;
    if (!core::simulateGaussian(block, prep.input, working != nullptr, out, error)) return false;
    // The warning uses the caller's skmean, while the core ran with the modified copy.
    warnWithoutMean("GRFSim", out, params.skmean);
    // Writes as many of mean, variance, deviate and recombined value as the working grid has
    // attributes. The recombined value is UNDEF_FLOAT when any part is undefined. The
    // cokrigingOnly path above reads attributes 0 to 2 back.
    if (working) {
        const int attrs = working->getNoAttr();
        for (size_t n = 0; n < grid.size(); ++n) {
            if (out.state[n] == 0) continue;
            int i, j, k;
            grid.ijk(n, i, j, k);
            const int layer = prep.frame.layer(k);
            const float m = out.mean[n], v = out.variance[n], z = out.deviate[n];
            working->setFloatValueAt(i, j, layer, 0, m);
            if (attrs >= 2) working->setFloatValueAt(i, j, layer, 1, v);
            if (attrs >= 3) working->setFloatValueAt(i, j, layer, 2, z);
            if (attrs >= 4)
                working->setFloatValueAt(
                    i, j, layer, 3,
                    isDef(m) && isDef(v) && isDef(z) ? doubleToFloat(m + std::sqrt(v) * z) : UNDEF_FLOAT);
        }
    }
    writeSimulation(output, grid, prep.frame, out);
    return true;
}

}  // namespace Qmk::Geostat

using namespace Qmk::Geostat;

bool kt3d(const GsLibParams& params, IPointData* wells, IGridData* keyout, IGridData* secondary, IGridData* output) {
    std::string error;
    // A failure forced by the hook returns false without an ERROR line.
    if (failedByHook("kt3d", params, {wells, keyout, secondary, output}, error)) return false;
    return runKriging("kt3d", params, wells, keyout, secondary, output, false, error) ||
           failWithErrorLine("kt3d", error);
}

bool ik3d(const GsLibParams& params, IPointData* wells, IGridData* keyout, IGridData* indicators) {
    std::string error;
    if (failedByHook("ik3d", params, {wells, keyout, indicators}, error)) return false;
    // Returns false without any message when there are no wells or none hold data.
    if (!hasData(wells)) return false;
    Prepared prep;
    core::IndicatorOutput out;
    if (!prepare(params, wells, keyout, indicators, prep, error) ||
        !core::indicatorKrige(params, prep.input, out, error))
        return failWithErrorLine("ik3d", error);
    const core::GridDef& grid = prep.input.grid;
    // Probabilities are stored node by node. Example: with ncat 3, node 4 and category 2 are at
    // index 4 * 3 + 2 = 14. Category c goes to attribute c of the indicators grid, which also
    // serves as the output grid that prepare reads.
    const size_t ncat = size_t(params.ncat);
    for (size_t n = 0; n < grid.size(); ++n) {
        if (out.state[n] == 0) continue;
        int i, j, k;
        grid.ijk(n, i, j, k);
        for (size_t c = 0; c < ncat; ++c)
            indicators->setFloatValueAt(i, j, prep.frame.layer(k), static_cast<int>(c),
                                        out.state[n] == 1 ? out.probabilities[n * ncat + c] : ENGINE_UNEST);
    }
    return true;
}

bool sgsim(const GsLibParams& params, IPointData* wells, IBaseData* distribution, IBaseData* cuts, IGridData* keyout,
           IGridData* const* secondaries, IGridData* output) {
    std::string error;
    if (failedByHook("sgsim", params, {wells, distribution, cuts, keyout, secondaries, output}, error, secondaries,
                     secondaries ? 5 : 0))
        return false;
    Prepared prep;
    if (!prepare(params, wells, keyout, output, prep, error)) return failWithErrorLine("sgsim", error);
    readSecondaries(params, secondaries, prep);
    // The reference distribution is used only when ismooth is 1. icolvr and icolwt are 1-based
    // columns: icolwt 0 gives wt -1, and outside itrans 2 every weight is then 1.0.
    if (distribution && params.ismooth == 1) {
        const int vr = params.icolvr - 1, wt = params.icolwt - 1;
        for (int n = 0; n < distribution->getNoData(); ++n) {
            prep.input.refValues.push_back(distribution->getFloatValue(n, vr));
            // With itrans 2 the weight column is read as the reference secondary, and every weight
            // is 1.0.
            if (params.itrans == 2) {
                prep.input.refSecondary.push_back(distribution->getFloatValue(n, wt));
                prep.input.refWeights.push_back(1.0);
            } else {
                prep.input.refWeights.push_back(wt >= 0 ? double(distribution->getFloatValue(n, wt)) : 1.0);
            }
        }
    }
    // Undefined cut values are skipped.
    if (cuts)
        for (int n = 0; n < cuts->getNoData(); ++n) {
            const float c = cuts->getFloatValue(n, 0);
            if (isDef(c)) prep.input.cuts.push_back(c);
        }
    core::SimulationOutput out;
    // Unlike GRFSim, the parameters go to the core unchanged and no working flag is set.
    if (!core::simulateGaussian(params, prep.input, false, out, error)) return failWithErrorLine("sgsim", error);
    warnWithoutMean("sgsim", out, params.skmean);
    writeSimulation(output, prep.input.grid, prep.frame, out);
    return true;
}

bool sisim(const GsLibParams& params, IPointData* wells, IBaseData* unused, IGridData* keyout,
           IGridData* const* secondaries, IGridData* output) {
    std::string error;
    // The array holds 5 entries per category position (none recorded when the categories do not match).
    std::vector<int> recorded;
    std::string unmatched;
    // This first call only sizes the recorded array. Its error text goes to unmatched and is not
    // reported; the second call below reports it.
    core::categoryPositions(params, recorded, unmatched);
    // The grids come five per category position. Example: positions {0, 2, 1} give a maximum of 2,
    // so 5 * 3 = 15 entries are recorded.
    const size_t entries = recorded.empty() ? 0 : 5 * size_t(*std::max_element(recorded.begin(), recorded.end()) + 1);
    if (failedByHook("sisim", params, {wells, unused, keyout, secondaries, output}, error, secondaries,
                     secondaries ? entries : 0))
        return false;
    Prepared prep;
    std::vector<int> positions;
    if (!prepare(params, wells, keyout, output, prep, error) || !core::categoryPositions(params, positions, error))
        return failWithErrorLine("sisim", error);
    const core::GridDef& grid = prep.input.grid;
    const size_t ncat = size_t(params.ncat);
    if (secondaries) {
        // Slot 1 holds the prior probabilities, one attribute per category, stored by category as
        // prior[c][n].
        if (IGridData* prior = secondaries[1]) {
            prep.input.prior.assign(ncat, std::vector<float>(grid.size(), UNDEF_FLOAT));
            for (size_t n = 0; n < grid.size(); ++n) {
                int i, j, k;
                grid.ijk(n, i, j, k);
                // Attribute 0 first: it recomputes the cell's probabilities.
                for (size_t c = 0; c < ncat; ++c)
                    prep.input.prior[c][n] = prior->getFloatValueAt(i, j, prep.frame.layer(k), static_cast<int>(c));
            }
        }
        readValues(secondaries[4], grid, prep.frame, 0, prep.input.visitOrder);
        prep.input.categoryAzimuth.resize(ncat);
        prep.input.categoryCorrelation.resize(ncat);
        for (size_t c = 0; c < ncat; ++c) {
            const size_t p = size_t(positions[c]);
            // Category c takes its azimuth and correlation from slots 5p + 2 and 5p + 3 of its
            // position p.
            readValues(secondaries[5 * p + 2], grid, prep.frame, 0, prep.input.categoryAzimuth[c]);
            readValues(secondaries[5 * p + 3], grid, prep.frame, 0, prep.input.categoryCorrelation[c]);
        }
    }
    core::IndicatorOutput out;
    if (!core::simulateIndicators(params, prep.input, out, error)) return failWithErrorLine("sisim", error);
    for (const std::string& w : out.warnings) ms::warningLog(CString(("WARNING: sisim: " + w).c_str()));
    for (size_t n = 0; n < grid.size(); ++n) {
        if (out.state[n] == 0) continue;
        int i, j, k;
        grid.ijk(n, i, j, k);
        // Category codes come back as integers and are stored as floats in attribute 0.
        output->setFloatValueAt(i, j, prep.frame.layer(k), 0, intToFloat(out.codes[n]));
    }
    return true;
}
