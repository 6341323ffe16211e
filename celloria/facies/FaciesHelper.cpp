/*
 * Implements the facies helper's cell writers, position lookups, start-position draws and
 * probability-trend tests. setCodeAt is the only member here that changes the facies code: it
 * screens the cell by filter, age, levee-erosion and well rules, then passes it to setBodyAt,
 * setAzimuthAt, setIntraAt and setAgeAt. The init members fill the vertical trend and the
 * per-layer maximum probabilities, which isVerticallyOk, isHorizontallyOk and
 * isHorizontallyOkFairway read before drawing from rnd; cellLimit, and the facies property for the
 * layer count, must be set before those init calls. The constructor makes only the age property
 * and then resets every link through clear.
 */
#include "celloria/facies/FaciesHelper.h"

#include "celloria/dataanalysis/DanFaciesProportion.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/ValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/MathFunctions.h"
#include "host/math/Random.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A position or point counts as defined when both x and y are; the z of a Vertex3 is ignored.
bool isFaciesPositionDef(const Vertex2& p) { return isDef(p.x) && isDef(p.y); }
bool isFaciesPointDef(const Vertex3& p) { return isDef(p.x) && isDef(p.y); }

// The largest defined entry; UNDEF_FLOAT without one.
float faciesMaxOf(const FloatVector& values) {
    float result = UNDEF_FLOAT;
    for (float v : values)
        if (isDef(v) && (!isDef(result) || v > result)) result = v;
    return result;
}

// The smallest defined entry; UNDEF_FLOAT for an empty vector or one with no defined entry.
float faciesMinOf(const FloatVector& values) {
    float result = UNDEF_FLOAT;
    for (float v : values)
        if (isDef(v) && (!isDef(result) || v < result)) result = v;
    return result;
}

// A stored, defined value of the property at the cell, else UNDEF_FLOAT.
float faciesStoredValueAt(const FloatProperty* property, const Index3& cell) {
    // A negative index (a cell outside the property) and an unstored buffer entry both give
    // UNDEF_FLOAT, so callers can skip such cells.
    const int n = property->getCellIndex(cell);
    if (n < 0 || !property->hasBufferValueAt(n)) return UNDEF_FLOAT;
    return property->getFloatAt(n);
}

}  // namespace

// The age property is sized only when a grid is given; without one, ageProperty stays empty, every
// age read gives UNDEF_INT and every age write is ignored.
FaciesHelper::FaciesHelper(const PillarGrid2* pillarGrid, PropertyFilter runFilter)
    : filter(std::move(runFilter)), grid(pillarGrid) {
    if (grid) ageProperty = FloatProperty::createByCellSize(grid->getCell3Size());
    // clear runs after the age property exists and never touches it.
    clear();
}

void FaciesHelper::clear() {
    clearUpscaledInfo();
    bodyIntProperty = nullptr;
    bodyFloatProperty = nullptr;
    bodyCode = UNDEF_INT;
    azimuthProperty = nullptr;
    previousCenter = Vertex3::undef();
    currentCenter = Vertex3::undef();
    intraProperty = nullptr;
    intraFromTop = intraSimbox = intraRelative = true;
    bodyInProperty = nullptr;
    status = nullptr;
    faciesProperty = nullptr;
    backgroundProperty = nullptr;
    channelCells = nullptr;
    cellCenters = nullptr;
    closestCellCenters = nullptr;
    flowDirection = nullptr;
    defaultPosition = Vertex2();
    useLevee = useCrevasse = hasTarget = erodeChannels = hasVerticalTrend = false;
    stampGrid = nullptr;
    stampUsed = Windex3::undef();
    stampKnown = false;
    replaceable = nullptr;
    replaceableBackground = nullptr;
    backgroundCode = UNDEF_INT;
    verticalTrend.clear();
    maxLayerProbability.clear();
    changedCells = 0;
}

// Each mask test is false without its mask, so an unset mask protects no cell.
bool FaciesHelper::isUpscaled(int n) const { return upscaledCells && upscaledCells->isCellDefAt(n); }
bool FaciesHelper::isUpscaledBody(int n) const { return upscaledBodyCells && upscaledBodyCells->isCellDefAt(n); }
bool FaciesHelper::isUpscaledAzimuth(int n) const {
    return upscaledAzimuthCells && upscaledAzimuthCells->isCellDefAt(n);
}
bool FaciesHelper::isUpscaledIntra(int n) const { return upscaledIntraCells && upscaledIntraCells->isCellDefAt(n); }

