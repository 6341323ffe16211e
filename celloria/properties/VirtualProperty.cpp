/*
 * Implements the parts of VirtualProperty that work through getAtCell and getVirtualAt alone. The
 * point samplers narrow the grid to a PillarGrid2 and build a PropertyCellIntepolator for each
 * call. createSurface samples those point values on a horizon and grids them. normalScore sorts
 * packed keys and shuffles long runs of ties with its own generator. findCorrCoeff gathers value
 * pairs, optionally normal-scores copies of them and feeds CorrelationDesc. The two filters clear
 * mask cells whose values fail a NumberFilterStyle.
 */
#include "celloria/properties/VirtualProperty.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyCellIntepolator.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/base/NumberFilterStyle.h"
#include "host/grid2d/PosGrid2.h"
#include "host/shapes/Points3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/CorrelationDesc.h"
#include "host/math/StatsLib.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"

CELLORIA_IDENTITY_ID(VirtualProperty, "VirtualProperty")

shared::Ptr<VirtualProperty> VirtualProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<VirtualProperty>(object);
}

double VirtualProperty::interpolate(const Vertex3& point, const MemorySaver* grid, bool interpolate) const {
    // A grid that is not a PillarGrid2 narrows to null and gets the undefined result.
    const PillarGrid2* pillars = grid ? PillarGrid2::narrow(grid) : nullptr;
    if (!pillars) return UNDEF_DOUBLE;
    // A fresh interpolator is built on each call, so these samplers keep no state between calls.
    return PropertyCellIntepolator(pillars, this, interpolate).interpolate(point, nullptr);
}

bool VirtualProperty::calculateTrace(const Vertex2& xy, const DoubleVector& depths, const MemorySaver* grid,
                                     Function2* trace, bool interpolate) const {
    const PillarGrid2* pillars = grid ? PillarGrid2::narrow(grid) : nullptr;
    if (!pillars || !trace) return false;
    return PropertyCellIntepolator(pillars, this, interpolate).calculateTrace(xy, depths, trace);
}

double VirtualProperty::interpolateClosest(const Vertex3& point, const MemorySaver* grid, bool interpolate) const {
    const PillarGrid2* pillars = grid ? PillarGrid2::narrow(grid) : nullptr;
    if (!pillars) return UNDEF_DOUBLE;
    return PropertyCellIntepolator(pillars, this, interpolate).interpolateClosest(point);
}

bool VirtualProperty::isCellDefAt(const Index3& cell) const { return ::isDef(getAtCell(cell)); }

shared::Ptr<PosGrid2> VirtualProperty::createSurface(const PillarGrid2* grid, const PosGrid2* horizon,
                                                     bool interpolate) const {
    if (!grid || !horizon) return {};
    const Index2 size(grid->getNoCellsI(), grid->getNoCellsJ());
    const Window2 window = grid->getLimit2();
    // At least 2 nodes are needed per axis, because the node spacing below divides by size - 1.
    if (size.i < 2 || size.j < 2 || !::isDef(window.lo.x) || !::isDef(window.lo.y) || !::isDef(window.hi.x) ||
        !::isDef(window.hi.y))
        return {};
    // Nodes span the window edge to edge. For x from 0 to 100 with 11 columns, the spacing is 10
    // and the nodes fall at 0, 10, ..., 100.
    shared::Ptr<PosGrid2> values = PosGrid2::create(size, window.lo, (window.hi.x - window.lo.x) / (size.i - 1),
                                                    (window.hi.y - window.lo.y) / (size.j - 1));
    if (!values) return {};
    shared::Ptr<Points3> points = Points3::create();
    for (int j = 0; j < size.j; ++j)
        for (int i = 0; i < size.i; ++i) {
            const Vertex2 xy = values->getNodePosition(Index2(i, j));
            if (!::isDef(xy.x) || !::isDef(xy.y)) continue;
            // Each node's horizon depth is taken from the closest horizon value, and nodes without
            // one are skipped.
            const double z = horizon->interpolateClosest(xy, true, nullptr, nullptr);
            if (!::isDef(z)) continue;
            const double v = this->interpolate(Vertex3(xy.x, xy.y, z), grid, interpolate);
            // The check is on the float-narrowed value, so a double too large for a float counts
            // as undefined and is skipped.
            if (::isDef(static_cast<float>(v))) points->push_back(Vertex3(xy.x, xy.y, v));
        }
    // A failed gridding gives an empty pointer. update runs only once the grid has been filled.
    if (!values->gridding(points.get(), 0)) return {};
    values->update();
    return values;
}

