/*
 * Implements the centre-line point. initialize draws the channel sizes from the style and a random
 * meander phase. makeNextPosition then moves the float cell one cell length along a sine path
 * around the main direction, keeping the last phase and phase angle so the next step continues the
 * same wave. The channel and levee inserts turn world sizes into a half size in cells and share
 * insertProfile, which either checks every covered cell or writes the code through the helper.
 * Every profile call that gets past the size check moves the helper's current centre to previous
 * and records this one, in test mode too.
 */
#include "celloria/facies/ChannelCenter.h"

#include "celloria/facies/DistValue.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/IndexBoxes.h"
#include "host/geometry/ChannelProfileObject.h"
#include "host/geometry/Compass.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fluvial {

namespace {

// The flow grid's value at a column; undefined outside the grid or at an undefined node.
double channelFlowValueAt(const RegValGrid2& grid, const Index2& cell) {
    // Node counts are exclusive limits: a negative index or one equal to the count falls outside
    // and gives UNDEF_DOUBLE instead of reaching getDefValueAt.
    const Index2 nodes = grid.getNodeCounts();
    if (cell.i < 0 || cell.j < 0 || cell.i >= nodes.i || cell.j >= nodes.j) return UNDEF_DOUBLE;
    return grid.getDefValueAt(cell);
}

}  // namespace

bool ChannelCenter::initialize(const FaciesBodyStyle* style, const FaciesHelper& helper, const Vertex2& position,
                               const Index2& cell, double directionValue) {
    if (!style) return false;
    // With a flow grid, `directionValue` is ignored and an undefined node at `cell` rejects the
    // centre.
    direction = helper.flowDirection ? channelFlowValueAt(*helper.flowDirection, cell) : directionValue;
    if (!isDef(direction)) return false;
    width = style->getWidth().getValue(position);
    if (!isDef(width)) return false;
    // The width is raised to one mean cell, so the channel always covers at least one cell: for
    // example, 20 with a 50 cell becomes 50.
    if (width < helper.meanCellSize) width = helper.meanCellSize;
    thickness = style->getThickness().getValue(position);
    if (!isDef(thickness)) return false;
    amplitude = style->getAmplitude().getValue(position);
    if (!isDef(amplitude)) return false;
    waveLength = style->getWaveLength().getValue(position);
    // A wave length of 0 or less has no meander: the centre line would not be finite.
    if (!isDef(waveLength) || !(waveLength > 0.0)) return false;
    // Without levees, the levee fields keep whatever they held before.
    if (helper.useLevee) {
        leveeWidth = style->getLeveeWidth().getValue(position);
        if (!isDef(leveeWidth)) return false;
        leveeThickness = style->getLeveeThickness().getValue(position);
        if (!isDef(leveeThickness)) return false;
    }
    // h is the wave length in cells, and the phase is measured in cells along the wave.
    const double h = waveLength / helper.meanCellSize;
    if (style->isSourcePointsOk()) {
        // With source points, the phase clusters around a quarter or three quarters of a wave,
        // with equal odds and a spread of h/16. For example, a wave length of 400 and cells of 50
        // give h = 8, means of 2 or 6, and a standard deviation of 0.5. Otherwise it is uniform
        // over one wave.
        const double mean = rnd::getUnit() < 0.5 ? 0.25 * h : 0.75 * h;
        phase = statsLib::getRandomNormal(mean, 0.0625 * h);
    } else {
        phase = rnd::getUniformDouble(0.0, h);
    }
    forward = true;
    return true;
}

bool ChannelCenter::isAlmostEqual(const FaciesBodyStyle* style, const FaciesHelper& helper, const Vertex2& position,
                                  const Index2& cell, double tolerance) const {
    if (!style) return false;
    if (helper.flowDirection) {
        const double a = channelFlowValueAt(*helper.flowDirection, cell);
        // With a flow grid, directions are compared in degrees against 90 × tolerance: a tolerance
        // of 0.1 accepts a difference below 9°.
        if (!isDef(a) || !(std::abs(direction - a) < 90.0 * tolerance)) return false;
    } else if (!style->getDirection().isDirAlmostEqual(position, direction, tolerance)) {
        return false;
    }
    if (!style->getWidth().isAlmostEqual(position, width, tolerance) ||
        !style->getThickness().isAlmostEqual(position, thickness, tolerance) ||
        !style->getAmplitude().isAlmostEqual(position, amplitude, tolerance) ||
        !style->getWaveLength().isAlmostEqual(position, waveLength, tolerance))
        return false;
    // Levee sizes count only when levees are in use.
    return !helper.useLevee || (style->getLeveeWidth().isAlmostEqual(position, leveeWidth, tolerance) &&
                                style->getLeveeThickness().isAlmostEqual(position, leveeThickness, tolerance));
}

