/*
 * Builds and solves the local pressure problem behind the permeability tensors of a coarse cell.
 * addFinderCells turns the coarse cell's fine cells into a window with skin, measures spacings,
 * layer thicknesses and orthonormal axes from the pillar nodes, copies and fills the fine
 * properties, and refines so each axis has at least three cells. Types 2 to 5 then use
 * calcPermeabilityAverage. Types 0 and 1 use solveForPressure, with boundary pressure minus the
 * coordinate along d, and findAvgVelocityAndUpscaledCellPressInt sums the terms for the tensor
 * classes. Each finder call must begin with beginFinderCall.
 */
#include "celloria/upscaling/PressureSolverPsk.h"

#include "celloria/properties/Property.h"
#include "celloria/upscaling/CellsWithoutVolume.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/math/Undef.h"
#include "host/pillargrid/Pillar.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

// The undefined value of this solver, returned as a term or face value that could not be found.
constexpr double PSK_UNDEF = 3.4028235e38;

// A value counts as defined only when finite, not the marker, and strictly inside ±3.4e38, so
// values rounded near the float limit are also rejected.
bool pskIsDefined(double v) { return std::isfinite(v) && v != PSK_UNDEF && v < 3.4e38 && v > -3.4e38; }

// Axis 0 is i and axis 1 is j; any other axis reads k.
int pskComponent(const Index3& c, int a) { return a == 0 ? c.i : a == 1 ? c.j : c.k; }
int& pskComponent(Index3& c, int a) { return a == 0 ? c.i : a == 1 ? c.j : c.k; }
Index3 pskMinus(const Index3& a, const Index3& b) { return Index3(a.i - b.i, a.j - b.j, a.k - b.k); }
// The cell counts of the inclusive box lo .. hi.
Index3 pskBoxSize(const Index3& lo, const Index3& hi) {
    return Index3(hi.i - lo.i + 1, hi.j - lo.j + 1, hi.k - lo.k + 1);
}
// Unlike the Index3 accessor, an axis outside 0 to 2 reads 0.
double pskComponent(const Vertex3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : a == 2 ? v.z : 0.0; }

using PskSparse = Eigen::SparseMatrix<double, Eigen::RowMajor>;
using PskColSparse = Eigen::SparseMatrix<double>;

}  // namespace

// powerExpon and minimumValue are not set here and keep their defaults; only the averaging types
// read them.
FlowSolveSettings FlowSolveSettings::from(const FlowSimUpscalingStyle& style) {
    FlowSolveSettings s;
    s.simulationAlgorithm = static_cast<int>(style.simulationAlgorithm_);
    s.boundaryType = static_cast<int>(style.boundaryType_);
    s.extraSkin = style.extraSkin_;
    s.minSkin = style.minSkin_;
    s.allowSkinOutsideZoneMapping = style.allowSkinOutsideZoneMapping_;
    s.velocityAverageAllCells = style.velocityAverageAllCells_;
    s.resultCoordinates = static_cast<int>(style.resultCoordinates_);
    return s;
}

FlowSolveSettings FlowSolveSettings::from(const ScaleUpPropStyle& style) {
    FlowSolveSettings s;
    s.simulationAlgorithm = static_cast<int>(style.getSolutionType());
    s.boundaryType = static_cast<int>(style.getBoundaryType());
    const Index3 skin(style.getSkinSize(0), style.getSkinSize(1), style.getSkinSize(2));
    const int skinType = static_cast<int>(style.getTensorSkinType());
    // Skin type 0 gives the minimum skin added on each side and type 1 the extra skin that grows
    // the box to a total span; without skin, or for the other type, the field is all zero.
    s.minSkin = style.useSkin() && skinType == 0 ? skin : Index3(0, 0, 0);
    s.extraSkin = style.useSkin() && skinType == 1 ? skin : Index3(0, 0, 0);
    s.allowSkinOutsideZoneMapping = style.skinOutsideZoneMapping();
    s.velocityAverageAllCells = style.velocityAllCells();
    // 0 keeps the result in the local IJK frame; 1 asks the tensor classes to rotate it to XYZ.
    s.resultCoordinates = style.ijkResult() ? 0 : 1;
    s.powerExpon = style.getPowerExpon();
    s.minimumValue = style.getMinimumValue();
    return s;
}

PressureSolverPsk::PressureSolverPsk() = default;
PressureSolverPsk::PressureSolverPsk(const PressureSolverPsk& other) = default;
PressureSolverPsk::~PressureSolverPsk() = default;

void PressureSolverPsk::setStyle(const PropertyUpscalingStyle* style) {
    style_ = style;
    scaleUpStyle_ = nullptr;
    flowStyle_ = nullptr;
    // Only a style whose algorithm is a FlowSimUpscalingStyle gives settings. Otherwise flowStyle_
    // stays null, solve_ keeps its old value and beginFinderCall returns false.
    if (style) flowStyle_ = dynamic_cast<const FlowSimUpscalingStyle*>(style->upscalingAlgorithm_.get());
    if (flowStyle_) solve_ = FlowSolveSettings::from(*flowStyle_);
}

void PressureSolverPsk::setStyle(const ScaleUpPropStyle* style) {
    style_ = nullptr;
    flowStyle_ = nullptr;
    scaleUpStyle_ = style;
    if (style) solve_ = FlowSolveSettings::from(*style);
}

bool PressureSolverPsk::beginFinderCall() {
    skinCounter_ = 0;
    // Cached fine-cell volume states belong to one finder call and are dropped here. The skin
    // counter restarts, so each call grows its skin from the low side first.
    forgetFineVolumes();
    // The settings are read again on every call, so a change to the style takes effect with the
    // next finder call.
    if (flowStyle_)
        solve_ = FlowSolveSettings::from(*flowStyle_);
    else if (scaleUpStyle_)
        solve_ = FlowSolveSettings::from(*scaleUpStyle_);
    else
        return false;
    return true;
}