namespace {

// Sort key of a defined float: its bits mapped so that unsigned order is numeric order (-0 taken as +0,
// so that equal values have equal keys).
uint32_t orderedBits(float value) {
    // -0 compares equal to 0, so it is rewritten as +0 and the two share one key.
    if (value == 0.0f) value = 0.0f;
    const uint32_t u = std::bit_cast<uint32_t>(value);
    // Negatives get all bits flipped, which reverses their order, and non-negatives get the sign
    // bit set so they sort above. For example, -1.0f becomes 0x407FFFFF and 1.0f becomes
    // 0xBF800000.
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// Uniform integer in [lo, hi] from the generator, without modulo bias and the same on every platform.
int uniformInt(std::mt19937& generator, int lo, int hi) {
    const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
    // limit is the largest multiple of span that fits, and draws at or above it are redrawn. For
    // span 3, limit is 4294967295, so only 0xFFFFFFFF is redrawn.
    const uint32_t limit = (0xFFFFFFFFu / span) * span;
    uint32_t draw = 0;
    do { draw = static_cast<uint32_t>(generator()); } while (draw >= limit);
    return lo + static_cast<int>(draw % span);
}

void fillUndefined(DynamicHugeVector<float>& scores) {
    // Fills the whole of scores, including any entries beyond the length of values.
    for (int i = 0, n = scores.size(); i < n; ++i) scores[i] = UNDEF_FLOAT;
}

constexpr int kShuffleRun = 30;
constexpr uint32_t kShuffleSeed = 1911;

}  // namespace

bool VirtualProperty::normalScore(const DynamicHugeVector<float>& values, DynamicHugeVector<float>& scores) {
    const int total = values.size();
    if (total == 0) return false;
    // scores is only ever grown, and a longer scores keeps its extra entries.
    if (scores.size() < total && !scores.resize(total)) return ms::outOfMemory();

    int defined = 0;
    for (int i = 0; i < total; ++i)
        if (::isDef(values[i])) ++defined;
    if (defined == 0) {
        fillUndefined(scores);
        return false;
    }

    // One key per defined value: its ordered bits above, its index below. Sorting the keys orders the
    // values and carries each value's place with it.
    std::vector<uint64_t> keys;
    try {
        keys.reserve(static_cast<size_t>(defined));
    } catch (const std::bad_alloc&) { return ms::outOfMemory(); }
    for (int i = 0; i < total; ++i) {
        const float v = values[i];
        // i is non-negative and below total, so it fits the low 32 bits. Equal values then sort by
        // index.
        if (::isDef(v)) keys.push_back((uint64_t(orderedBits(v)) << 32) | uint32_t(i));
    }
    std::sort(keys.begin(), keys.end());

    // Long runs of equal values are shuffled so that ties do not all take ranks in index order. The
    // generator is this call's own, so the result never depends on other code drawing numbers.
    std::mt19937 generator(kShuffleSeed);
    // Runs are found by comparing the high 32 bits, so k to j - 1 are all equal values.
    for (int k = 0; k < defined;) {
        const uint32_t value = uint32_t(keys[size_t(k)] >> 32);
        int j = k + 1;
        while (j < defined && uint32_t(keys[size_t(j)] >> 32) == value) ++j;
        if (j - k >= kShuffleRun)
            for (int t = k; t < j; ++t) std::swap(keys[size_t(t)], keys[size_t(uniformInt(generator, t, j - 1))]);
        k = j;
    }

    // When every value is defined, all positions from 0 to total - 1 are written below, so the
    // fill is skipped.
    if (defined < total) fillUndefined(scores);
    const double w = 1.0 / defined;
    for (int r = 0; r < defined; ++r) {
        const int position = int(uint32_t(keys[size_t(r)]));
        // With 4 defined values, w is 0.25 and ranks 0 to 3 get invCumNormal of 0.125, 0.375,
        // 0.625 and 0.875, so the scores are symmetric about 0.
        scores[position] = static_cast<float>(statsLib::getInvCumNormal((r + 0.5) * w, 0.0, 1.0));
    }
    return true;
}

bool VirtualProperty::findCorrCoeff(double* coefficient, const VirtualProperty& a, const VirtualProperty& b,
                                    const Index3Vector& cells, const IntProperty* codes, int code, bool normalScoreA,
                                    bool normalScoreB, bool logA) {
    const bool byCode = codes && code != UNDEF_INT;
    // The integer kind's code reader is fetched once, and a code filter fails without it.
    const auto getCodeAt = Property::getDiscreteKind().getCodeAt;
    if (byCode && !getCodeAt) return false;
    try {
        DynamicHugeVector<float> first, second;
        for (size_t c = 0; c < cells.size(); ++c) {
            const Index3& cell = cells[c];
            if (byCode && getCodeAt(*codes, cell) != code) continue;
            float x = a.getAtCell(cell);
            // Undefined values are left as they are, so the pair is still added with its undefined
            // entry.
            if (logA && ::isDef(x)) x = x <= 0.0f ? std::log(0.0001f) : std::log(x);
            if (!first.push_back(x) || !second.push_back(b.getAtCell(cell))) return false;
        }
        DynamicHugeVector<float> firstCopy, secondCopy;
        // The normal scores are written into the copies. When a side is not normal-scored, its
        // copy keeps the raw values that correlation reads.
        if (!firstCopy.copy(first) || !secondCopy.copy(second)) return false;
        if (normalScoreA && !normalScore(first, firstCopy)) return false;
        if (normalScoreB && !normalScore(second, secondCopy)) return false;

        CorrelationDesc correlation;
        for (int i = 0, n = firstCopy.size(); i < n; ++i) correlation.add(firstCopy[i], secondCopy[i]);
        // The coefficient is written only after the correlation has computed and given a defined
        // value.
        if (!correlation.calculate() || !::isDef(correlation.getCorrelationCoeff())) return false;
        if (coefficient) *coefficient = correlation.getCorrelationCoeff();
        return true;
    } catch (CMemoryException* e) {
        e->Delete();
        return ms::outOfMemory();
    } catch (const std::bad_alloc&) { return ms::outOfMemory(); }
}

bool VirtualProperty::filterCellsFloat(DefGrid3* mask, const NumberFilterStyle* settings) const {
    if (!mask || !settings || !settings->isActive()) return false;
    if (!(mask->getCell3Size() == getCell3Size())) return false;
    // A missing bound becomes the far end of the float range, so only the given side limits the
    // filter.
    const float lower = ::isDef(settings->getMin()) ? settings->getMin() : -UNDEF_FLOAT;
    const float upper = ::isDef(settings->getMax()) ? settings->getMax() : UNDEF_FLOAT;
    const bool inverted = settings->isInverted();
    bool removed = false;
    for (int n = 0, count = getNoCells(); n < count; ++n) {
        if (!mask->isCellDefAt(n)) continue;
        const float v = getVirtualAt(n);
        // A cell stays when its value is defined and its being outside equals inverted. With min
        // 1, max 5 and no invert, 3 stays and 7 and undefined go.
        if (::isDef(v) && (v < lower || v > upper) == inverted) continue;
        mask->setCellDefAt(n, false);
        removed = true;
    }
    return removed;
}

bool VirtualProperty::filterCellsInt(DefGrid3* mask, const NumberFilterStyle* settings) const {
    if (!mask || !settings || !settings->isActive()) return false;
    if (!(mask->getCell3Size() == getCell3Size())) return false;
    const Bools* selection = settings->getDiscreteValues();
    if (!selection) return false;
    const bool inverted = settings->isInverted();
    bool removed = false;
    for (int n = 0, count = getNoCells(); n < count; ++n) {
        if (!mask->isCellDefAt(n)) continue;
        const int c = getVirtualIntAt(n);
        // A code stays only when it is defined, indexes the selection, and its selected flag
        // differs from inverted.
        if (c != UNDEF_INT && c >= 0 && c < selection->size() && selection->get(c) != inverted) continue;
        mask->setCellDefAt(n, false);
        removed = true;
    }
    return removed;
}