bool ChannelCenter::makeNextPosition(const FaciesHelper& helper) {
    const double c = helper.meanCellSize;
    const double lambda = waveLength / c;
    const double kappa = 2.0 * Angle::PI / lambda;
    // The angle grows from the previous angle by the wave number times the phase change. A wave
    // length that changes between steps therefore bends the path without a jump.
    const double theta = kappa * (phase - previousPhase) + previousPhaseAngle;
    // d is the slope of a sine centre line whose half-amplitude is amplitude/(2c) cells, because
    // d/ds of (A/2c)·sin(κs) equals cos(κs)·(A/2c)·κ.
    const double d = std::cos(theta) * (amplitude / (2.0 * c)) * kappa;
    // The step is a unit vector turned by atan(d), so the phase advances by its projection on the
    // main direction, cos(atan d). A slope of 1 turns the step 45° and advances the phase by about
    // 0.707.
    const double advance = std::sqrt(1.0 / (1.0 + d * d));
    const double rotation = helper.gridRotation.isDef() ? helper.gridRotation.getRadians() : 0.0;
    // Compass degrees run clockwise, hence the sign change; subtracting the grid rotation brings
    // the angle into grid axes.
    double base = -Angle::degToRad(direction) - rotation;
    double deviation = std::atan(d);
    if (helper.hasTarget) {
        const Vertex2 v(helper.target.x - floatCell3.x, helper.target.y - floatCell3.y);
        const double r = std::hypot(v.x, v.y);
        // Within half a cell of the target, nothing moves and the phase is not updated.
        if (r < 0.5) return true;
        if (r < helper.gridDiagonal) base = Vertex2(1.0, 0.0).getAngle(v) - Angle::piHalf().getRadians();
        // Closer than one wave length, the meander is damped by (r/λ)². At half a wave, only a
        // quarter of the deviation is left, so the path straightens onto the target.
        if (r * r < lambda * lambda) deviation *= r * r / (lambda * lambda);
    }
    const Vertex2 unit =
        compass::getMainDirVector(helper.hasTarget || forward ? compass::MAIN_FORWARD : compass::MAIN_BACKWARD);
    const double turn = base + deviation;
    const Vertex2 step(unit.x * std::cos(turn) - unit.y * std::sin(turn),
                       unit.x * std::sin(turn) + unit.y * std::cos(turn));
    // The heading is turned back into compass sense and grid-independent terms, then wrapped into
    // the [0, 180) window. It is rewritten only when a wrap changed it.
    azimuth = -Angle(turn + rotation);
    double degrees = azimuth.getDegrees();
    const bool wrappedUp = wrapUpIntoWindow(degrees, 0.0, 180.0);
    const bool wrappedDown = wrapDownIntoWindow(degrees, 0.0, 180.0);
    if (wrappedUp || wrappedDown) azimuth.setDegrees(degrees);
    previousPhase = phase;
    previousPhaseAngle = theta;
    // Backward growth runs the phase down, so the wave is traced in reverse.
    phase += forward ? advance : -advance;
    floatCell3.x += step.x;
    floatCell3.y += step.y;
    return false;
}

double ChannelCenter::getDk(const FaciesHelper& helper) const {
    // With relative thickness, the stored value is a factor of the width: 0.1 × 200 = 20, which is
    // 10 layers of 2.
    const double t = helper.thicknessRelative ? thickness * width : thickness;
    return t / helper.cellSize.z;
}

Index3 ChannelCenter::getMaxProfileBodySize(const Vertex3& cellSize, const FaciesBodyStyle* style) const {
    if (!style) return Index3(0, 0, 0);
    // Each size is enlarged by its drift fraction: the default 0.2 gives 1.2 ×. Relative thickness
    // and levee width follow the style's flags here, not the helper's.
    const double w = (1.0 + style->getWidth().getDriftFraction().get()) * width;
    double t = (1.0 + style->getThickness().getDriftFraction().get()) * thickness;
    if (style->isThicknessRel()) t *= w;
    double l = 0.0;
    if (style->getFaciesUseAt(1)) {
        l = (1.0 + style->getLeveeWidth().getDriftFraction().get()) * leveeWidth;
        if (style->isLeveeWidthRel()) l *= w;
    }
    // Half the horizontal extent in cells covers the channel plus one levee on each side.
    const double hx = (2.0 * l + w) / 2.0 / cellSize.x;
    const double hy = (2.0 * l + w) / 2.0 / cellSize.y;
    const double hz = t / cellSize.z;
    const auto extent = [](double v) {
        // Counts the integer offsets from ceil(−v) to floor(v). For v = 2.5, that is 2 − (−2) + 1
        // = 5 cells. Non-finite or non-positive counts give 0, and large ones are capped below
        // INT_MAX.
        const double n = std::floor(v) - std::ceil(-v) + 1.0;
        return std::isfinite(n) && n > 0.0 ? static_cast<int>(std::min(n, 2147483646.0)) : 0;
    };
    // Vertically the body hangs from its top only: hz = 3.2 gives 4 layers.
    const double nz = std::floor(hz) + 1.0;
    return Index3(extent(hx), extent(hy),
                  std::isfinite(nz) && nz > 0.0 ? static_cast<int>(std::min(nz, 2147483646.0)) : 0);
}