int FaciesHelper::getBodyAt(int n) const {
    if (bodyIntProperty) return bodyIntProperty->getIntAt(n);
    if (bodyFloatProperty) return bodyFloatProperty->getIntAt(n);
    return UNDEF_INT;
}

// The bounds check turns the -1 that getCellIndex gives for an outside cell into UNDEF_INT.
int FaciesHelper::getAgeAt(int n) const {
    if (!ageProperty || n < 0 || n >= ageProperty->getNoCells()) return UNDEF_INT;
    return floatToInt(ageProperty->getFloatAt(n));
}

int FaciesHelper::getAgeAt(const Index3& cell) const {
    return ageProperty ? getAgeAt(ageProperty->getCellIndex(cell)) : UNDEF_INT;
}

void FaciesHelper::setAgeAt(int n, int age) const {
    if (!ageProperty || n < 0 || n >= ageProperty->getNoCells()) return;
    ageProperty->setFloatAt(n, intToFloat(age));
}

void FaciesHelper::setAgeAt(const Index3& cell, int age) const {
    if (ageProperty) setAgeAt(ageProperty->getCellIndex(cell), age);
}

int FaciesHelper::cellIndexOf(const Index3& cell) const {
    return faciesProperty ? faciesProperty->getCellIndex(cell) : -1;
}

int FaciesHelper::getNoLayers() const { return faciesProperty ? faciesProperty->getCell3Size().k : 0; }

void FaciesHelper::setCodeAt(const Index3& cell, int code, double azimuth, int, int top, int base, int age) const {
    const int n = cellIndexOf(cell);
    // Cells outside the facies property or the run filter are never written.
    if (n < 0 || !filter.isFilterDef(n)) return;
    const int e = faciesProperty->getIntAt(n);
    const bool well = isUpscaled(n);
    const int cellAge = getAgeAt(cell);
    const bool leveeCell = isIntDef(e) && e == leveeCode;
    // A cell already written with the same or a smaller age number keeps its content: cellAge 3
    // with age 5 returns, while age 2 may overwrite. The age rule is skipped for a levee cell
    // while erodeChannels is false.
    if (isIntDef(cellAge) && isIntDef(age) && cellAge <= age && !(leveeCell && !erodeChannels)) return;
    // Without erosion, a levee never replaces a channel or levee cell.
    if (isIntDef(e) && (e == leveeCode || e == faciesCode) && code == leveeCode && !erodeChannels) return;
    // Even with erosion, a levee never replaces a channel cell of the same age, or any channel
    // cell when the new age is undefined.
    if (((isIntDef(cellAge) && cellAge == age) || !isIntDef(age)) && isIntDef(e) && e == faciesCode &&
        isIntDef(leveeCode) && code == leveeCode)
        return;
    // A well cell holding another defined code is left untouched; a well cell with the same code
    // or no code still gets body, azimuth, intra value and age.
    if (well && isIntDef(e) && e != code) return;
    setBodyAt(n, code);
    setAzimuthAt(n, azimuth);
    setIntraAt(cell, top, base);
    setAgeAt(cell, age);
    // A cell that already holds the code is taken off the unmatched mask as honoured. A new code
    // is stored and counted in changedCells only off the well cells, so a well cell keeps its
    // facies.
    if (e == code) {
        if (unmatchedCells) unmatchedCells->setCellDefAt(n, false);
    } else if (!well) {
        faciesProperty->setIntAt(n, code);
        ++changedCells;
    }
    // Every written cell is marked in channelCells, and canSetCodeAt then lets it pass.
    if (channelCells && !channelCells->isCellDefAt(n)) channelCells->setCellDefAt(n, true);
}

bool FaciesHelper::canSetCodeAt(const Index3& cell, int code) const {
    // Without a well mask, every cell may be passed.
    if (!upscaledCells) return true;
    const int n = cellIndexOf(cell);
    if (n < 0 || !filter.isFilterDef(n)) return true;
    // Cells already marked in channelCells pass without being counted again.
    if (channelCells && channelCells->isCellDefAt(n)) return true;
    if (!isUpscaled(n)) return true;
    const int e = faciesProperty->getIntAt(n);
    if (!isIntDef(e)) return true;
    if (e == code) {
        // matchedCells is mutable and counts each call that meets a same-code well cell.
        ++matchedCells;
        return true;
    }
    return false;
}

