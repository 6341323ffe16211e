/*
 * Implements the free helpers declared in CellValues.h: definedness tests, small box and vector
 * geometry, 64-bit cell numbering, and feeding one value at a time into a StatDesc or a
 * HistogramDesc. Every addToStatDesc form funnels into offer with its own definedness test and
 * weight flag. addToHistogram drops undefined values, then addFloating or addInteger picks
 * discrete coding (addCode) or continuous binning (addContinuous), taking log10 first for
 * continuous log records. No function keeps state between calls; each touches only its arguments.
 */
#include "celloria/properties/CellValues.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/math/HistogramDesc.h"
#include "host/math/Round.h"
#include "host/math/StatDesc.h"
#include "host/math/Undef.h"

namespace {

// Values at or below 0 are taken as 0.0001 before a logarithm.
constexpr double kLog10Floor = -4.0;  // log10(0.0001), exact

// One offer to a StatDesc; weight is used only when weighted is set.
void offer(StatDesc& desc, bool defined, double value, bool weighted, double weight) {
    // The single path into StatDesc, so float, double and integer callers differ only in the
    // definedness test they pass (isDef or isIntDef) and whether the weight counts.
    desc.offer(defined, value, weighted, weight);
}

// Bins a defined value of a continuous record (already in log10 units when asked for).
void addContinuous(HistogramDesc& desc, int32_t series, double value, double weight) {
    // Both ends of [min, max] are inside; anything outside is skipped, not clamped into the first
    // or last bin.
    if (value < desc.getMin() || value > desc.getMax()) return;
    const int32_t lastBin = desc.getNBins() - 1;
    if (lastBin < 0) return;
    double bin = 0.0;
    // Example: min 0, bin width 2.5, 4 bins: 7.4 gives 2.96, so bin 2; the maximum 10 gives
    // exactly 4 and is clamped to bin 3 below. A bin width of 0 or less keeps bin 0, so every
    // value in range lands in the first bin.
    if (desc.getBinWidth() > 0.0) bin = std::trunc((value - desc.getMin()) / desc.getBinWidth());
    // Clamp before the cast: rounding at the upper end may give nBins.
    if (!(bin >= 0.0)) bin = 0.0;
    if (bin > lastBin) bin = lastBin;
    desc.addToBin(series, static_cast<int32_t>(bin), weight);
}

void addCode(HistogramDesc& desc, int32_t series, int32_t code, double weight) {
    if (code < desc.getMinCode() || code > desc.getMaxCode()) return;
    // Bins are numbered from the minimum code. Example: min code -2 puts code -2 in bin 0 and code
    // 3 in bin 5. The difference is formed in 64 bits before the cast.
    desc.addToBin(series, static_cast<int32_t>(int64_t(code) - desc.getMinCode()), weight);
}

void addFloating(HistogramDesc& desc, int32_t series, double value, double weight) {
    if (desc.isDiscrete()) {
        addCode(desc, series, math::round(value), weight);  // out of int range gives UNDEF_INT: skipped
        return;
    }
    // Log scaling applies only on the continuous path, after the discrete test. Example: 100 bins
    // as 2, while 0 or -3 both bin as -4.
    if (desc.isLog()) value = value > 0.0 ? std::log10(value) : kLog10Floor;
    addContinuous(desc, series, value, weight);
}

void addInteger(HistogramDesc& desc, int32_t series, int32_t code, double weight) {
    // Integer codes get their definedness test here, whereas the float and double forms are tested
    // by their public wrappers.
    if (!isIntDef(code)) return;
    if (desc.isDiscrete()) {
        addCode(desc, series, code, weight);
        return;
    }
    double value = code;
    // The logarithm is truncated, so codes 10 to 99 all bin as 1 and code 0 bins as -4.
    if (desc.isLog()) value = std::trunc(code > 0 ? std::log10(value) : kLog10Floor);
    addContinuous(desc, series, value, weight);
}

}  // namespace

