// Parameters, geometry, transforms, simulation settings and writing of an adaptive channel.
#include "celloria/facies/AdaptiveChannel.h"

#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/math/Round.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"

#include <algorithm>
#include <cmath>

namespace fluvial {

namespace {

// initInternals uses these factors: rangeAlong is kAdaptiveHalfRoot x waveLengthCells, rangeAcross
// scales amplitudeCells by kAdaptiveQuarterRoot, and both fairwayStd and planeSlope divide by
// kAdaptiveHalfRoot x halfWidthCells.
constexpr double kAdaptiveHalfRoot = 0.707;
constexpr double kAdaptiveQuarterRoot = 0.3535;
// Upper bound on the random centre draws in setCenterFromControl; when every draw is rejected, the
// last p drawn is still used.
constexpr int kAdaptiveCentreAttempts = 100;

// value keeps the draw even on false; zero counts as a failure, like an undefined draw.
bool adaptiveDrawPositive(const DistValue& dist, double& value) {
    value = dist.getValue();
    return isDef(value) && value > 0.0;
}

// For the trend plane, sqrt(planeA^2 + planeB^2) equals planeSlope, because cos^2 + sin^2 = 1 and
// planeSlope is never negative; a flat plane gives 0.
double adaptiveSlope(double a, double b) {
    const double square = a * a + b * b;
    return square > 0.0 ? std::sqrt(square) : 0.0;
}

// Node counts of the grid's columns: the first ni x nj nodes of a field.
Index2 adaptiveColumns(const PillarGrid2* grid) {
    // A null grid gives 0 x 0, so every loop over columns runs zero times.
    if (!grid) return Index2(0, 0);
    const Index3 size = grid->getCell3Size();
    return Index2(size.i, size.j);
}

}  // namespace

// Draws are made in a fixed order and stop at the first failure, leaving the fields drawn before
// it changed; grid is assigned only on success.
bool AdaptiveChannel::initialize(const FaciesBodyStyle* style, const FaciesHelper& helper, const PillarGrid2* grid_) {
    if (!style) return false;
    direction = style->getDirection().getValue();
    if (!isDef(direction)) return false;
    if (!adaptiveDrawPositive(style->getWidth(), width)) return false;
    if (!adaptiveDrawPositive(style->getThickness(), thickness)) return false;
    // Relative thickness scales by the width: a draw of 0.05 with width 400 gives 20.
    if (helper.thicknessRelative) thickness *= width;
    if (!helper.useLevee) {
        leveeWidth = leveeThickness = 0.0;
    } else {
        if (!adaptiveDrawPositive(style->getLeveeWidth(), leveeWidth)) return false;
        // A relative levee width scales the half width: a draw of 1.5 with width 200 gives 150.
        if (helper.leveeWidthRelative) leveeWidth *= width * 0.5;
        if (!adaptiveDrawPositive(style->getLeveeThickness(), leveeThickness)) return false;
        // The levee thickness is always a fraction of the channel thickness, whatever the helper's
        // flags.
        leveeThickness *= thickness;
    }
    amplitude = style->getAmplitude().getValue();
    if (!isDef(amplitude) || amplitude < 0.0) return false;
    if (!adaptiveDrawPositive(style->getWaveLength(), waveLength)) return false;
    if (!adaptiveDrawPositive(style->getSinuosity(), sinuosity)) return false;
    initInternals(helper);
    grid = grid_;
    return true;
}

// c is the mean horizontal cell size. Example: cells 50 x 50 x 2, amplitude 100, wave length 1000,
// width 200, thickness 6 and sinuosity 1.2 give amplitudeCells 4, waveLengthCells 20,
// halfWidthCells 2, thicknessLayers 3 and rangeAlong 14.14.
void AdaptiveChannel::initInternals(const FaciesHelper& helper) {
    const double c = (helper.cellSize.x + helper.cellSize.y) / 2.0;
    const double dz = helper.cellSize.z;
    amplitudeCells = 2.0 * amplitude / c;
    waveLengthCells = waveLength / c;
    halfWidthCells = 0.5 * width / c;
    thicknessLayers = thickness / dz;
    leveeWidthCells = leveeWidth / c;
    leveeThicknessLayers = leveeThickness / dz;
    // Floors of one layer or one cell keep thin bodies from vanishing; the levee floor applies
    // only with levees, so without them leveeThicknessLayers stays 0.
    if (thicknessLayers < 1.0) thicknessLayers = 1.0;
    if (halfWidthCells < 1.0) halfWidthCells = 1.0;
    if (helper.useLevee && leveeThicknessLayers < 1.0) leveeThicknessLayers = 1.0;
    rangeAlong = kAdaptiveHalfRoot * waveLengthCells;
    rangeAcross = amplitudeCells * kAdaptiveQuarterRoot / (sinuosity * sinuosity);
    // Sinuosity cancels here: fairwayStd = amplitudeCells x kAdaptiveQuarterRoot /
    // (kAdaptiveHalfRoot x halfWidthCells). With the example numbers this is about 1.0.
    fairwayStd = sinuosity * sinuosity * rangeAcross / (kAdaptiveHalfRoot * halfWidthCells);
    fairwayVariance = fairwayStd * fairwayStd;
    // This reduces to (1 - sinuosity^2) / (kAdaptiveHalfRoot x halfWidthCells), so any sinuosity
    // above 1 gives a negative value that is clamped to 0 (the example's 1.2 gives a flat plane).
    planeSlope = 1.0 / (kAdaptiveHalfRoot * halfWidthCells) - fairwayStd / rangeAcross;
    if (planeSlope < 0.0) planeSlope = 0.0;
    cellSize = helper.cellSize;
    gridRotation = helper.gridRotation;
    channelAngle = Angle::fromDegrees(direction) + gridRotation;
}

// The plane's value is planeSlope x (getProjection(point) - getProjection(centre)): it is zero at
// the centre and rises across the channel. It must be recomputed whenever centre changes.
void AdaptiveChannel::initCoefficients() {
    planeA = channelAngle.cos() * planeSlope;
    planeB = -channelAngle.sin() * planeSlope;
    planeC = -(centre.x * planeA + centre.y * planeB);
}

// Projection onto the unit vector (cos, -sin); setCenterFromProj places the centre on that same
// vector, so getProjection(centre) gives back p.
double AdaptiveChannel::getProjection(const Vertex3& point) const {
    return channelAngle.cos() * point.x - channelAngle.sin() * point.y;
}

// Truncation toward zero: the point (2.7, -0.4) is evaluated at (2, 0).
double AdaptiveChannel::modPlaneVal(const Vertex3& point) const {
    return std::trunc(point.y) * planeB + std::trunc(point.x) * planeA + planeC;
}

bool AdaptiveChannel::setCenterFromProj(double p, int z) {
    centre = Vertex3(channelAngle.cos() * p, -channelAngle.sin() * p, z);
    initCoefficients();
    return true;
}

// Points with an undefined z are skipped. Example: projections 3, -1 and 5 give min -1, max 5 and
// range 6.
bool AdaptiveChannel::getProjectedRange(const Points3* points, double& min, double& max, double& range) const {
    min = max = range = UNDEF_DOUBLE;
    bool any = false;
    for (int n = 0; points && n < points->getSize(); ++n) {
        const Vertex3 p = points->getAt(n);
        if (!isDef(p.z)) continue;
        const double q = getProjection(p);
        if (!any || q < min) min = q;
        if (!any || q > max) max = q;
        any = true;
    }
    if (!any) return false;
    range = max - min;
    return true;
}

// The principal axis is the eigenvector of the larger eigenvalue l1 of the 2 x 2 covariance [[a,
// b], [b, d]], and dir turns its math angle into an azimuth. Example: points (0,0), (2,0) and
// (4,0) give c = 0 and a = l1, so the x axis, dir 1.5707963, lengthAlong 4 and lengthAcross 0.
bool AdaptiveChannel::pointSetGeom(const Points3* points, double& dir, double& lengthAlong,
                                   double& lengthAcross) const {
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    int n = 0;
    for (int m = 0; points && m < points->getSize(); ++m) {
        const Vertex3 p = points->getAt(m);
        if (!isDef(p.z)) continue;
        sx += p.x, sy += p.y, sxx += p.x * p.x, syy += p.y * p.y, sxy += p.x * p.y;
        ++n;
    }
    // These defaults are returned unchanged, still with true, when no point has a defined z.
    dir = 1.5707963, lengthAlong = lengthAcross = 0.0;
    if (n == 0) return true;
    const double a = sxx / n - (sx / n) * (sx / n), d = syy / n - (sy / n) * (sy / n);
    const double b = sxy / n - (sx / n) * (sy / n), c = b;
    const double root = std::sqrt(std::max(0.0, 4.0 * b * c + (a - d) * (a - d)));
    const double l1 = (a + d + root) / 2.0;
    double vx = 1.0, vy = 0.0;
    // With no covariance the axes are already principal: the x axis is kept when a is the larger
    // eigenvalue, otherwise the y axis is taken.
    if (c == 0.0) {
        if (a - l1 != 0.0) vx = 0.0, vy = 1.0;
    } else {
        vx = 1.0, vy = -(a - l1) / c;
        const double norm = std::sqrt(vx * vx + vy * vy);
        vx /= norm, vy /= norm;
    }
    dir = 1.5707963 - std::atan2(vy, vx);
    double uMin = 0.0, uMax = 0.0, wMin = 0.0, wMax = 0.0;
    bool first = true;
    // points is non-null here because n > 0.
    for (int m = 0; m < points->getSize(); ++m) {
        const Vertex3 p = points->getAt(m);
        if (!isDef(p.z)) continue;
        const double u = vx * p.x + vy * p.y, w = vy * p.x - vx * p.y;
        if (first || u < uMin) uMin = u;
        if (first || u > uMax) uMax = u;
        if (first || w < wMin) wMin = w;
        if (first || w > wMax) wMax = w;
        first = false;
    }
    lengthAlong = uMax - uMin, lengthAcross = wMax - wMin;
    return true;
}

// h is half the amplitude. With no defined point in wells, p stays 0 and the centre lies on the
// origin's projection line.
bool AdaptiveChannel::setCenterFromControl(const FaciesHelper&, const Points3* points, int z, bool inWells,
                                           double targetFraction) {
    const double h = amplitudeCells / 2.0;
    double min = 0.0, max = 0.0, range = 0.0;
    const bool defined = getProjectedRange(points, min, max, range);
    double p = 0.0;
    if (inWells) {
        // Since range < 2h, max - h < min + h, so every defined projection lies within h of p.
        // Example: min 2, max 5, amplitudeCells 8 draws p in [1, 6].
        if (defined && amplitudeCells > range)
            p = rnd::getUniformDouble(max - h, min + h);
        else if (defined)
            p = (min + max) / 2.0;
    } else {
        // pa and pb come from the grid corners with the smallest and largest projection; the sign
        // of sin x cos picks the diagonal. The draw interval extends h beyond each of them.
        const Index2 cells = adaptiveColumns(grid);
        Vertex3 a(0.0, 0.0, 0.0), b(cells.i, cells.j, 0.0);
        if (channelAngle.sin() * channelAngle.cos() > 0.0) a = Vertex3(0.0, cells.j, 0.0), b = Vertex3(cells.i, 0, 0);
        const double pa = getProjection(a), pb = getProjection(b);
        const double from = pb > pa ? pa - h : pa + h, to = pb > pa ? pb + h : pb - h;
        std::vector<double> projections;
        std::vector<double> zs;
        for (int n = 0; points && n < points->getSize(); ++n) {
            projections.push_back(getProjection(points->getAt(n)));
            zs.push_back(points->getAt(n).z);
        }
        // q is the chance of accepting a draw near points without positive z. Example:
        // halfWidthCells 2, amplitudeCells 8 and targetFraction 0.1 give 0.7 / 0.9 = 0.78;
        // targetFraction 0.5 clamps to 1.
        const double q = std::clamp((1.0 - halfWidthCells * 1.2 / amplitudeCells) / (1.0 - targetFraction), 0.0, 1.0);
        for (int attempt = 0; attempt < kAdaptiveCentreAttempts; ++attempt) {
            p = std::min(from, to) + rnd::getUnit() * std::fabs(to - from);
            bool rejected = false, near = false;
            for (size_t n = 0; n < projections.size() && !rejected; ++n) {
                // Every point takes part here, including those with an undefined z; a draw is
                // rejected outright when a point within h has a z above 0.
                if (!(std::fabs(projections[n] - p) < h)) continue;
                if (isDef(zs[n]) && zs[n] > 0.0)
                    rejected = true;
                else
                    near = true;
            }
            if (rejected) continue;
            if (!near || rnd::getUnit() <= q) break;
        }
    }
    centre = Vertex3(channelAngle.cos() * p, -channelAngle.sin() * p, z);
    initCoefficients();
    return true;
}

// g = v/2 + sign(v) x v^2/2 is odd and increasing, and gaussToFairway solves it back: v = 1 gives
// 1, and -2 gives -3 and then -(sqrt(6.25) - 0.5) = -2.
double AdaptiveChannel::fairwayToGauss(double v) {
    if (!isDef(v)) return v;
    return v > 0.0 ? v / 2.0 + v * v / 2.0 : v / 2.0 - v * v / 2.0;
}

double AdaptiveChannel::gaussToFairway(double g) {
    if (g > 0.0) return std::sqrt(2.0 * g + 0.25) - 0.5;
    if (g < 0.0) return -(std::sqrt(-2.0 * g + 0.25) - 0.5);
    return 0.0;
}

bool AdaptiveChannel::fairwayToGauss(Points3* points) const {
    for (int n = 0; points && n < points->getSize(); ++n) {
        const double z = points->getAt(n).z;
        // Only z is replaced; points with an undefined z keep it.
        if (isDef(z)) points->setAt(-3, n, fairwayToGauss(z));
    }
    return true;
}

// Only nodes inside both the grid's columns and the field are touched, and undefined nodes are
// left as they are. scale multiplies before the conversion.
bool AdaptiveChannel::gaussToFairway(double scale, RegValGrid2* field) const {
    if (!field) return false;
    const Index2 cells = adaptiveColumns(grid);
    const Index2 nodes = field->getNode2Size();
    for (int i = 0; i < std::min(cells.i, nodes.i); ++i)
        for (int j = 0; j < std::min(cells.j, nodes.j); ++j) {
            const double v = field->getValueAt(Index2(i, j));
            if (isDef(v)) field->setValueAt(Index2(i, j), gaussToFairway(scale * v));
        }
    return true;
}

// A value in (lo, hi) is interpolated linearly over n - 1 equal steps of s. Example: table {0, 1,
// 4}, lo 0, hi 2: s 1, x 1.5 gives e 1 and 1 + 0.5 x 3 = 2.5.
double AdaptiveChannel::antiBias(double x, const std::vector<float>& t, float lo, float hi) {
    const int n = static_cast<int>(t.size());
    if (n < 2 || !(lo < hi)) return UNDEF_DOUBLE;
    if (x <= lo || x >= hi) return x;
    const double s = (static_cast<double>(hi) - lo) / (n - 1);
    // Rounding can put x just below hi into the last step: read at most T[n - 1].
    const int e = std::min(static_cast<int>(std::floor((x - lo) / s)), n - 2);
    return t[e] + ((x - lo) - e * s) / s * (t[e + 1] - t[e]);
}

// This inverts antiBias for an increasing table, finding the first entry above y: 2.5 in {0, 1, 4}
// gives (1.5 x 1 / 3) + 0 + 1 = 1.5.
double AdaptiveChannel::bias(double y, const std::vector<float>& t, float lo, float hi) {
    const int n = static_cast<int>(t.size());
    if (n < 2 || !(lo < hi)) return UNDEF_DOUBLE;
    if (y <= t[0] || y >= t[n - 1]) return y;
    const double s = (static_cast<double>(hi) - lo) / (n - 1);
    for (int i = 1; i < n; ++i)
        if (y < t[i]) return (y - t[i - 1]) * s / (t[i] - t[i - 1]) + lo + s * (i - 1);
    return y;
}

// The column's offset from the grid centre is rotated by the channel angle (as in initInternals)
// about the bias grid's centre. Example: grid 10 x 10, bias grid 20 x 20, angle 0: column (7, 5)
// gives node (12, 10). biasGrid must be non-null.
bool AdaptiveChannel::getFairCell(const RegValGrid2* biasGrid, Vertex2 column, Index2* out) const {
    const Index2 nodes = biasGrid->getNode2Size();
    const Index2 cells = adaptiveColumns(grid);
    const Angle a = Angle::fromDegrees(direction) + gridRotation;
    const double dx = column.x - cells.i / 2.0, dy = column.y - cells.j / 2.0;
    const double u = a.cos() * dx - a.sin() * dy, v = a.sin() * dx + a.cos() * dy;
    out->i = std::clamp(math::round(nodes.i / 2.0 + u), 0, nodes.i - 1);
    out->j = std::clamp(math::round(nodes.j / 2.0 + v), 0, nodes.j - 1);
    return true;
}

// This applies the inverse rotation of getFairCell. out is written even when the result is false.
bool AdaptiveChannel::getGridCell(const RegValGrid2* biasGrid, Index2 node, Index2* out) const {
    const Index2 nodes = biasGrid->getNode2Size();
    const Index2 cells = adaptiveColumns(grid);
    const Angle a = Angle::fromDegrees(direction) + gridRotation;
    const double dr = node.i - nodes.i / 2.0, dc = node.j - nodes.j / 2.0;
    const double x = a.cos() * dr + a.sin() * dc + cells.i / 2.0;
    const double y = a.cos() * dc - a.sin() * dr + cells.j / 2.0;
    *out = Index2(math::round(x), math::round(y));
    return out->i >= 0 && out->i < cells.i && out->j >= 0 && out->j < cells.j;
}

namespace {

struct AdaptiveBiasLimits {
    float lo = 0.0f, hi = 0.0f;
};

// h cancels, giving lo = -centreRow x slope and hi = slope x (nx - 1 - centreRow). Example: slope
// 0.5, nx 21 and centreRow 10 give -5 and 5. A flat plane gives lo == hi, for which bias and
// antiBias return UNDEF_DOUBLE.
AdaptiveBiasLimits adaptiveBiasLimits(const AdaptiveChannel& channel, const RegValGrid2* biasGrid, double centreRow,
                                      double amplitudeCellsArg) {
    const double slope = adaptiveSlope(channel.planeA, channel.planeB);
    const double h = amplitudeCellsArg / 2.0;
    const int nx = biasGrid->getNode2Size().i;
    return {static_cast<float>(-(centreRow / h) * slope * h),
            static_cast<float>(slope * h * ((nx - 1 - centreRow) / h))};
}

// Table entry r is the bias-grid node (r, column); only the j of a node found by getFairCell
// chooses the table.
std::vector<float> adaptiveBiasTable(const RegValGrid2* biasGrid, int column) {
    const int nx = biasGrid->getNode2Size().i;
    std::vector<float> table(nx);
    for (int r = 0; r < nx; ++r) table[r] = static_cast<float>(biasGrid->getValueAt(Index2(r, column)));
    return table;
}

}  // namespace

// Every node in the overlap is overwritten, defined or not, and the table is rebuilt for each
// node.
bool AdaptiveChannel::bias(RegValGrid2* field, const RegValGrid2* biasGrid, double centreRow,
                           double amplitudeCellsArg) const {
    if (!biasGrid || !field) return false;
    const AdaptiveBiasLimits limits = adaptiveBiasLimits(*this, biasGrid, centreRow, amplitudeCellsArg);
    const Index2 cells = adaptiveColumns(grid);
    const Index2 nodes = field->getNode2Size();
    for (int i = 0; i < std::min(cells.i, nodes.i); ++i)
        for (int j = 0; j < std::min(cells.j, nodes.j); ++j) {
            Index2 at;
            getFairCell(biasGrid, Vertex2(i, j), &at);
            const std::vector<float> table = adaptiveBiasTable(biasGrid, at.j);
            field->setValueAt(Index2(i, j), bias(field->getValueAt(Index2(i, j)), table, limits.lo, limits.hi));
        }
    return true;
}

// Only points with a defined z change; null points still give true.
bool AdaptiveChannel::antiBias(Points3* points, const RegValGrid2* biasGrid, double centreRow,
                               double amplitudeCellsArg) const {
    if (!biasGrid) return false;
    const AdaptiveBiasLimits limits = adaptiveBiasLimits(*this, biasGrid, centreRow, amplitudeCellsArg);
    for (int n = 0; points && n < points->getSize(); ++n) {
        const Vertex3 p = points->getAt(n);
        if (!isDef(p.z)) continue;
        Index2 at;
        getFairCell(biasGrid, Vertex2(p.x, p.y), &at);
        points->setAt(-3, n, antiBias(p.z, adaptiveBiasTable(biasGrid, at.j), limits.lo, limits.hi));
    }
    return true;
}

// The next seed is drawn from a generator seeded with the incoming one, so equal seeds give equal
// settings.
bool AdaptiveChannel::calculateAdaptive(int& seed, Interpolate3Style* style) const {
    {
        RandomSeedSetter seeding(static_cast<unsigned>(seed));
        seed = rnd::getRandom();
    }
    style->getSeed().getSeed().set(seed);
    style->getSeed().getSeed().setExpr("");
    style->setMethod(geoEnums::INTERP_SGSIM);
    DsVariogram& variogram = style->getVariogram();
    variogram.setType(2);
    variogram.getNugget().set(0.0001);
    variogram.getNugget().setExpr("");
    // The first range is always the larger one. When the across range is larger, the azimuth turns
    // 90 degrees so that range still lies across the channel; the example's 14.14 > 0.98 takes the
    // first branch.
    if (rangeAcross < rangeAlong) {
        variogram.setRange(Vertex3(rangeAlong, rangeAcross, 1.0));
        variogram.getAzimuth().set(channelAngle.getDegrees());
    } else {
        variogram.setRange(Vertex3(rangeAcross, rangeAlong, 1.0));
        variogram.getAzimuth().set(channelAngle.getDegrees() + 90.0);
    }
    variogram.getAzimuth().setExpr("");
    style->setDistrType(InterpolateStyle::DISTR_SPECIFIED_NORMAL);
    style->getMean().set(0.0);
    style->getMean().setExpr("");
    style->getStdDev().set(fairwayStd);
    style->getStdDev().setExpr("");
    return true;
}

bool AdaptiveChannel::assignAdaptive(const FaciesHelper& helper, FaciesStatus& status, const RegValGrid2* field,
                                     const RegValGrid2* leveeField, FloatVector& ages, const RegValGrid3* ageGrid,
                                     float ageValue, float leveeDrift, float leveeScale) {
    helper.initNewBody();
    // An undefined centre.z gives UNDEF_INT, and the age comparison below is then skipped.
    age = isDef(centre.z) ? static_cast<int>(std::trunc(centre.z)) : UNDEF_INT;
    const bool levees = helper.useLevee && leveeField;
    // t0 and lt0 are the thicknesses at the axis: t0 fills gaps and tops setIntraAt, while lt0
    // caps each column's levee.
    const int t0 = math::round(thicknessLayers);
    const int lt0 = levees ? math::round(leveeThicknessLayers) : 0;
    const Windex3& box = helper.cellLimit;
    const Index2 cells = adaptiveColumns(grid);
    const int ni = cells.i, nj = cells.j;
    (void)ageValue;
    // m is the field less the trend plane, so |m| < 1 marks the channel.
    auto fieldAt = [&](int i, int j) {
        const double v = field->getValueAt(Index2(i, j));
        return isDef(v) ? v - (i * planeA + j * planeB + planeC) : UNDEF_DOUBLE;
    };
    for (int i = box.lo.i; i <= box.hi.i; ++i) {
        for (int j = box.lo.j; j <= box.hi.j; ++j) {
            const double m = fieldAt(i, j);
            // An undefined node would make the layer counts overflow: no channel in this column.
            if (!isDef(m)) continue;
            int lt = 0;
            if (levees) {
                // r equals helperLeveeFactor: width 200 and leveeWidth 150 give 4, so m = 2 keeps
                // 1 - 4/16 = 0.75 of the levee thickness.
                const double r = 2.0 * leveeWidth / (0.5 * width) + 1.0;
                const double factor = 1.0 + rnd::getUniformDouble(-0.25, 0.25) * leveeDrift;
                double lv = leveeField->getValueAt(Index2(i, j));
                if (!isDef(lv)) lv = 0.0;
                const double raw = lv * leveeScale + (1.0 - m * m / (r * r)) * leveeThicknessLayers * factor;
                lt = std::min(isDef(raw) && std::fabs(raw) < 1e9 ? math::round(raw) : 0, lt0);
            }
            // The thickness falls from thicknessLayers at the axis to 0 at |m| = 1: 3 layers and m
            // = 0.5 give 2.25, which rounds to 2.
            const double rawT = (1.0 - m * m) * thicknessLayers;
            int t = std::fabs(rawT) < 1e9 ? math::round(rawT) : -1;
            // When the field jumps from this column across the whole channel to a neighbour on the
            // other side, and this column is the closer one to the axis, it gets the full
            // thickness. Example: m 1.2 and d -1.5 give t = t0.
            if (t < 1 && lt < 1) {
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj) {
                        if (di == 0 && dj == 0) continue;
                        const int a = i + di, b = j + dj;
                        if (a < box.lo.i || a > box.hi.i || b < box.lo.j || b > box.hi.j) continue;
                        const double d = fieldAt(a, b);
                        if (!isDef(d)) continue;
                        if (d * m <= 0.0 && std::fabs(d) >= 1.0 && m * (d + m) <= 0.0) t = t0;
                    }
                if (t < 1 && lt < 1) continue;
            }
            double azimuth = UNDEF_DOUBLE;
            if (helper.azimuthProperty) {
                // Uses a forward difference, or a backward one at the box's upper edge; an
                // undefined neighbour leaves the azimuth undefined. The result is folded into [0,
                // 180).
                const double gi = i < box.hi.i ? fieldAt(i + 1, j) - m : m - fieldAt(i - 1, j);
                const double gj = j < box.hi.j ? fieldAt(i, j + 1) - m : m - fieldAt(i, j - 1);
                if (isDef(gi) && isDef(gj)) {
                    azimuth = std::fmod(
                        Angle::radToDeg(std::atan2(-gj / cellSize.y, gi / cellSize.x)) - gridRotation.getDegrees(),
                        180.0);
                    if (azimuth < 0.0) azimuth += 180.0;
                }
            }
            const int k0 = FaciesObjectAlg::kFromAge(Index3(i, j, 0), static_cast<float>(age), ages, ageGrid);
            if (!isIntDef(k0)) continue;
            // Channel layers run k0 .. channelEnd and levee layers follow up to leveeEnd, so a
            // levee no thicker than the channel adds no cell.
            const int channelEnd = std::min(k0 - 1 + t, box.hi.k);
            const int leveeEnd = std::min(k0 - 1 + lt, box.hi.k);
            const int start = std::max(k0, box.lo.k);
            const int last = std::max(channelEnd, leveeEnd);
            for (int k = start; k <= last; ++k) {
                // Cells are indexed with i fastest, then j, then k: ni 10, nj 8 and cell (3, 2, 1)
                // give (8 + 2) x 10 + 3 = 103.
                const int n = (k * nj + j) * ni + i;
                if (!helper.filter.isFilterDef(n)) continue;
                const int cellAge = helper.getAgeAt(Index3(i, j, k));
                // A cell whose recorded age is less than this channel's age is left as it is.
                if (isIntDef(cellAge) && isIntDef(age) && cellAge < age) continue;
                const int code0 = helper.faciesProperty->getIntAt(n);
                if (helper.backgroundProperty && helper.replaceableBackground) {
                    const int bg = helper.backgroundProperty->getIntAt(n);
                    // Background codes outside the replaceable table are not skipped.
                    if (isIntDef(bg) && bg >= 0 && bg < static_cast<int>(helper.replaceableBackground->size()) &&
                        !(*helper.replaceableBackground)[bg])
                        continue;
                }
                // Upscaled cells are never rewritten. A cell with a different code, other than the
                // levee code when there are levees, is skipped, and the rest are only matched.
                const bool well = helper.isUpscaled(n);
                if (well && isIntDef(code0) && code0 != helper.faciesCode && !(levees && code0 == helper.leveeCode))
                    continue;
                const bool leveeLayer = k > channelEnd;
                if (leveeLayer && !levees) continue;
                helper.setIntraAt(Index3(i, j, k), start, leveeLayer ? k0 - 1 + lt0 : k0 - 1 + t0);
                helper.setAzimuthAt(n, azimuth);
                helper.setAgeAt(Index3(i, j, k), age);
                const int code = leveeLayer ? helper.leveeCode : helper.faciesCode;
                helper.setBodyAt(n, code);
                // A cell that already has the code is marked matched. Otherwise only a cell off
                // the wells changes, and each such change is counted.
                if (code0 == code) {
                    if (helper.unmatchedCells) helper.unmatchedCells->setCellDefAt(n, false);
                } else if (!well) {
                    helper.faciesProperty->setIntAt(n, code);
                    ++helper.changedCells;
                }
            }
        }
    }
    // changedCells is read from the helper and reported as the number of bodies.
    if (helper.changedCells < 1)
        status.messageChannelOutside();
    else
        status.incNoBodies(helper.changedCells);
    // Counts every call, including calls that change nothing.
    ++assignCount;
    return true;
}

}  // namespace fluvial