bool ChannelCenter::insertChannelProfile(const FaciesHelper& helper, bool testOnly) const {
    const double t = helper.thicknessRelative ? thickness * width : thickness;
    // The z half size is the whole thickness in layers, because the profile runs from the top z
    // down to z + hz.
    const Vertex3 half(width / 2.0 / helper.cellSize.x, width / 2.0 / helper.cellSize.y, t / helper.cellSize.z);
    return insertProfile(helper, half, helper.faciesCode, testOnly);
}

bool ChannelCenter::insertLeveeProfile(const FaciesHelper& helper, bool testOnly) const {
    const double t = helper.thicknessRelative ? thickness * width : thickness;
    const double l = helper.leveeWidthRelative ? leveeWidth * width : leveeWidth;
    const double h = (width + 2.0 * l) / 2.0;
    // The levee box spans the channel plus a levee on each side. Its depth is the channel
    // thickness times the levee thickness factor.
    const Vertex3 half(h / helper.cellSize.x, h / helper.cellSize.y, t * leveeThickness / helper.cellSize.z);
    return insertProfile(helper, half, helper.leveeCode, testOnly);
}

bool ChannelCenter::insertProfile(const FaciesHelper& helper, const Vertex3& halfSize, int code, bool testOnly) const {
    const double hx = halfSize.x, hy = halfSize.y, hz = halfSize.z;
    // The negated test also rejects a NaN half thickness.
    if (!(hz > 0.5) || !std::isfinite(hz) || !std::isfinite(hx) || !std::isfinite(hy)) return false;
    helper.previousCenter = helper.currentCenter;
    helper.currentCenter = floatCell3;
    const double x = floatCell3.x, y = floatCell3.y, z = floatCell3.z;
    // An undefined position or an undefined cell box passes the test and writes nothing.
    if (!isDef(x) || !isDef(y) || !isDef(z) || !helper.cellLimit.isDefined()) return true;
    // Bounds are taken in doubles and clamped to the cell box before they become ints.
    const Windex3& limit = helper.cellLimit;
    const auto clampTo = [](double v, int lo, int hi) {
        return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    };
    // Start indices are clamped to [lo, hi+1] and end indices to [lo−1, hi], so a box wholly
    // outside leaves start > end and the loops are skipped. For example, with lo 0, hi 99 and a
    // span of 120..130, the start is 100 and the end is 99.
    const int i0 = clampTo(std::floor(x - hx), limit.lo.i, limit.hi.i + 1);
    const int j0 = clampTo(std::floor(y - hy), limit.lo.j, limit.hi.j + 1);
    const double k0Raw = std::floor(z);
    const int i1 = clampTo(std::ceil(x + hx), limit.lo.i - 1, limit.hi.i);
    const int j1 = clampTo(std::ceil(y + hy), limit.lo.j - 1, limit.hi.j);
    const double kLastRaw = std::ceil(z + hz);
    // The body's last layer is passed to setCodeAt unclipped by the cell box, kept just inside the
    // int range.
    const int kLast = clampTo(kLastRaw, INT32_MIN + 1, INT32_MAX - 1);
    const int k1 = clampTo(kLastRaw, limit.lo.k - 1, limit.hi.k);
    // Cells whose centre lies above the top are skipped.
    int k0 = clampTo(std::max(k0Raw, static_cast<double>(limit.lo.k)), limit.lo.k, limit.hi.k + 1);
    double wStart = (z - k0 - 0.5) / hz;
    // A positive weight means the cell centre k0+0.5 lies above the top z. For example, z = 3.7
    // starts at k0 = 3 with a weight of 0.2/hz, so it moves to k0 = 4 with a weight of −0.8/hz.
    while (wStart > 0.0 && k0 <= k1) {
        ++k0;
        wStart -= 1.0 / hz;
    }
    const ChannelProfileObject profile;
    const double azimuthDegrees = azimuth.getDegrees();
    for (int i = i0; i <= i1; ++i) {
        // Cell-centre offset in half-widths: i = 12, x = 10.2 and hx = 4 give 0.575.
        const double u = (i + 0.5 - x) / hx;
        for (int j = j0; j <= j1; ++j) {
            const double v = (j + 0.5 - y) / hy;
            if (!profile.isInsideHorizontal(Vertex2(u, v))) continue;
            double w = wStart;
            for (int k = k0; k <= k1; ++k, w -= 1.0 / hz) {
                // The first layer outside the profile ends the column, so no deeper layer is
                // tested or written.
                if (!profile.isInsideVertical(w)) break;
                const Index3 cell(i, j, k);
                if (testOnly) {
                    // In test mode, the first refusing cell gives false and nothing is written.
                    if (!helper.canSetCodeAt(cell, code)) return false;
                } else {
                    // Each inside cell gets the code, the azimuth, its layer, the first and last
                    // layers of the body, and the age.
                    helper.setCodeAt(cell, code, azimuthDegrees, k, k0, kLast, age);
                }
            }
        }
    }
    return true;
}

}  // namespace fluvial