void FaciesHelper::setBodyAt(int n, int code) const {
    if (isUpscaledBody(n)) return;
    // && binds before ?:, so the body number comes from status only when status is set and either
    // bodyCode is undefined or the code equals it; every other case, a null status included,
    // writes 0.
    const int body = (!isIntDef(bodyCode) || code == bodyCode) && status ? status->getIndexInBodyProperty() : 0;
    if (bodyIntProperty)
        bodyIntProperty->setIntAt(n, body);
    else if (bodyFloatProperty)
        bodyFloatProperty->setIntAt(n, body);
}

void FaciesHelper::setAzimuthAt(int n, double azimuth) const {
    if (!azimuthProperty || isUpscaledAzimuth(n)) return;
    // When both centres are defined and the cell already holds an azimuth, the cell's (i, j, k)
    // index is used as a point, and the old value is kept unless that point lies horizontally
    // nearer to currentCenter than to previousCenter.
    if (isFaciesPointDef(previousCenter) && isFaciesPointDef(currentCenter) && isDef(azimuthProperty->getFloatAt(n))) {
        const Index3 cell = azimuthProperty->getCellFromCellIndex(n);
        if (!cell.isDef()) return;
        const Vertex3 p(cell.i, cell.j, cell.k);
        if (!(p.getDistance2(currentCenter, true) < p.getDistance2(previousCenter, true))) return;
    }
    // An undefined or out-of-range azimuth (the undefined angle of a start centre among them) has no float
    // value: it is stored undefined.
    const double degrees = isDef(azimuth) && azimuth < 0.0 ? azimuth + 360.0 : azimuth;
    // For example, -30 is stored as 330, while 400 stays 400, since only negative angles are
    // shifted.
    azimuthProperty->setFloatAt(n, doubleToFloat(degrees));
}

// x is taken as measured from the top; with intraFromTop false it is mirrored to 1 - x, and no
// clamping is done.
void FaciesHelper::setIntraAt(int n, double x) const {
    if (!intraProperty || isUpscaledIntra(n)) return;
    intraProperty->setFloatAt(n, doubleToFloat(intraFromTop ? x : 1.0 - x));
}

void FaciesHelper::setIntraAt(const Index3& cell, int top, int base) const {
    if (!intraProperty) return;
    const int n = intraProperty->getCellIndex(cell);
    if (n < 0 || isUpscaledIntra(n)) return;
    double h = 0.0, g = 0.0, f = 0.0;
    // In the simbox case, positions are negated layer numbers so that values grow upward like
    // elevations: the body spans from half a layer above layer top to half a layer below layer
    // base.
    if (intraSimbox) {
        h = -double(cell.k);
        g = 0.5 - top;
        f = -double(base) - 0.5;
    } else {
        // dz falls back to 1 when the grid gives no usable average increment, so bases outside the
        // grid still get a spacing.
        double dz = grid ? grid->getAverageXYZInc().z : UNDEF_DOUBLE;
        if (!isDef(dz) || dz == 0.0) dz = 1.0;
        const int nk = grid ? grid->getNoCellsK() : 0;
        const auto depthAt = [&](int k) {
            const double d = grid ? grid->getCellCenterDepth(Index3(cell.i, cell.j, k), true) : UNDEF_DOUBLE;
            return isDef(d) ? d : 0.0;
        };
        // A base above layer 0 (negative) or below the last layer is extrapolated from the nearest
        // end layer in whole dz steps. The base surface lies half a cell below the base centre,
        // and the top surface half a cell above the top centre.
        if (base < 0)
            f = depthAt(0) - double(base) * dz - dz / 2.0;
        else if (base < nk)
            f = depthAt(base) - dz / 2.0;
        else
            f = depthAt(nk - 1) - (double(base) - nk + 1) * dz - dz / 2.0;
        g = depthAt(top) + dz / 2.0;
        h = depthAt(cell.k);
    }
    // The value is measured down from the top surface g to the cell, or up from the base surface f
    // to it.
    double v = intraFromTop ? g - h : h - f;
    // Relative values are divided by the thickness g - f and clamped. Example in the simbox with
    // top 2, base 4, cell k 3: h = -3, g = -1.5, f = -4.5, v = 1.5 / 3 = 0.5.
    if (intraRelative) {
        v /= (g - f);
        if (v < 0.0) v = 0.0;
        if (v > 1.0) v = 1.0;
    }
    intraProperty->setFloatAt(n, doubleToFloat(v));
}