// Types 2 and 4 average each cross-section normal to d and combine the sections harmonically (2)
// or by power mean (4). Types 3 and 5 combine each line along d harmonically (3) or by power mean
// (5) and average the lines arithmetically. Other types, or an axis outside 0 to 2, give 0.
double PressureSolverPsk::calcPermeabilityAverage(int d) const {
    const int type = solve_.simulationAlgorithm;
    if (type < 2 || type > 5 || d < 0 || d > 2) return 0.0;
    const std::vector<float>& perm = getPerm(d);
    const int counts[3] = {ni_, nj_, nk_};
    // Along d there are n cells; a cross-section holds c = the product of the other two counts. The two other
    // axes are u and v; cell (along d = t, u, v) is mapped back to (i, j, k).
    const int n = counts[d], u = (d + 1) % 3, v = (d + 2) % 3;
    const int nu = counts[u], nv = counts[v];
    if (n < 1 || nu < 1 || nv < 1 || perm.size() < size_t(getNoDof())) return 0.0;
    const double p = solve_.powerExpon, m = solve_.minimumValue;
    const bool geometric = p == 0.0;
    auto dofAt = [&](int t, int a, int b) {
        int ijk[3];
        ijk[d] = t;
        ijk[u] = a;
        ijk[v] = b;
        return getDof(Index3(ijk[0], ijk[1], ijk[2]));
    };
    // The power mean of `count` terms whose powers (logarithms for the geometric mean) sum to s.
    auto powerMean = [&](double s, int count) {
        return geometric ? std::exp(s / count) : std::pow(s / count, 1.0 / p);
    };
    // A value of no size makes the geometric mean 0, as it makes every power mean of positive exponent small.
    auto power = [&](double x) { return geometric ? (x > 0.0 ? std::log(x) : -HUGE_VAL) : std::pow(x, p); };
    // Cells of no volume are no part of the block: a cross-section or a line counts its cells with volume, and
    // one without any is left out.

    if (type == 2 || type == 4) {
        double sum = 0.0;
        int sections = 0;
        for (int t = n - 1; t >= 0; --t) {
            double a = 0.0;
            int cells = 0;
            for (int b = 0; b < nv; ++b)
                for (int x = 0; x < nu; ++x) {
                    const int q = dofAt(t, x, b);
                    if (!hasVolume(q)) continue;
                    ++cells;
                    const double value = perm[size_t(q)];
                    // A cell with volume counts in the divisor even when its value is undefined or
                    // at most m; it only adds nothing to the sum. For example, 10, 10, 0 and an
                    // undefined value with m = 0 give 20 / 4 = 5.
                    if (pskIsDefined(value) && value > m) a += value;
                }
            if (cells == 0) continue;
            ++sections;
            const double mean = a / cells;
            if (type == 2) {
                // A harmonic section whose sum is at most m blocks all flow along d, so the whole
                // average is 0.
                if (a <= m) return 0.0;
                sum += 1.0 / mean;
            } else {
                // With a negative exponent a blocked section would dominate the power mean, so it
                // also gives 0. With a positive exponent it only lowers the mean.
                if (a <= m && p < 0.0) return 0.0;
                sum += power(mean);
            }
        }
        if (sections == 0) return 0.0;
        // For example, sections with means 2 and 4 give sum = 0.75 and 2 / 0.75 ≈ 2.67. A sum
        // below 1e-5 gives 0.
        if (type == 2) return std::fabs(sum) < 1e-5 ? 0.0 : sections / sum;
        return powerMean(sum, sections);
    }

    double total = 0.0;
    int lines = 0;
    for (int b = 0; b < nv; ++b)
        for (int x = 0; x < nu; ++x) {
            double g = 0.0;
            bool stopped = false;
            int cells = 0;
            // A line stops at its first cell at or below m (type 3, or type 5 with a negative
            // exponent). The stopped line still counts in lines but adds 0. For example, four
            // lines, one stopped and three of 10, give 30 / 4 = 7.5.
            for (int t = 0; t < n && !stopped; ++t) {
                const int q = dofAt(t, x, b);
                if (!hasVolume(q)) continue;
                ++cells;
                const double value = perm[size_t(q)];
                if (!pskIsDefined(value)) continue;
                if (type == 3) {
                    if (value <= m)
                        stopped = true;
                    else
                        g += 1.0 / value;
                } else {
                    if (value <= m && p < 0.0)
                        stopped = true;
                    else
                        g += power(value);
                }
            }
            if (cells == 0) continue;
            ++lines;
            if (stopped) continue;
            if (type == 3) {
                // The line mean is cells over the sum of inverses, with cells counting every cell
                // with volume, including undefined ones. A sum below 1e-5 adds nothing, though the
                // line still counts.
                if (std::fabs(g) >= 1e-5) total += cells / g;
            } else {
                total += powerMean(g, cells);
            }
        }
    return lines == 0 ? 0.0 : total / lines;
}

// ---- local grid ----

void PressureSolverPsk::coverFineVolumes(const Index3& lo, const Index3& hi) {
    // Grows the cached box of per-cell volume states to the union of the old box and lo to hi,
    // copying the old states to their new positions. A box already covered returns at once. State
    // 0 means not yet looked at, 1 with volume, 2 without.
    FineVolumes& known = fineVolumes_;
    Index3 newLo = lo, newHi = hi;
    if (!known.state.empty()) {
        bool covered = true;
        for (int a = 0; a < 3; ++a) {
            covered = covered && pskComponent(known.lo, a) <= pskComponent(newLo, a) &&
                      pskComponent(newHi, a) <= pskComponent(known.hi, a);
            pskComponent(newLo, a) = std::min(pskComponent(newLo, a), pskComponent(known.lo, a));
            pskComponent(newHi, a) = std::max(pskComponent(newHi, a), pskComponent(known.hi, a));
        }
        if (covered) return;
    }
    const Index3 size = pskBoxSize(newLo, newHi);
    // States are stored k-major, then j, then i: (size.j·k + j)·size.i + i.
    std::vector<int8_t> state(size_t(size.i) * size_t(size.j) * size_t(size.k), 0);
    if (!known.state.empty()) {
        const Index3 old = pskBoxSize(known.lo, known.hi);
        for (int k = 0; k < old.k; ++k)
            for (int j = 0; j < old.j; ++j)
                for (int i = 0; i < old.i; ++i) {
                    const Index3 at(known.lo.i + i - newLo.i, known.lo.j + j - newLo.j, known.lo.k + k - newLo.k);
                    state[(size_t(size.j) * at.k + at.j) * size.i + at.i] =
                        known.state[(size_t(old.j) * k + j) * old.i + i];
                }
    }
    known.state.swap(state);
    known.lo = newLo;
    known.hi = newHi;
}

int64_t PressureSolverPsk::fineVolumeBytes() const {
    // A run's record was counted once, when the run made it.
    return callNoVolume_.cells ? 0 : int64_t(fineVolumes_.state.capacity());
}

bool PressureSolverPsk::isFineCellWithoutVolume(const PillarGrid2* grid, const Index3& cell) {
    const FineVolumes& known = fineVolumes_;
    const Index3 size = pskBoxSize(known.lo, known.hi), at = pskMinus(cell, known.lo);
    int8_t& state = fineVolumes_.state[(size_t(size.j) * at.k + at.j) * size.i + at.i];
    // Looked at lazily, once per cell per finder call. The cell must lie inside the box of the
    // last coverFineVolumes.
    if (state == 0) state = isCellWithoutVolume(grid, cell) ? 2 : 1;
    return state == 2;
}

