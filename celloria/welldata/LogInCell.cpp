/*
 * Keeps, for one grid cell, the log samples that fall in it and their positions along the well.
 * The first sample's position is the absolute origin_, each later sample is a float offset from it
 * in relativePoints_, and pointBefore_ and pointAfter_ are offsets of the nearest samples outside
 * the cell. getVertexAt numbers these from -1 (before) through 0 (origin) to getSize() (after),
 * and the interval functions split the track at midpoints between neighbours. setLogValues fills
 * everything from a log and a trace, and serialize writes the current layout while converting
 * versions 0 and 1 on load.
 */
#include "celloria/welldata/LogInCell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

#include "celloria/properties/CellValues.h"
#include "host/base/Storable.h"
#include "host/math/MinMax.h"
#include "host/wells/IntWellLog.h"
#include "host/wells/WellLog.h"
#include "host/wells/WellTrace3.h"
#include "platform/mfc/CArchive.h"

// serializeBuffer moves relative points as raw memory, so the struct must stay exactly three
// floats with no padding.
static_assert(std::is_trivially_copyable_v<LogInCell::RelativePoint> && sizeof(LogInCell::RelativePoint) == 12,
              "relative points are archived as raw blocks of three floats");

namespace {

// Version 2 stores the before and after points separately; version 1 kept them at both ends of the
// relative points.
constexpr int CURRENT_VERSION = 2;

Vertex3 midpoint(const Vertex3& a, const Vertex3& b) {
    return Vertex3(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
}

// Component by component, dx then dy then dz, the order both directions must share.
void serializeRelativePoint(CArchive& ar, LogInCell::RelativePoint& r) {
    if (ar.IsStoring())
        ar << r.dx << r.dy << r.dz;
    else
        ar >> r.dx >> r.dy >> r.dz;
}

// Old writers stored "none" as -FLT_MAX.
void undefineNegativeMax(LogInCell::RelativePoint& r) {
    // Maps each -FLT_MAX component to FLT_MAX.
    for (float* c : {&r.dx, &r.dy, &r.dz})
        if (*c == -FLT_MAX) *c = FLT_MAX;
}

}  // namespace

// A default-constructed point, built once on first use.
const LogInCell::RelativePoint& LogInCell::RelativePoint::undef() {
    static const RelativePoint undefined;
    return undefined;
}

// A point with any one defined component counts as defined, and absolute adds all three
// components.
bool LogInCell::RelativePoint::isDef() const { return ::isDef(dx) || ::isDef(dy) || ::isDef(dz); }

// As with the other setters, a value that compares equal is not stored and false is returned.
bool LogInCell::setCell(const Index3& cell) {
    if (cell_ == cell) return false;
    cell_ = cell;
    return true;
}

// The float comparison is never equal for NaN, so a NaN value is always stored.
bool LogInCell::setPropValue(float value) {
    if (propValue_ == value) return false;
    propValue_ = value;
    return true;
}

bool LogInCell::setOrigin(const Vertex3& origin) {
    if (origin_ == origin) return false;
    origin_ = origin;
    return true;
}

// Undefined when p or the origin has no defined coordinate. Offsets from the origin are kept
// small, which is what lets them fit in floats.
LogInCell::RelativePoint LogInCell::getRelativePoint(const Vertex3& p) const {
    if (!isAnyDef(p) || !isAnyDef(origin_)) return RelativePoint::undef();
    return RelativePoint{static_cast<float>(p.x - origin_.x), static_cast<float>(p.y - origin_.y),
                         static_cast<float>(p.z - origin_.z)};
}

Vertex3 LogInCell::absolute(const RelativePoint& r) const {
    if (!r.isDef()) return Vertex3::undef();
    return Vertex3(origin_.x + r.dx, origin_.y + r.dy, origin_.z + r.dz);
}

// Numbering: -1 is the point before, 0 the origin, 1..n-1 the offsets, n the point after. The n
// test runs before the 0 test, so an empty cell (n = 0) returns the point after for index 0.
Vertex3 LogInCell::getVertexAt(int i) const {
    const int n = getSize();
    if (i == -1) return absolute(pointBefore_);
    if (i == n) return absolute(pointAfter_);
    if (i == 0) return origin_;
    if (i < 1 || i > n || static_cast<size_t>(i - 1) >= relativePoints_.size()) return Vertex3::undef();
    return absolute(relativePoints_[static_cast<size_t>(i - 1)]);
}

// Example: a previous vertex at z = 10 and this one at z = 20 give a start at z = 15; without a
// defined previous vertex the interval starts at the vertex itself.
Vertex3 LogInCell::getIntervalStart(int i) const {
    const Vertex3 before = getVertexAt(i - 1), at = getVertexAt(i);
    return isAnyDef(before) && isAnyDef(at) ? midpoint(before, at) : at;
}

Vertex3 LogInCell::getIntervalEnd(int i) const {
    const Vertex3 at = getVertexAt(i), after = getVertexAt(i + 1);
    return isAnyDef(at) && isAnyDef(after) ? midpoint(at, after) : at;
}

// Takes getSize() values from values_.
float LogInCell::getMinValue() const { return math::slowMin(values_.data(), getSize()); }

float LogInCell::getMaxValue() const { return math::slowMax(values_.data(), getSize()); }

// The box grows from the origin by the smallest and largest offset on each axis, taken axis by
// axis, so its corners need not be sample positions. Undefined offsets and the points before and
// after are left out.
Window3 LogInCell::getLimit() const {
    if (!isAnyDef(origin_)) return Window3::undef();
    Window3 box = makeWindow3(origin_);
    if (relativePoints_.empty()) return box;
    RelativePoint lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool any = false;
    for (const RelativePoint& r : relativePoints_) {
        // An undefined offset has no position to add to the box.
        if (!r.isDef()) continue;
        any = true;
        lo = RelativePoint{std::min(lo.dx, r.dx), std::min(lo.dy, r.dy), std::min(lo.dz, r.dz)};
        hi = RelativePoint{std::max(hi.dx, r.dx), std::max(hi.dy, r.dy), std::max(hi.dz, r.dz)};
    }
    if (!any) return box;
    growWindow3(box, Vertex3(origin_.x + lo.dx, origin_.y + lo.dy, origin_.z + lo.dz));
    growWindow3(box, Vertex3(origin_.x + hi.dx, origin_.y + hi.dy, origin_.z + hi.dz));
    return box;
}

// After origin_ becomes p, the before and after offsets are p relative to itself: zero, or
// undefined when p is.
void LogInCell::setPointValue(const Vertex3& p, float value) {
    propValue_ = value;
    origin_ = p;
    pointBefore_ = pointAfter_ = getRelativePoint(p);
    values_.push_back(value);
    relativePoints_.clear();
}

// Everything but the cell and propValue_ is cleared first, so a null log or trace leaves an empty
// record.
void LogInCell::setLogValues(double mdIn, double mdOut, const WellLog* log, const WellTrace3* trace,
                             const wellEnums::DepthType& depthType) {
    origin_ = Vertex3::undef();
    pointBefore_ = pointAfter_ = RelativePoint::undef();
    relativePoints_.clear();
    values_.clear();
    if (!log || !trace) return;

    // A sample exactly at mdIn belongs to the cell before.
    int first = log->getIndexAtOrAfter(std::nextafter(mdIn, DBL_MAX), true);
    // A sample exactly at mdOut counts as inside.
    int last = log->getIndexAtOrBefore(mdOut, true);
    const int size = log->getSize();
    // The neighbouring samples just outside are placed on the trace while first and last are still
    // the raw lookups.
    const Vertex3 before = first != UNDEF_INT && first - 1 >= 0
                               ? trace->getAtMd(log->getMdAt(first - 1), depthType, true)
                               : Vertex3::undef();
    const Vertex3 after = last != UNDEF_INT && last + 1 < size ? trace->getAtMd(log->getMdAt(last + 1), depthType, true)
                                                               : Vertex3::undef();
    // When only one side is found, that one sample stands for both ends.
    if (first == UNDEF_INT) {
        if (last == UNDEF_INT) return;
        first = last;
    } else if (last == UNDEF_INT) {
        last = first;
    }

    // Example: samples at md 100 and 110 with mdIn 102 and mdOut 108 give first = 1 and last = 0.
    if (last < first) {
        // No sample inside: the record sits at the middle depth.
        double md = UNDEF_DOUBLE;
        if (isDef(mdIn) && isDef(mdOut))
            md = 0.5 * (mdIn + mdOut);
        else if (isDef(mdIn))
            md = mdIn;
        else if (isDef(mdOut))
            md = mdOut;
        else
            return;
        origin_ = trace->getAtMd(md, depthType, true);
        const IntWellLog* codes = IntWellLog::narrow(log);
        // Only an integer log whose value holds between samples gets a value at that depth;
        // otherwise values_ stays empty.
        if (codes && codes->isValueHeldBetweenSamples()) values_.push_back(log->getAtMdConsequtively(md));
    } else {
        // The first sample must set origin_ before the others, because getRelativePoint measures
        // from it.
        for (int s = first; s <= last; ++s) {
            const Vertex3 p = trace->getAtMd(log->getMdAt(s), depthType, true);
            if (s == first)
                origin_ = p;
            else
                relativePoints_.push_back(getRelativePoint(p));
            values_.push_back(log->getValueAt(s));
        }
    }
    // Measured from the final origin, so both are undefined when no origin was set.
    pointBefore_ = getRelativePoint(before);
    pointAfter_ = getRelativePoint(after);
}

// Every sample lands on the centre: one zero offset per value after the first.
void LogInCell::setLogValuesOld(const Vertex3& centre, const FloatVector& values) {
    values_ = values;
    origin_ = centre;
    pointBefore_ = pointAfter_ = getRelativePoint(centre);
    relativePoints_.assign(values_.empty() ? 0 : values_.size() - 1, getRelativePoint(origin_));
}

// Keeps the cell, origin and before and after points; only the value and the samples go.
void LogInCell::removeLogInfo() {
    propValue_ = UNDEF_FLOAT;
    relativePoints_.clear();
    values_.clear();
}

// Storing always writes the current layout; loading reads the fields the record's version holds.
void LogInCell::serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, CURRENT_VERSION);
    if (ar.IsStoring()) {
        ar << cell_.i << cell_.j << cell_.k;
        ar << propValue_ << origin_.x << origin_.y << origin_.z;
        relativePoints_.serializeBuffer(ar, false);
        values_.serializeBuffer(ar, false);
        serializeRelativePoint(ar, pointBefore_);
        serializeRelativePoint(ar, pointAfter_);
        return;
    }

    ar >> cell_.i >> cell_.j >> cell_.k;
    // Version 0 has no property value, origin or offsets, so these keep what they held before the
    // load.
    if (version >= 1) {
        ar >> propValue_ >> origin_.x >> origin_.y >> origin_.z;
        relativePoints_.serializeBuffer(ar, false);
    }
    values_.serializeBuffer(ar, version == 0);
    if (version >= 2) {
        serializeRelativePoint(ar, pointBefore_);
        serializeRelativePoint(ar, pointAfter_);
    }

    // One offset per value after the first, since the first value sits on the origin.
    const size_t expected = values_.empty() ? 0 : values_.size() - 1;
    if (version < 2) {
        // Version 1 stored the points before and after at both ends of the relative points; version 0
        // stored no positions, so every sample lands on the origin.
        if (!relativePoints_.empty()) {
            // Example for version 1 with 4 values: 5 stored points lose the front (before) here,
            // and the resize below drops the back (after), leaving 3.
            pointBefore_ = relativePoints_.front();
            pointAfter_ = relativePoints_.back();
            relativePoints_.erase(relativePoints_.begin());
        }
        // Version 0 gets zero offsets, putting every sample on the origin.
        relativePoints_.resize(expected, version == 1 ? getRelativePoint(origin_) : RelativePoint{0.0f, 0.0f, 0.0f});
    } else if (relativePoints_.size() != expected) {
        // A damaged record: one position per sample after the first, as the reading code expects.
        relativePoints_.resize(expected, getRelativePoint(origin_));
    }
    // Applied for every version.
    undefineNegativeMax(pointBefore_);
    undefineNegativeMax(pointAfter_);
}