// Without a centre grid, every column gets defaultPosition; with one, a column without a centre
// gets a default-constructed Vertex2.
Vertex2 FaciesHelper::getCellPosition2(const Index2& column) const {
    if (!cellCenters) return defaultPosition;
    if (!cellCenters->isNodeDefAt(column)) return Vertex2();
    return cellCenters->getNodePosition(column);
}

Vertex2 FaciesHelper::getCellPosition2Closest(const Index2& column) const {
    // Without the cache grid, no search is made and defaultPosition is returned, even when
    // cellCenters holds the column.
    if (!closestCellCenters) return defaultPosition;
    if (closestCellCenters->isNodeDefAt(column)) return closestCellCenters->getNodePosition(column);
    Vertex2 p = getCellPosition2(column);
    if (cellCenters) {
        const Index2 counts = cellCenters->getNodeCounts();
        const int ni = counts.i, nj = counts.j;
        const auto test = [&](int i, int j) {
            const Index2 node(i, j);
            if (cellCenters->isNodeDefAt(node)) p = cellCenters->getNodePosition(node);
        };
        int ri = 1, rj = 1;
        while (!isFaciesPositionDef(p)) {
            // The search stops once a radius reaches a node count minus one, leaving p as
            // getCellPosition2 gave it.
            if (ri >= ni - 1 || rj >= nj - 1) break;
            const int jl = std::max(column.j - rj, 0), jh = std::min(column.j + rj, nj - 1);
            const int il = std::max(column.i - ri, 0), ih = std::min(column.i + ri, ni - 1);
            // The side loops stop before ih and jh, so the corner (ih, jh) is not tested. A later
            // hit on a ring overwrites an earlier one, so the last defined node tested is taken.
            for (int i = il; i < ih; ++i) {
                test(i, jl);
                test(i, jh);
            }
            for (int j = jl; j < jh; ++j) {
                test(il, j);
                test(ih, j);
            }
            ri = std::min(ri + 1, ni - 1);
            rj = std::min(rj + 1, nj - 1);
        }
    }
    // Only a found position for a column inside the cache grid is cached, as a point with z 0, so
    // the next call for that column returns at once.
    if (isFaciesPositionDef(p) && closestCellCenters->isNodeInside(column)) {
        closestCellCenters->setNodeDefAt(column, true);
        closestCellCenters->setNodePoint(column, Vertex3(p.x, p.y, 0.0));
    }
    return p;
}

Index2 FaciesHelper::getIndex2Closest(const Index2& column) const {
    // A reversed limit collapses the clamp range to lo, which keeps std::clamp's requirement lo <=
    // hi.
    return Index2(std::clamp(column.i, cellLimit.lo.i, std::max(cellLimit.lo.i, cellLimit.hi.i)),
                  std::clamp(column.j, cellLimit.lo.j, std::max(cellLimit.lo.j, cellLimit.hi.j)));
}

Vertex2 FaciesHelper::getStartCell(double amplitudeI, double amplitudeJ) const {
    // The i extent counts whole cells (hi - lo + 1) while j uses hi - lo: with lo 0 and hi 9, x
    // spans 0 to 10 and y spans 0 to 9.
    const double di = double(cellLimit.hi.i) - cellLimit.lo.i + 1;
    double u = rnd::getUniformDouble(0.0, di);
    if (amplitudeI > 0.0) u = amplitudeCorrect(u, di, amplitudeI);
    const double x = cellLimit.lo.i + u;
    const double dj = double(cellLimit.hi.j) - cellLimit.lo.j;
    u = rnd::getUniformDouble(0.0, dj);
    if (amplitudeJ > 0.0) u = amplitudeCorrect(u, dj, amplitudeJ);
    return Vertex2(x, cellLimit.lo.j + u);
}

Vertex2 FaciesHelper::getStartCellForTest() const {
    // A quarter of each extent, by integer division, is trimmed from both sides: i from 0 to 100
    // draws between 25 and 75.
    const int di = (cellLimit.hi.i - cellLimit.lo.i) / 4, dj = (cellLimit.hi.j - cellLimit.lo.j) / 4;
    const double x = rnd::getUniformDouble(cellLimit.lo.i + di, cellLimit.hi.i - di);
    const double y = rnd::getUniformDouble(cellLimit.lo.j + dj, cellLimit.hi.j - dj);
    return Vertex2(x, y);
}