bool PressureSolverPsk::addFinderCells(const PillarGrid2* grid, const CellMap& cells, const Property* permI,
                                       const Property* permJ, const Property* permK, const Property* weight1,
                                       const Property* weight2, int zoneTop, int zoneBase, int d,
                                       unitsKit::DepthUnit xyUnit, unitsKit::DepthUnit zUnit) {
    if (!grid || !permI || !permJ || !permK || !weight1 || !weight2) return false;
    // Node z values are scaled into the XY unit so that thicknesses and widths share one unit.
    const double zFactor = unitsKit::getConversionFactorFromTo(zUnit, xyUnit);
    if (!findCellIndexLimit(grid, cells, zoneTop, zoneBase, d)) return false;

    const Index3 a0 = windowLower_;
    const int64_t ni = int64_t(windowUpper_.i) - a0.i + 1, nj = int64_t(windowUpper_.j) - a0.j + 1,
                  nk = int64_t(windowUpper_.k) - a0.k + 1;
    // The bound leaves room for forceMinimumNoCellsAllDirections, which multiplies the cell count
    // by at most 3 per axis, 27 in all, when an axis has a single cell.
    if (ni < 1 || nj < 1 || nk < 1 || ni * nj * nk > INT_MAX / 27) {
        outOfMemory_ = true;
        return false;
    }
    try {
        ni_ = int(ni);
        nj_ = int(nj);
        nk_ = int(nk);
        const int n = ni_ * nj_ * nk_;
        // Resizing to 0 first makes every flag false, not only those added.
        inside_.resize(0);
        inside_.resize(n, false);
        const Index3 fine = pskMinus(grid->getNode3Size(), Index3(1, 1, 1));
        for (const auto& entry : cells) {
            const int64_t idx = entry.second, layer = int64_t(fine.i) * fine.j;
            // The linear index is i + fine.i·(j + fine.j·k). For example, fine counts 10 × 20 and
            // index 1234 give i = 4, j = 34 / 10 = 3, k = 6.
            const Index3 c(int(idx % fine.i), int((idx % layer) / fine.i), int(idx / layer));
            inside_.set(getDof(pskMinus(c, a0)));
        }

        // Cells of no volume, and the layers that hold nothing else: from the run's record of this grid when there
        // is one (nothing to look at when the grid has none), else looked at once in this finder call.
        const CellsWithoutVolume* run = runNoVolume_.cells;
        // A run record serves only the grid it was made for; otherwise cells are looked at in this
        // call.
        callNoVolume_.cells = run && run->getGrid() == grid ? run : nullptr;
        const CellsWithoutVolume* const callNoVolume = callNoVolume_.cells;
        noVolume_.resize(0);
        anyNoVolume_ = false;
        std::vector<char> layerHasVolume(size_t(nk_), 1);
        // A run record with no cell of no volume skips the scan, and every layer keeps its volume.
        if (!callNoVolume || callNoVolume->any()) {
            if (!callNoVolume) coverFineVolumes(windowLower_, windowUpper_);
            std::fill(layerHasVolume.begin(), layerHasVolume.end(), 0);
            bool coarseCellHasVolume = false;
            for (int k = 0; k < nk_; ++k)
                for (int j = 0; j < nj_; ++j)
                    for (int i = 0; i < ni_; ++i) {
                        const Index3 local(i, j, k), cell(a0.i + i, a0.j + j, a0.k + k);
                        if (callNoVolume ? callNoVolume->isWithoutVolume(cell) : isFineCellWithoutVolume(grid, cell)) {
                            if (!anyNoVolume_) noVolume_.resize(n, false);
                            anyNoVolume_ = true;
                            noVolume_.set(getDof(local));
                            continue;
                        }
                        layerHasVolume[size_t(k)] = 1;
                        if (inside_.get(getDof(local))) coarseCellHasVolume = true;
                    }
            // A coarse cell whose own fine cells all lack volume has nothing to upscale.
            if (!coarseCellHasVolume) return false;
        }

        // Node points of the window, z in the XY unit.
        const int Ni = ni_ + 1, Nj = nj_ + 1, Nk = nk_ + 1;
        std::vector<Vertex3> nodes(size_t(Ni) * Nj * Nk);
        auto node = [&](int i, int j, int k) -> Vertex3& { return nodes[(size_t(Nj) * k + j) * Ni + i]; };
        for (int j = 0; j < Nj; ++j)
            for (int i = 0; i < Ni; ++i) {
                const Pillar* pillar = grid->getPillarAt(Index2(a0.i + i, a0.j + j));
                const bool lastI = i == ni_, lastJ = j == nj_;
                const int code = lastI ? (lastJ ? 0 : 1) : (lastJ ? 3 : 2);
                for (int k = 0; k < Nk; ++k) {
                    // A missing pillar gives undefined nodes, which the spacing sums below skip.
                    Vertex3 p = pillar ? pillar->getPointAt(a0.k + k, code, false) : Vertex3::undef();
                    if (allDef(p)) p.z *= zFactor;
                    node(i, j, k) = p;
                }
            }

        // Spacings and axis sums. A layer's thickness: the mean of its cells with volume, each measured at its four
        // pillar edges, so that the layer holds their volume; a pillar edge counts once for each cell of the window
        // beside it. A cell of no volume is a hole in the layer and takes no part: counted, its zero thickness would
        // thin the cells beside it, which keep their own width.
        Vertex3 sumI = Vertex3::null(), sumJ = Vertex3::null(), sumK = Vertex3::null();
        int countI = 0, countJ = 0;
        std::vector<Vertex3> layerSums(size_t(nk_), Vertex3::null());
        std::vector<int> layerCounts(size_t(nk_), 0);
        // Counts the window cells on either side of a node along one axis: 1 at either end, 2
        // inside. A pillar edge of an interior node then serves 4 cells, and one at a window
        // corner serves 1.
        auto cellsBeside = [](int node, int cells) { return int(node > 0) + int(node < cells); };
        for (int k = 0; k < Nk; ++k)
            for (int j = 0; j < Nj; ++j)
                for (int i = 0; i < Ni; ++i) {
                    const Vertex3& p = node(i, j, k);
                    if (!allDef(p)) continue;
                    if (i + 1 < Ni && allDef(node(i + 1, j, k))) {
                        sumI += node(i + 1, j, k) - p;
                        ++countI;
                    }
                    if (j + 1 < Nj && allDef(node(i, j + 1, k))) {
                        sumJ += node(i, j + 1, k) - p;
                        ++countJ;
                    }
                    if (k + 1 < Nk && allDef(node(i, j, k + 1))) {
                        // Top minus bottom: k runs downward, so the thickness vector points up.
                        const Vertex3 up = p - node(i, j, k + 1);
                        const int cells = cellsBeside(i, ni_) * cellsBeside(j, nj_);
                        sumK += up;
                        // The edge counts once for each cell beside it, so each layer sums the
                        // four edges of each of its cells.
                        layerSums[size_t(k)] += up * double(cells);
                        layerCounts[size_t(k)] += cells;
                    }
                }
        if (anyNoVolume_)
            for (int k = 0; k < nk_; ++k)
                for (int j = 0; j < nj_; ++j)
                    for (int i = 0; i < ni_; ++i) {
                        if (hasVolume(getDof(Index3(i, j, k)))) continue;
                        for (int corner = 0; corner < 4; ++corner) {
                            const int ci = i + (corner & 1), cj = j + (corner >> 1);
                            const Vertex3 &top = node(ci, cj, k), &bottom = node(ci, cj, k + 1);
                            if (!allDef(top) || !allDef(bottom)) continue;
                            // Removes a cell of no volume's four edges, each once, which cancels
                            // its share of the edge-weighted sums above.
                            layerSums[size_t(k)] -= top - bottom;
                            --layerCounts[size_t(k)];
                        }
                    }
        // The length of the summed edge vectors over their count is the mean edge length along i.
        // Edges running back cancel, so a folded window gets a shorter spacing.
        dx_ = countI > 0 ? length(sumI) / countI : 0.0;
        dy_ = countJ > 0 ? length(sumJ) / countJ : 0.0;
        if (!(dx_ > 0.0) || !std::isfinite(dx_) || !(dy_ > 0.0) || !std::isfinite(dy_)) return false;
        if (!(length(sumK) > 0.0)) return false;
        dz_.assign(size_t(nk_), 0.0);
        double height = 0.0;
        for (int k = 0; k < nk_; ++k) {
            if (!layerHasVolume[size_t(k)]) continue;
            // A layer with volume but without any defined node pair of its cells has no thickness to measure.
            if (layerCounts[size_t(k)] == 0) return false;
            dz_[size_t(k)] = length(layerSums[size_t(k)]) / layerCounts[size_t(k)];
            height += dz_[size_t(k)];
        }
        // Each layer with volume is at least MIN_LAYER_THICKNESS_RATIO of the window's largest
        // extent, which keeps very thin layers from dominating the system. Layers without volume
        // get 0.
        const double minThickness = MIN_LAYER_THICKNESS_RATIO * std::max({ni_ * dx_, nj_ * dy_, height});
        for (int k = 0; k < nk_; ++k)
            dz_[size_t(k)] = layerHasVolume[size_t(k)] ? std::max(dz_[size_t(k)], minThickness) : 0.0;
        iAxis_ = sumI;
        jAxis_ = sumJ;
        kAxis_ = sumK;
        makeOrthonormalAxes();

        // Values of the fine cells of the window.
        for (std::vector<float>* v : {&permI_, &permJ_, &permK_, &weight1_, &weight2_}) v->assign(size_t(n), 0.0f);
        weightsAbsent_ = true;
        bool complete = false;
        for (int i = a0.i; i <= windowUpper_.i; ++i)
            for (int j = a0.j; j <= windowUpper_.j; ++j)
                for (int k = a0.k; k <= windowUpper_.k; ++k) {
                    const Index3 c(i, j, k);
                    const size_t q = size_t(getDof(pskMinus(c, a0)));
                    permI_[q] = permI->getAtCell(c);
                    permJ_[q] = permJ->getAtCell(c);
                    permK_[q] = permK->getAtCell(c);
                    weight1_[q] = weight1->getAtCell(c);
                    weight2_[q] = weight2->getAtCell(c);
                    const bool w1 = pskIsDefined(weight1_[q]), w2 = pskIsDefined(weight2_[q]);
                    // Weights count as present once any cell has both weights defined with a
                    // positive product; otherwise all weights become 1 below.
                    if (w1 && w2 && double(weight1_[q]) * weight2_[q] > 0.0) weightsAbsent_ = false;
                    // The window needs at least one cell with all five values defined, or there is
                    // nothing to fill the others from.
                    if (w1 && w2 && pskIsDefined(permI_[q]) && pskIsDefined(permJ_[q]) && pskIsDefined(permK_[q]))
                        complete = true;
                }
        if (!complete) return false;
        setUndefinedProperties(permI_);
        setUndefinedProperties(permJ_);
        setUndefinedProperties(permK_);
        if (weightsAbsent_) {
            std::fill(weight1_.begin(), weight1_.end(), 1.0f);
            std::fill(weight2_.begin(), weight2_.end(), 1.0f);
        } else {
            setUndefinedProperties(weight1_);
            setUndefinedProperties(weight2_);
        }
        // Refinement comes last, after the values are filled, because it copies each cell's values
        // into its sub-cells.
        return forceMinimumNoCellsAllDirections();
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
}

bool PressureSolverPsk::findCellIndexLimit(const PillarGrid2* grid, const CellMap& cells, int zoneTop, int zoneBase,
                                           int d) {
    // Fails on an empty list, a grid without cells, or any index outside the grid; otherwise
    // boxMin_ and boxMax_ bound every listed cell.
    if (cells.empty()) return false;
    const Index3 fine = pskMinus(grid->getNode3Size(), Index3(1, 1, 1));
    if (fine.i < 1 || fine.j < 1 || fine.k < 1) return false;
    const int64_t layer = int64_t(fine.i) * fine.j, total = layer * fine.k;
    bool first = true;
    for (const auto& entry : cells) {
        const int64_t idx = entry.second;
        if (idx < 0 || idx >= total) return false;
        const Index3 c(int(idx % fine.i), int((idx % layer) / fine.i), int(idx / layer));
        if (first) {
            boxMin_ = boxMax_ = c;
            first = false;
        }
        for (int a = 0; a < 3; ++a) {
            pskComponent(boxMin_, a) = std::min(pskComponent(boxMin_, a), pskComponent(c, a));
            pskComponent(boxMax_, a) = std::max(pskComponent(boxMax_, a), pskComponent(c, a));
        }
    }
    addSkinZone(zoneTop, zoneBase, fine, d);
    return true;
}

// Along d the window is the box itself, with no skin. Along i and j the limits are the whole grid,
// and along k they are zoneTop to zoneBase unless skin may leave the zone mapping.
void PressureSolverPsk::addSkinZone(int zoneTop, int zoneBase, const Index3& fineCounts, int d) {
    Index3 c = boxMin_, e = boxMax_;
    Index3 lo, hi;
    for (int a = 0; a < 3; ++a) {
        int& l = pskComponent(lo, a);
        int& h = pskComponent(hi, a);
        if (a == d) {
            l = pskComponent(c, a);
            h = pskComponent(e, a);
        } else if (a < 2 || solve_.allowSkinOutsideZoneMapping) {
            l = 0;
            h = pskComponent(fineCounts, a) - 1;
        } else {
            l = zoneTop;
            h = zoneBase;
        }
    }
    // A side only ever moves outward: a box already past a limit keeps its cells.
    if (solve_.extraSkin != Index3(0, 0, 0)) {
        for (int a = 0; a < 3; ++a) {
            int& ca = pskComponent(c, a);
            int& ea = pskComponent(e, a);
            const int l = pskComponent(lo, a), h = pskComponent(hi, a);
            // Grows one cell at a time, alternating sides by skinCounter_, until the span reaches
            // the extra skin or both limits are met. For example, box 2..2, extra skin 4 and
            // limits 0..9 give 1..2, 1..3, 0..3. A side at its limit wastes its turn, and the
            // other side grows next.
            while (ea - ca + 1 < pskComponent(solve_.extraSkin, a) && (ca > l || ea < h)) {
                if (skinCounter_ % 2 == 0)
                    ca = std::min(ca, std::max(ca - 1, l));
                else
                    ea = std::max(ea, std::min(ea + 1, h));
                ++skinCounter_;
            }
        }
    }
    if (solve_.minSkin != Index3(0, 0, 0)) {
        for (int a = 0; a < 3; ++a) {
            const int s = pskComponent(solve_.minSkin, a);
            int& ca = pskComponent(c, a);
            int& ea = pskComponent(e, a);
            // Adds s cells on each side, cut at the limits. The min and max keep a box already
            // past a limit from shrinking.
            ca = std::min(ca, std::max(ca - s, pskComponent(lo, a)));
            ea = std::max(ea, std::min(ea + s, pskComponent(hi, a)));
        }
    }
    windowLower_ = Index3(std::min(c.i, e.i), std::min(c.j, e.j), std::min(c.k, e.k));
    windowUpper_ = Index3(std::max(c.i, e.i), std::max(c.j, e.j), std::max(c.k, e.k));
}

// Normalises the three axis sums and fails when any two are nearly parallel, leaving the
// normalised axes in place. Otherwise K becomes i × j, and i and j become a perpendicular pair
// about their bisector.
bool PressureSolverPsk::makeOrthonormalAxes() {
    Vertex3 i = iAxis_, j = jAxis_, k = kAxis_;
    i.normalize();
    j.normalize();
    k.normalize();
    iAxis_ = i;
    jAxis_ = j;
    kAxis_ = k;
    if (i.isAlmostParallel(j) || i.isAlmostParallel(k) || j.isAlmostParallel(k)) return false;
    // K normalised too, so that sheared columns still give a rotation.
    Vertex3 up = cross(i, j);
    up.normalize();
    const Vertex3 v = i + j;
    // vk is perpendicular to v and as long, since v lies in the plane normal to up. So (v + vk)·(v
    // − vk) = |v|² − |vk|² = 0, and the new i and j are perpendicular, each 45° from the bisector.
    const Vertex3 vk = cross(v, up);
    iAxis_ = v + vk;
    jAxis_ = v - vk;
    iAxis_.normalize();
    jAxis_.normalize();
    kAxis_ = up;
    return true;
}

bool PressureSolverPsk::forceMinimumNoCellsAllDirections() {
    // Each axis is split by ceil(3 / n). For example, 1 cell becomes 3, 2 cells become 4, and 3 or
    // more stay.
    const int ri = int(std::ceil(3.0 / ni_)), rj = int(std::ceil(3.0 / nj_)), rk = int(std::ceil(3.0 / nk_));
    if (ri == 1 && rj == 1 && rk == 1) return true;
    const int ni = ni_ * ri, nj = nj_ * rj, nk = nk_ * rk;
    const size_t n = size_t(ni) * nj * nk;
    auto refine = [&](std::vector<float>& v) {
        std::vector<float> out(n);
        for (int k = 0; k < nk; ++k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i)
                    out[(size_t(nj) * k + j) * ni + i] = v[size_t(getDof(Index3(i / ri, j / rj, k / rk)))];
        v.swap(out);
    };
    for (std::vector<float>* v : {&permI_, &permJ_, &permK_, &weight1_, &weight2_}) refine(*v);
    auto refineFlags = [&](Bools& flags) {
        Bools out(int(n), false);
        for (int k = 0; k < nk; ++k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i)
                    if (flags.get(getDof(Index3(i / ri, j / rj, k / rk)))) out.set((nj * k + j) * ni + i);
        flags = out;
    };
    refineFlags(inside_);
    if (anyNoVolume_) refineFlags(noVolume_);
    dx_ /= ri;
    dy_ /= rj;
    if (rk > 1) {
        std::vector<double> dz(static_cast<size_t>(nk));
        // A refined layer is split into rk layers of equal thickness.
        for (int m = 0; m < nk; ++m) dz[size_t(m)] = dz_[size_t(m / rk)] / rk;
        dz_.swap(dz);
    }
    ni_ = ni;
    nj_ = nj;
    nk_ = nk;
    return true;
}

// Fills undefined values in two passes. Within each layer, scanning i then j, an undefined cell
// takes the last defined value before it, or the layer's first defined value if none precedes it.
// Then, in index order over all cells, leading undefined values take the first defined one and
// later ones the value before them. A vector of the wrong size is left as it is.
void PressureSolverPsk::setUndefinedProperties(std::vector<float>& v) const {
    if (v.size() != size_t(getNoDof())) return;
    for (int k = 0; k < nk_; ++k) {
        bool found = false;
        float seed = 0.0f;
        for (int i = 0; i < ni_; ++i)
            for (int j = 0; j < nj_; ++j) {
                const float x = v[size_t(getDof(Index3(i, j, k)))];
                if (pskIsDefined(x)) {
                    seed = x;
                    found = true;
                    break;
                }
            }
        if (!found) continue;
        for (int i = 0; i < ni_; ++i)
            for (int j = 0; j < nj_; ++j) {
                float& x = v[size_t(getDof(Index3(i, j, k)))];
                if (pskIsDefined(x))
                    seed = x;
                else
                    x = seed;
            }
    }
    size_t first = v.size();
    for (size_t n = 0; n < v.size(); ++n)
        if (pskIsDefined(v[n])) {
            first = n;
            break;
        }
    if (first == v.size()) return;
    for (size_t n = 0; n < first; ++n) v[n] = v[first];
    for (size_t n = first + 1; n < v.size(); ++n)
        if (!pskIsDefined(v[n])) v[n] = v[n - 1];
}

// ---- queries ----

Index3 PressureSolverPsk::getNextCell(const Index3& c, int a, bool high) const {
    // May step outside the window; isBoundaryIndex tells whether it does.
    Index3 n = c;
    pskComponent(n, a) += high ? 1 : -1;
    return n;
}

bool PressureSolverPsk::isBoundaryIndex(const Index3& c, int a, bool high) const {
    const int v = pskComponent(c, a) + (high ? 1 : -1);
    const int count = a == 0 ? ni_ : a == 1 ? nj_ : nk_;
    return v < 0 || v >= count;
}

double PressureSolverPsk::getDelta(int a, int k) const {
    switch (a) {
    case 0: return dx_ / 2.0;
    case 1: return dy_ / 2.0;
    case 2: return dz_[size_t(k)] / 2.0;
    // An axis outside 0 to 2 gives the undefined marker.
    default: return PSK_UNDEF;
    }
}

double PressureSolverPsk::getNeighbourDelta(int a, int k, bool outside, bool high) const {
    switch (a) {
    // A face on the window boundary lies half a half-cell from its cell's centre, so outer deltas
    // are a quarter cell.
    case 0: return outside ? dx_ / 4.0 : dx_ / 2.0;
    case 1: return outside ? dy_ / 4.0 : dy_ / 2.0;
    case 2: return outside ? dz_[size_t(k)] / 4.0 : getNeighbourDeltaTo(a, k, high ? k + 1 : k - 1);
    default: return PSK_UNDEF;
    }
}

double PressureSolverPsk::getNeighbourDeltaTo(int a, int k, int kn) const {
    switch (a) {
    case 0: return dx_ / 2.0;
    case 1: return dy_ / 2.0;
    // Half the distance between the two layer centres along k: for example, thicknesses 2 and 4
    // give 1.5. Both branches give the same value.
    case 2: return kn > k ? (dz_[size_t(k)] + dz_[size_t(kn)]) / 4.0 : (dz_[size_t(kn)] + dz_[size_t(k)]) / 4.0;
    default: return PSK_UNDEF;
    }
}

double PressureSolverPsk::getCellSideArea(int a, int k) const {
    switch (a) {
    case 0: return dz_[size_t(k)] * dy_;
    case 1: return dz_[size_t(k)] * dx_;
    case 2: return dx_ * dy_;
    default: return 1.0;
    }
}

double PressureSolverPsk::getBoundaryZCenter(int k) const {
    double z = 0.0;
    // z is 0 at the window top and falls with each layer. For example, dz {2, 4} puts the centre
    // of layer 1 at -2 - 2 = -4.
    for (int m = 0; m < k; ++m) z -= dz_[size_t(m)];
    return z - dz_[size_t(k)] / 2.0;
}

Vertex3 PressureSolverPsk::getCellCenter(const Index3& c) const {
    return Vertex3((c.i + 0.5) * dx_, (c.j + 0.5) * dy_, getBoundaryZCenter(c.k));
}

Vertex3 PressureSolverPsk::getBoundaryCoordinate(const Index3& c, int a, bool high) const {
    Vertex3 p = getCellCenter(c);
    if (a == 0) p.x += high ? dx_ / 2.0 : -dx_ / 2.0;
    if (a == 1) p.y += high ? dy_ / 2.0 : -dy_ / 2.0;
    // The high side along k is the lower face, because k runs downward.
    if (a == 2) p.z += high ? -dz_[size_t(c.k)] / 2.0 : dz_[size_t(c.k)] / 2.0;
    return p;
}

// Minus the coordinate along d gives a unit pressure drop per length along +d across the window.
double PressureSolverPsk::getBoundaryPressure(const Vertex3& point, int d) { return -pskComponent(point, d); }

double PressureSolverPsk::getAvgPerm(double k1, double k2, int a, int k, bool ownOnly, bool high) const {
    if (ownOnly) return k1;
    return getAvgPermTo(k1, k2, a, k, a == 2 ? (high ? k + 1 : k - 1) : k);
}

double PressureSolverPsk::getAvgPermTo(double k1, double k2, int a, int k, int kn) const {
    // Along i and j the face value is the harmonic mean, for example 1 and 3 give 1.5; one zero
    // side gives 0. Along k it is the thickness-weighted harmonic mean, for example thicknesses 1
    // and 3 with values 2 and 6 give 4 / (0.5 + 0.5) = 4.
    if (a == 0 || a == 1) return (k1 == 0.0 && k2 == 0.0) ? 0.0 : 2.0 * k1 * k2 / (k1 + k2);
    if (k1 == 0.0 || k2 == 0.0) return 0.0;
    const double own = dz_[size_t(k)], other = dz_[size_t(kn)];
    return (own + other) / (own / k1 + other / k2);
}

double PressureSolverPsk::getFaceDelta(FaceNeighbour kind, const Index3& next, int a, int k, bool high) const {
    return kind == FaceNeighbour::inner ? getNeighbourDeltaTo(a, k, next.k) : getNeighbourDelta(a, k, true, high);
}

PressureSolverPsk::FaceNeighbour PressureSolverPsk::getFaceNeighbourPastNoVolume(int a, bool high, Index3& n) const {
    // Along i and j a neighbour of no volume seals the face. Along k the search steps past such
    // cells to the first one with volume, or to the window boundary, and n is left at the cell
    // reached.
    if (a != 2) return hasVolume(getDof(n)) ? FaceNeighbour::inner : FaceNeighbour::sealed;
    while (!hasVolume(getDof(n))) {
        if (isBoundaryIndex(n, a, high)) return FaceNeighbour::outer;
        n = getNextCell(n, a, high);
    }
    return FaceNeighbour::inner;
}

bool PressureSolverPsk::isOpenBoundary(int a, int d) const {
    if (a == d) return true;
    // The axis of the solve is always open. Boundary type 0 closes the other sides, 2 closes only
    // the top and base, and 1 or any other value opens all.
    switch (solve_.boundaryType) {
    case 0: return false;
    case 1: return true;
    case 2: return a != 2;
    default: return true;
    }
}

double PressureSolverPsk::getCellSidePressure(const Index3& c, int a, bool high, int d, int q) const {
    Index3 nc;
    const FaceNeighbour face = getFaceNeighbour(c, a, high, nc);
    if (face == FaceNeighbour::sealed || (face == FaceNeighbour::outer && !isOpenBoundary(a, d)))
        return pressure_[size_t(q)];
    if (face == FaceNeighbour::outer) return getBoundaryPressure(getBoundaryCoordinate(c, a, high), d);
    const int n = getDof(nc);
    const std::vector<float>& perm = getPerm(a);
    const double h = getDelta(a, c.k), hn = getDelta(a, nc.k);
    const double s = perm[size_t(n)] / hn + perm[size_t(q)] / h;
    if (s == 0.0) return 0.0;
    // An inner face takes the mean of the two centre pressures, each weighted by its value over
    // its half-spacing. A zero weight sum gives 0.
    return (perm[size_t(n)] * pressure_[size_t(n)] / hn + perm[size_t(q)] * pressure_[size_t(q)] / h) / s;
}

double PressureSolverPsk::getFlowVelocity(const Index3& c, int a, int d, int q) const {
    const double dp = getCellSidePressure(c, a, true, d, q) - getCellSidePressure(c, a, false, d, q);
    // Along k the high side lies lower, so the sign is flipped and the full thickness is used.
    // Along i and j the distance between the faces is 2·delta, the full spacing.
    if (a == 2) return -double(permK_[size_t(q)]) * dp / dz_[size_t(c.k)];
    return double(getPerm(a)[size_t(q)]) * dp / (2.0 * getDelta(a, c.k));
}

double PressureSolverPsk::getVelocityPressureIntegral(const Index3& c, int d, int a, int q) const {
    const double low = getCellSidePressure(c, a, false, d, q), high = getCellSidePressure(c, a, true, d, q);
    if (!pskIsDefined(low) || !pskIsDefined(high)) return PSK_UNDEF;
    // The area is the cell side normal to the solve axis d, not to a.
    const double area = getCellSideArea(d, c.k);
    if (d == 0 || d == 1) return (high - low) * area;
    // The k axis runs downward, so low minus high keeps the same sense as along i and j.
    if (d == 2) return (low - high) * area;
    return 0.0;
}

bool PressureSolverPsk::findAvgVelocityAndUpscaledCellPressInt(double* pressureSum, double* velocitySum, int d,
                                                               int a) const {
    double p = 0.0, v = 0.0;
    for (int k = nk_ - 1; k >= 0; --k) {
        const double volume = dx_ * dy_ * dz_[size_t(k)];
        for (int i = ni_ - 1; i >= 0; --i)
            for (int j = nj_ - 1; j >= 0; --j) {
                const Index3 c(i, j, k);
                const int q = getDof(c);
                // Only cells that take part in the velocity average and have volume count. A term
                // that is undefined drops that cell from both sums.
                if (!useCellInVelocityAvg(q) || !hasVolume(q)) continue;
                const double term = getVelocityPressureIntegral(c, d, a, q);
                if (!pskIsDefined(term)) continue;
                p += term;
                // Each velocity is weighted by both fine weights and the cell's volume.
                v += getFlowVelocity(c, a, d, q) * weight2_[size_t(q)] * volume * weight1_[size_t(q)];
            }
    }
    *pressureSum = p;
    *velocitySum = v;
    return true;
}

void PressureSolverPsk::printPressures(int d) const {
    ms::print("Next case. Pressure dir: " + str::get(double(d), str::GOOD_WITH_ZEROS));
    for (int k = 0; k < nk_; ++k) {
        ms::print("k = " + str::get(k));
        for (int j = 0; j < nj_; ++j) {
            CString row;
            for (int i = 0; i < ni_; ++i) {
                const size_t q = size_t(getDof(Index3(i, j, k)));
                row += str::get(q < pressure_.size() ? pressure_[q] : PSK_UNDEF) + " ";
            }
            ms::print(row);
        }
    }
}

// ---- the pressure system ----

bool PressureSolverPsk::assembleSystem(int d, std::vector<MatrixEntry>& entries, std::vector<double>& load) const {
    // Writes (row, column, value) entries and a load vector for the solve along d. It fails on an
    // empty window or a type other than 0 or 1. A cell of no volume writes no row, and the sum of
    // its terms forms the diagonal.
    entries.clear();
    const int n = getNoDof();
    if (n < 1 || (solve_.simulationAlgorithm != 0 && solve_.simulationAlgorithm != 1)) return false;
    load.assign(size_t(n), 0.0);
    entries.reserve(size_t(n) * 7);
    const bool fd = solve_.simulationAlgorithm == 1;
    for (int i = ni_ - 1; i >= 0; --i)
        for (int j = nj_ - 1; j >= 0; --j)
            for (int k = nk_ - 1; k >= 0; --k) {
                const Index3 c(i, j, k);
                const int q = getDof(c);
                // A cell of no volume has no equation (its pressure stays 0) and no cell refers to it.
                if (!hasVolume(q)) continue;
                double diagonal = 0.0;
                for (int a = 0; a < 3; ++a) {
                    const std::vector<float>& perm = getPerm(a);
                    const double kq = perm[size_t(q)];
                    Index3 next[2];
                    const FaceNeighbour kinds[2] = {getFaceNeighbour(c, a, false, next[0]),
                                                    getFaceNeighbour(c, a, true, next[1])};
                    if (fd) {
                        double hs[2];
                        for (int side = 0; side < 2; ++side)
                            hs[side] = getFaceDelta(kinds[side], next[side], a, k, side == 1);
                        const double s = hs[0] + hs[1];
                        for (int side = 0; side < 2; ++side) {
                            const bool high = side == 1;
                            const double h = hs[side];
                            if (kinds[side] == FaceNeighbour::sealed) continue;
                            if (kinds[side] == FaceNeighbour::outer) {
                                if (!isOpenBoundary(a, d)) continue;
                                // An open outer face moves the known boundary pressure into the
                                // load, using the cell's own value as transmissibility.
                                const double w = kq / (2.0 * h) / s;
                                diagonal -= w;
                                load[size_t(q)] -= w * getBoundaryPressure(getBoundaryCoordinate(c, a, high), d);
                            } else {
                                const int nq = getDof(next[side]);
                                const double t = getAvgPermTo(kq, perm[size_t(nq)], a, k, next[side].k);
                                // With centre distances 2h0 and 2h1, the non-uniform second
                                // difference 2 / (2h0 + 2h1) · t / (2h) reduces to t / (2h) / s.
                                const double w = t / (2.0 * h) / s;
                                diagonal -= w;
                                if (w != 0.0) entries.push_back({q, nq, w});
                            }
                        }
                    } else {
                        const double r = getDelta(a, k);
                        int faces = 2;
                        for (int side = 0; side < 2; ++side) {
                            const bool high = side == 1;
                            if (kinds[side] != FaceNeighbour::inner) {
                                if (kinds[side] == FaceNeighbour::sealed || !isOpenBoundary(a, d))
                                    --faces;
                                else
                                    load[size_t(q)] += pskComponent(getBoundaryCoordinate(c, a, high), d) / (r * r);
                            } else {
                                const Index3& nc = next[side];
                                const int nq = getDof(nc);
                                const double rn = getDelta(a, nc.k), kn = perm[size_t(nq)];
                                // den couples the two half-spacings and their values; a zero den
                                // leaves the face without terms.
                                const double den = r * r * (kq / r + kn / rn);
                                if (den != 0.0) {
                                    if (kn != 0.0) entries.push_back({q, nq, kn / (den * rn)});
                                    diagonal += kq / (den * r);
                                }
                            }
                        }
                        diagonal -= faces / (r * r);
                    }
                }
                // A zero diagonal is not stored, so a cell surrounded by zero values can end with
                // an empty row, which solveForPressure drops.
                if (diagonal != 0.0) entries.push_back({q, q, diagonal});
            }
    return true;
}

bool PressureSolverPsk::solveForPressure(int d) {
    outOfMemory_ = false;
    const int64_t n = int64_t(ni_) * nj_ * nk_;
    if (n < 1 || n > INT_MAX) return false;
    if (solve_.simulationAlgorithm != 0 && solve_.simulationAlgorithm != 1) return false;
    // The window must fit in byteLimit_, less the bytes already held by cached fine volumes, at
    // BYTES_PER_LOCAL_CELL per cell.
    if (n > (byteLimit_ - fineVolumeBytes()) / BYTES_PER_LOCAL_CELL) {
        outOfMemory_ = true;
        return false;
    }
    try {
        std::vector<MatrixEntry> entries;
        if (!assembleSystem(d, entries, load_)) return false;
        pressure_.assign(size_t(n), 0.0);

        // Rows without any entry (no permeability around the cell) get pressure 0 and leave the system.
        std::vector<int> used(size_t(n), -1);
        // Rows with entries are numbered densely in index order. For example, rows 0 and 2 used
        // out of three give used = {0, -1, 1} and m = 2.
        for (const MatrixEntry& e : entries) used[size_t(e.row)] = 0;
        int m = 0;
        for (int64_t q = 0; q < n; ++q)
            if (used[size_t(q)] == 0) used[size_t(q)] = m++;
        for (int64_t q = 0; q < n; ++q)
            if (used[size_t(q)] < 0 && load_[size_t(q)] != 0.0) return false;
        // With no equation left, every pressure stays 0.
        if (m == 0) return true;

        const bool fd = solve_.simulationAlgorithm == 1;
        // Finite differences: row q times S_I·S_J·S_K of its cell makes the system symmetric; negated it is
        // positive definite once a face is open. Cells of no volume make the spans differ between neighbouring
        // columns: the scaled system is then solved as a general one.
        const bool symmetric = fd && !anyNoVolume_;
        std::vector<double> rowScale(size_t(n), 1.0);
        if (fd)
            for (int k = 0; k < nk_; ++k)
                for (int j = 0; j < nj_; ++j)
                    for (int i = 0; i < ni_; ++i) {
                        const Index3 c(i, j, k);
                        double s = 1.0;
                        for (int a = 0; a < 3; ++a) {
                            double span = 0.0;
                            for (bool high : {false, true}) {
                                Index3 next;
                                const FaceNeighbour kind = getFaceNeighbour(c, a, high, next);
                                span += getFaceDelta(kind, next, a, k, high);
                            }
                            s *= span;
                        }
                        // The scale is minus the product of the three spans, which makes the
                        // finite-difference matrix symmetric positive definite, as the comment
                        // above explains.
                        rowScale[size_t(getDof(c))] = -s;
                    }
        std::vector<Eigen::Triplet<double>> triplets;
        triplets.reserve(entries.size());
        for (const MatrixEntry& e : entries) {
            const int r = used[size_t(e.row)], col = used[size_t(e.column)];
            // A dropped column's pressure is 0, so its entries add nothing and can be skipped.
            if (col < 0) continue;
            triplets.emplace_back(r, col, e.value * rowScale[size_t(e.row)]);
        }
        entries = {};
        PskColSparse a(m, m);
        a.setFromTriplets(triplets.begin(), triplets.end());
        triplets = {};
        Eigen::VectorXd b(m);
        for (int64_t q = 0; q < n; ++q)
            if (used[size_t(q)] >= 0) b[used[size_t(q)]] = load_[size_t(q)] * rowScale[size_t(q)];

        Eigen::VectorXd x;
        bool solved = false;
        if (symmetric) {
            // Lower | Upper makes conjugate gradients use the whole stored matrix. If it fails to
            // converge within iterationCap_ iterations (at least 1), a sparse LDLT factorisation
            // is used instead.
            Eigen::ConjugateGradient<PskColSparse, Eigen::Lower | Eigen::Upper> cg;
            cg.setTolerance(1e-14);
            cg.setMaxIterations(std::max(1, iterationCap_));
            cg.compute(a);
            if (cg.info() == Eigen::Success) {
                x = cg.solve(b);
                solved = cg.info() == Eigen::Success;
            }
            if (!solved) {
                Eigen::SimplicialLDLT<PskColSparse> direct(a);
                if (direct.info() != Eigen::Success) return false;
                x = direct.solve(b);
                if (direct.info() != Eigen::Success) return false;
            }
        } else {
            // The general system uses BiCGSTAB first, then sparse LU if that fails.
            Eigen::BiCGSTAB<PskColSparse> bicg;
            bicg.setTolerance(1e-14);
            bicg.setMaxIterations(std::max(1, iterationCap_));
            bicg.compute(a);
            if (bicg.info() == Eigen::Success) {
                x = bicg.solve(b);
                solved = bicg.info() == Eigen::Success;
            }
            if (!solved) {
                Eigen::SparseLU<PskColSparse> direct;
                direct.analyzePattern(a);
                direct.factorize(a);
                if (direct.info() != Eigen::Success) return false;
                x = direct.solve(b);
                if (direct.info() != Eigen::Success) return false;
            }
        }
        for (int64_t q = 0; q < n; ++q) {
            if (used[size_t(q)] < 0) continue;
            const double p = x[used[size_t(q)]];
            // Any non-finite pressure fails the solve.
            if (!std::isfinite(p)) return false;
            pressure_[size_t(q)] = p;
        }
        return true;
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
}