bool isAllDef(const Vertex3& point) { return isDef(point.x) && isDef(point.y) && isDef(point.z); }

bool isAnyDef(const Vertex3& point) { return isDef(point.x) || isDef(point.y) || isDef(point.z); }

// A null pointer counts as no defined coordinate.
bool isAnyDef(const float* xyz) {
    if (xyz == nullptr) return false;
    return isDef(xyz[0]) || isDef(xyz[1]) || isDef(xyz[2]);
}

bool isAnyDef(const Vertex2& point) { return isDef(point.x) || isDef(point.y); }

bool isDef(const Window3& box) { return isAllDef(box.lo) && isAllDef(box.hi); }

bool isDef(const Window1& window) { return isDef(window.lo) && isDef(window.hi); }

bool reverseIntVector(IntVector& values) {
    if (values.size() < 2) return false;
    std::reverse(values.begin(), values.end());
    return true;
}

double squaredLength(const Vertex3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

double square(double value) { return value * value; }

void setMin(Vertex3& point, const Vertex3& other) {
    if (other.x < point.x) point.x = other.x;
    if (other.y < point.y) point.y = other.y;
    if (other.z < point.z) point.z = other.z;
}

void setMax(Vertex3& point, const Vertex3& other) {
    if (other.x > point.x) point.x = other.x;
    if (other.y > point.y) point.y = other.y;
    if (other.z > point.z) point.z = other.z;
}

Window3 makeWindow3(const Vertex3& point) { return Window3(point, point); }

// Each axis is ordered on its own, so the corners may mix coordinates of a and b.
Window3 makeWindow3(const Vertex3& a, const Vertex3& b) {
    Window3 box(a, b);
    if (a.x > b.x) std::swap(box.lo.x, box.hi.x);
    if (a.y > b.y) std::swap(box.lo.y, box.hi.y);
    if (a.z > b.z) std::swap(box.lo.z, box.hi.z);
    return box;
}

bool contains(const Window3& box, const Vertex3& p) {
    return box.lo.x <= p.x && p.x <= box.hi.x && box.lo.y <= p.y && p.y <= box.hi.y && box.lo.z <= p.z &&
           p.z <= box.hi.z;
}

bool operator!=(const Window3& a, const Window3& b) { return a.lo != b.lo || a.hi != b.hi; }

void setMinDefined(Vertex3& point, const Vertex3& other) {
    // An undefined other value never replaces anything; an undefined current value is replaced by
    // any defined one.
    auto pick = [](double& v, double o) {
        if (!::isDef(o)) return;
        if (!::isDef(v) || o < v) v = o;
    };
    pick(point.x, other.x);
    pick(point.y, other.y);
    pick(point.z, other.z);
}

// c holds the cofactors; the cyclic row and column order gives their signs. The determinant is
// expanded along row 0, and the inverse is the transposed cofactor matrix times 1 / det. Example:
// diag(2, 4, 5) gives cofactors 20, 10, 8, det 40, inverse diag(0.5, 0.25, 0.2).
bool invertMatrix3x3(double (&m)[3][3]) {
    double c[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            c[r][k] = m[r1][k1] * m[r2][k2] - m[r1][k2] * m[r2][k1];
        }
    const double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    if (det == 0.0) return false;
    const double t = 1.0 / det;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[r][k] = c[k][r] * t;
    return true;
}

// The else keeps a point from moving both ends at once, which holds only while lo <= hi on every
// axis.
void growWindow3(Window3& box, const Vertex3& point) {
    if (point.x < box.lo.x)
        box.lo.x = point.x;
    else if (point.x > box.hi.x)
        box.hi.x = point.x;
    if (point.y < box.lo.y)
        box.lo.y = point.y;
    else if (point.y > box.hi.y)
        box.hi.y = point.y;
    if (point.z < box.lo.z)
        box.lo.z = point.z;
    else if (point.z > box.hi.z)
        box.hi.z = point.z;
}

Window2 makeWindow2(const Vertex2& a, const Vertex2& b) {
    const Window1 x = makeWindow1(a.x, b.x);
    const Window1 y = makeWindow1(a.y, b.y);
    return Window2(Vertex2(x.lo, y.lo), Vertex2(x.hi, y.hi));
}

Window1 makeWindow1(double a, double b) { return b < a ? Window1(b, a) : Window1(a, b); }

Window1 zWindow1(const Window3& box) { return makeWindow1(box.lo.z, box.hi.z); }

Vertex3 crossProduct(const Vertex3& a, const Vertex3& b) {
    return Vertex3(a.y * b.z - b.y * a.z, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool isAlmostEqual(double a, double b, double tolerance) {
    if (std::fabs(a) > tolerance) return std::fabs((a - b) / a) < tolerance;
    return std::fabs(a - b) < tolerance;
}

bool operator==(const Window2& a, const Window2& b) {
    return a.lo.x == b.lo.x && a.lo.y == b.lo.y && a.hi.x == b.hi.x && a.hi.y == b.hi.y;
}

// Example: ni 4, nj 3, cell (1, 2, 1): layerRow 3 * 1 + 2 = 5, index 5 * 4 + 1 = 21. Overflow in
// the multiply or the add gives -1.
int64_t cellIndex(int32_t ni, int32_t nj, int32_t i, int32_t j, int32_t k) {
    // nj * k + j always fits; the product with ni may not for absurd counts.
    const int64_t layerRow = int64_t(nj) * k + j;
    int64_t index = 0;
    if (__builtin_mul_overflow(layerRow, int64_t(ni), &index) || __builtin_add_overflow(index, int64_t(i), &index))
        return -1;
    return index;
}

int64_t cellIndex(int32_t ni, int32_t nj, const Index3& cell) { return cellIndex(ni, nj, cell.i, cell.j, cell.k); }

// Inverse of the example above: 21 with ni 4, nj 3 gives row 5, so i 1, j 2, k 1. The layer limit
// keeps k from reaching UNDEF_INT.
Index3 cellFromIndex(int32_t ni, int32_t nj, int64_t index) {
    if (ni < 1 || nj < 1 || index < 0) return Index3();
    const int64_t row = index / ni;
    const int64_t k = row / nj;
    if (k > int64_t(UNDEF_INT) - 1) return Index3();
    return Index3(static_cast<int32_t>(index % ni), static_cast<int32_t>(row % nj), static_cast<int32_t>(k));
}

float toFloatOrUndef(double value) { return doubleToFloat(value); }

void addToStatDesc(StatDesc& desc, float value) { offer(desc, isDef(value), value, false, 1.0); }

void addToStatDesc(StatDesc& desc, double value) { offer(desc, isDef(value), value, false, 1.0); }

void addToStatDesc(StatDesc& desc, float value, double weight) { offer(desc, isDef(value), value, true, weight); }

void addToStatDesc(StatDesc& desc, int32_t code) { offer(desc, isIntDef(code), code, false, 1.0); }

void addToStatDesc(StatDesc& desc, int32_t code, double weight) { offer(desc, isIntDef(code), code, true, weight); }

// The float and double forms reject undefined values before the discrete or continuous choice; the
// integer forms leave that to addInteger.
void addToHistogram(HistogramDesc& desc, int32_t series, float value) {
    if (isDef(value)) addFloating(desc, series, value, 1.0);
}

void addToHistogram(HistogramDesc& desc, int32_t series, float value, double weight) {
    if (isDef(value)) addFloating(desc, series, value, weight);
}

void addToHistogram(HistogramDesc& desc, int32_t series, double value) {
    if (isDef(value)) addFloating(desc, series, value, 1.0);
}

void addToHistogram(HistogramDesc& desc, int32_t series, int32_t code) { addInteger(desc, series, code, 1.0); }

void addToHistogram(HistogramDesc& desc, int32_t series, int32_t code, double weight) {
    addInteger(desc, series, code, weight);
}