double FaciesHelper::getStartCellK(const FaciesBodyStyle* style, double thickness) const {
    // The range runs from lo.k - 0.49 to hi.k + 0.51, and test mode always takes the lower end.
    double lo = cellLimit.lo.k - 0.49;
    if (testMode) return lo;
    double hi = cellLimit.hi.k + 0.51;
    // Without a style, or with one not inside at top, the lower end moves up by thickness - 1;
    // inside at base pulls the upper end in by the same amount. Example with lo 0, hi 9 and
    // thickness 3 for both: -2.49 to 7.51. hi is raised to lo when the body is thicker than the
    // zone.
    if (!style || !style->getInsideAtTop()) lo -= thickness - 1.0;
    if (style && style->getInsideAtBase()) hi -= thickness - 1.0;
    hi = std::max(hi, lo);
    return rnd::getUniformDouble(lo, hi);
}

double FaciesHelper::amplitudeCorrect(double x, double range, double amplitude) {
    // A range of no extent (a box one cell wide) has no margins to avoid; dividing by it would give NaN.
    if (amplitude == 0.0 || !(range > 0.0)) return x;
    // f is the amplitude over twice the range, capped below one half; l is where the square-root
    // end pieces meet the linear middle, which maps g in [l, 1 - l] onto [f, 1 - f]. The pieces
    // join: g 0 gives 0, g l gives f, g 1 gives range. Example with range 10 and amplitude 4: f
    // 0.2, l 0.25, x 2.5 gives 2, x 5 stays 5.
    const double f = std::min(amplitude / (2.0 * range), 0.4999);
    const double g = x / range;
    const double l = 1.5 * f / (1.0 + f);
    // The max with 0 keeps the square root from a slightly negative rounding result.
    if (g < l) return range * 2.0 * (f - std::sqrt(std::max(f * f - 0.5 * f * g * (1.0 + f), 0.0)));
    if (g < 1.0 - l) return range * (f + (g - l) * (1.0 - 2.0 * f) / (1.0 - 2.0 * l));
    return range * (1.0 - 2.0 * (f - std::sqrt(std::max(f * f - 0.5 * f * (1.0 - g) * (1.0 + f), 0.0))));
}

bool FaciesHelper::isVerticallyOk(double kp) const {
    // Test mode, or having no trend, always accepts.
    if (testMode || !hasVerticalTrend) return true;
    // The layer is clamped into the zone, truncated, and accepted with the trend's value at that
    // layer as probability; layers beyond the trend vector always accept.
    const double clamped = std::clamp(kp, double(cellLimit.lo.k), double(std::max(cellLimit.lo.k, cellLimit.hi.k)));
    const int k = static_cast<int>(clamped);
    if (k < 0 || k >= static_cast<int>(verticalTrend.size())) return true;
    return rnd::getUniformFloat(0.0f, 1.0f) <= verticalTrend[k];
}

bool FaciesHelper::isHorizontallyOk(const Surface* surface, const FloatProperty* property, int k,
                                    const Index2& column) const {
    // A surface, when given, takes precedence over the property and is sampled at the column
    // centre.
    if (surface) {
        const Vertex2 position = getCellPosition2(column);
        if (!isFaciesPositionDef(position)) return false;
        return surface->isProbabilityTrue(position, false);
    }
    if (!property) return true;
    k = std::clamp(k, cellLimit.lo.k, std::max(cellLimit.lo.k, cellLimit.hi.k));
    // The value is divided by the layer's maximum from initMaxLayerProb, so the layer's most
    // likely cell always passes: with maximum 0.4, a value of 0.2 gives p 0.5.
    double scale = 1.0;
    if (k >= 0 && k < static_cast<int>(maxLayerProbability.size()) && maxLayerProbability[k] > 0.0f)
        scale = 1.0 / maxLayerProbability[k];
    const float value = property->getFloatAt(Index3(column.i, column.j, k));
    if (!isDef(value)) return false;
    const double p = value * scale;
    // Values at or below 0 never pass and values at or above 1 always pass; no random number is
    // drawn for either.
    if (p <= 0.0) return false;
    if (p >= 1.0) return true;
    return rnd::getUniformDouble(0.0, 1.0) <= p;
}

bool FaciesHelper::isHorizontallyOkFairway(const Surface* surface, const FloatProperty* property, int k,
                                           const Index2& column, const Angle& direction, double width) const {
    // With neither surface nor property, every position is accepted.
    if (!surface && !property) return true;
    k = std::clamp(k, cellLimit.lo.k, std::max(cellLimit.lo.k, cellLimit.hi.k));
    double scale = 1.0;
    if (k >= 0 && k < static_cast<int>(maxLayerProbability.size()) && maxLayerProbability[k] > 0.0f)
        scale = 1.0 / maxLayerProbability[k];
    // d0 is the column's coordinate across the direction. A column belongs to the band when its
    // own i cos - j sin lies within half the width of d0, and the band's mean value becomes the
    // acceptance probability.
    const double cs = std::cos(direction.getRadians()), sn = std::sin(direction.getRadians());
    const double d0 = column.i * cs - column.j * sn;
    double sum = 0.0;
    int count = 0;
    const double half = width / 2.0;
    for (int i = cellLimit.lo.i; i <= cellLimit.hi.i; ++i) {
        // Only the j range of the band is visited: its bounds are widened by a cell and every column is still
        // tested exactly, so the columns and the order of the sum are those of a scan of the whole box.
        int jFirst = cellLimit.lo.j, jLast = cellLimit.hi.j;
        if (sn != 0.0) {
            // a and b solve |d0 - (i cs - j sn)| = half for j.
            const double a = (i * cs - d0 - half) / sn, b = (i * cs - d0 + half) / sn;
            if (std::isfinite(a) && std::isfinite(b)) {  // else (a tiny sine, a bad width) the whole column
                const double lo = std::floor(std::min(a, b)) - 1.0, hi = std::ceil(std::max(a, b)) + 1.0;
                // Clamping to one past the box lets a band that misses the box give jFirst >
                // jLast, so that column is skipped.
                jFirst = static_cast<int>(std::clamp(lo, double(cellLimit.lo.j), double(cellLimit.hi.j) + 1.0));
                jLast = static_cast<int>(std::clamp(hi, double(cellLimit.lo.j) - 1.0, double(cellLimit.hi.j)));
            }
        }
        for (int j = jFirst; j <= jLast; ++j) {
            if (!(std::fabs(d0 - (i * cs - j * sn)) <= half)) continue;
            if (surface) {
                const Vertex2 position = getCellPosition2(Index2(i, j));
                if (!isFaciesPositionDef(position)) continue;
                const double value = surface->interpolate(position, nullptr, nullptr);
                if (!isDef(value) || value < 0.0) continue;
                // Surface values are summed unscaled; only property values are divided by the
                // layer maximum.
                sum += value;
            } else {
                const float value = property->getFloatAt(Index3(i, j, k));
                if (!isDef(value) || value < 0.0f) continue;
                sum += value * scale;
            }
            ++count;
        }
    }
    // A band with no usable cell accepts without a draw.
    if (count == 0) return true;
    // Example: band values 0.2 and 0.6 accept when the draw is at most 0.4.
    return rnd::getUniformDouble(0.0, 1.0) <= sum / count;
}

void FaciesHelper::normalizeVerticalTrend() {
    // The vector is divided by its largest defined entry, so that entry becomes 1; a trend whose
    // largest entry is zero or undefined is left as it is.
    const float largest = faciesMaxOf(verticalTrend);
    if (!isDef(largest) || largest == 0.0f) return;
    for (float& v : verticalTrend)
        if (isDef(v)) v /= largest;
}

bool FaciesHelper::initVerticalTrend(const Function2* function) {
    hasVerticalTrend = false;
    verticalTrend.clear();
    if (!function) return false;
    // The trend flag is set as soon as a function is given; the function fills the vector from the
    // zone's k range and the layer count, and the result is normalized.
    hasVerticalTrend = true;
    function->findEqualSpacedYvaluesInZone(verticalTrend, cellLimit.lo.k, cellLimit.hi.k, getNoLayers(), true);
    normalizeVerticalTrend();
    return true;
}

bool FaciesHelper::initVerticalTrendFromProperty(const FloatProperty* property) {
    hasVerticalTrend = false;
    verticalTrend.clear();
    if (!property) return false;
    hasVerticalTrend = true;
    const int nk = getNoLayers();
    math::assignZero(verticalTrend, nk);
    // Each zone layer gets the mean of the stored, defined property values over the box. Layers
    // outside the zone, or with no value, stay 0, and the loop also stops at the layer count, so
    // it never writes past the vector.
    for (int k = std::max(cellLimit.lo.k, 0); k <= cellLimit.hi.k && k < nk; ++k) {
        double sum = 0.0;
        int count = 0;
        for (int i = cellLimit.lo.i; i <= cellLimit.hi.i; ++i) {
            for (int j = cellLimit.lo.j; j <= cellLimit.hi.j; ++j) {
                const float value = faciesStoredValueAt(property, Index3(i, j, k));
                if (!isDef(value)) continue;
                sum += value;
                ++count;
            }
        }
        if (count > 0) verticalTrend[k] = static_cast<float>(sum / count);
    }
    normalizeVerticalTrend();
    return true;
}

bool FaciesHelper::initDanVerticalTrend(const DanFaciesProportion& proportion, CString& hint) {
    hint.Empty();
    hasVerticalTrend = false;
    verticalTrend.clear();
    if (!proportion.hasProbabilities()) return false;
    hasVerticalTrend = true;
    const int nk = getNoLayers();
    math::assignZero(verticalTrend, nk);
    // Curve entry m belongs to layer lo.k + m; entries landing outside the facies layers are
    // dropped.
    for (int m = 0; m <= cellLimit.hi.k - cellLimit.lo.k; ++m) {
        const int k = cellLimit.lo.k + m;
        if (k >= 0 && k < nk) verticalTrend[k] = doubleToFloat(proportion.getProbabilityAt(m));
    }
    normalizeVerticalTrend();
    // The trend stays in use even when isOk reports false.
    return proportion.isOk(cellLimit.hi.k - cellLimit.lo.k + 1, hint);
}

bool FaciesHelper::initMaxLayerProb(const FloatProperty* property) {
    maxLayerProbability.clear();
    if (!property) return false;
    // The vector has hi.k + 1 entries indexed by absolute layer, so the horizontal tests read it
    // by k. Layers below lo.k stay 0, and a layer with no positive value keeps scale 1.
    math::assignZero(maxLayerProbability, cellLimit.hi.k + 1);
    for (int k = std::max(cellLimit.lo.k, 0); k <= cellLimit.hi.k; ++k)
        for (int i = cellLimit.lo.i; i <= cellLimit.hi.i; ++i)
            for (int j = cellLimit.lo.j; j <= cellLimit.hi.j; ++j) {
                const float value = faciesStoredValueAt(property, Index3(i, j, k));
                if (isDef(value) && value > maxLayerProbability[k]) maxLayerProbability[k] = value;
            }
    return true;
}

bool FaciesHelper::checkProbabilityRangeVolume(const FloatProperty* property) {
    if (!property) return true;
    // Refilling maxLayerProbability with zeros makes the horizontal tests use scale 1 until
    // initMaxLayerProb runs again.
    math::assignZero(maxLayerProbability, cellLimit.hi.k + 1);
    for (int k = cellLimit.lo.k; k <= cellLimit.hi.k; ++k)
        for (int i = cellLimit.lo.i; i <= cellLimit.hi.i; ++i)
            for (int j = cellLimit.lo.j; j <= cellLimit.hi.j; ++j) {
                const int n = property->getCellIndex(Index3(i, j, k));
                // The check fails at the first cell that has no stored value or a value outside
                // [0, 1].
                if (n < 0 || !property->hasBufferValueAt(n)) return false;
                const float value = property->getFloatAt(n);
                if (!(value >= 0.0f && value <= 1.0f)) return false;  // the undefined value lies above 1
            }
    return true;
}

bool FaciesHelper::checkProbabilityRangeVertical() const {
    // Entries above 1 or below 0 fail, undefined entries are ignored, and having no trend passes.
    if (!hasVerticalTrend || verticalTrend.empty()) return true;
    const float largest = faciesMaxOf(verticalTrend), smallest = faciesMinOf(verticalTrend);
    return !(isDef(largest) && largest > 1.0f) && !(isDef(smallest) && smallest < 0.0f);
}

bool FaciesHelper::checkProbabilityRangeSurface(const Surface* surface) const {
    if (!surface) return true;
    // Only the surface's z limits are checked; both must lie within [0, 1].
    const Window3 limit = surface->getLimit();
    const float lo = doubleToFloat(limit.lo.z), hi = doubleToFloat(limit.hi.z);
    return !(lo < 0.0f) && !(hi > 1.0f);
}
