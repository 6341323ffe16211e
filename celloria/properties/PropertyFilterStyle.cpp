/*
 * Implements the filter-style settings: creation and copying, archiving of the Fields block with
 * version-gated fields, resets, the per-field setters, and filterCells, which turns the index
 * filter into cleared flags of a cell mask. All copied and archived settings live in fields_.
 * previousWellFilter_ sits outside it, so the copy constructor leaves it at its default and
 * copyFrom leaves it as it is. Serialize reads into a copy of fields_ and assigns that copy only
 * at the end. filterCells first tabulates the min/max test and the width-and-skip test per axis
 * and index, then visits every cell once and combines the three axes.
 */
#include "celloria/properties/PropertyFilterStyle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "host/geometry/Index3Archive.h"
#include "host/grid3d/DefGrid3.h"

IMPLEMENT_SERIAL(PropertyFilterStyle, Storable, 1)
CELLORIA_IDENTITY_ID(PropertyFilterStyle, "PropertyFilterStyle")

namespace {
// Passed to serializeVersion; each optional field below takes part only from the version named in
// its condition on.
constexpr int kFilterStyleVersion = 7;
}  // namespace

shared::Ptr<PropertyFilterStyle> PropertyFilterStyle::create() {
    return shared::Ptr<PropertyFilterStyle>(sys::guardedAllocation([] { return new PropertyFilterStyle; }));
}

shared::Ptr<PropertyFilterStyle> PropertyFilterStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<PropertyFilterStyle>(object);
}

Shared* PropertyFilterStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new PropertyFilterStyle(*this); });
}

// previousWellFilter_ is not copied; it starts at its default 0.
PropertyFilterStyle::PropertyFilterStyle(const PropertyFilterStyle& other) : Style(other), fields_(other.fields_) {}

void PropertyFilterStyle::copyFrom(const PropertyFilterStyle& other) {
    // Self-assignment is skipped; the Style part and previousWellFilter_ stay as they are.
    if (this != &other) fields_ = other.fields_;
}

void PropertyFilterStyle::Serialize(CArchive& ar) {
    // The returned version decides which of the optional fields below take part.
    const int version = Storable::serializeVersion(ar, kFilterStyleVersion);
    Style::Serialize(ar);
    // Loading fills a copy, so a record that breaks off leaves the settings as they were.
    Fields f = ar.IsStoring() ? Fields() : fields_;
    // Storing writes fields_ directly; loading fills f, which starts as a copy of fields_, so a
    // field that the record's version lacks keeps its current value.
    Fields& v = ar.IsStoring() ? fields_ : f;
    if (version >= 1) {
        serializeValue(ar, v.useI);
        serializeValue(ar, v.useJ);
        serializeValue(ar, v.useK);
    }
    serializeValue(ar, v.useIndexFilter);
    serializeValue(ar, v.useValueFilter);
    serializeValue(ar, v.useViewFilter);
    if (version >= 5) {
        uint32_t wellFilter = static_cast<uint32_t>(v.wellFilter);
        serializeValue(ar, wellFilter);
        v.wellFilter = WellFilter(static_cast<int32_t>(wellFilter));
    } else {
        // Older records kept only whether a well filter was on.
        BYTE on = 0;
        ar >> on;
        // Any non-zero byte becomes filter 1; zero becomes 0.
        v.wellFilter = WellFilter(on != 0 ? 1 : 0);
    }
    if (version >= 3) serializeValue(ar, v.useDefFilter);
    if (version >= 5) serializeValue(ar, v.useNullFilter);
    if (version >= 6) serializeValue(ar, v.useLocalGridFilter);
    serializeValue(ar, v.invertFilter);
    if (ar.IsStoring())
        ar << v.start << v.width << v.skip;
    else
        ar >> v.start >> v.width >> v.skip;
    if (version >= 4) {
        serializeValue(ar, v.useAndJ);
        serializeValue(ar, v.useAndK);
        serializeValue(ar, v.useWidthSkip);
        serializeValue(ar, v.useMin);
        serializeValue(ar, v.useMax);
        if (ar.IsStoring())
            ar << v.min << v.max;
        else
            ar >> v.min >> v.max;
    }
    if (ar.IsStoring())
        ar << v.activeTag;
    else
        ar >> v.activeTag;
    if (version >= 2) v.uniqueWellTags.serializeBuffer(ar, true);
    if (version >= 7) serializeValue(ar, v.useToggleFilters);
    if (ar.IsLoading()) fields_ = std::move(f);
}

void PropertyFilterStyle::reset() {
    Style::reset();
    fields_ = Fields();
    // Reset here, unlike in copying, which leaves this field alone.
    previousWellFilter_ = WellFilter(0);
}

void PropertyFilterStyle::resetMinMaxIndexFilter() {
    fields_.min = Index3(0, 0, 0);
    // If useMax is later turned on without a new max, every index n >= 0 fails n > -1 and the axis
    // excludes all its cells.
    fields_.max = Index3(-1, -1, -1);
    fields_.useIndexFilter = false;
    fields_.useMin = false;
    fields_.useMax = false;
}

namespace {

// Whether index lies in the repeating pattern of one axis: from start, width cells in, skip cells out.
bool insideWidthSkipPattern(int index, int start, int width, int skip) {
    // 64-bit arithmetic, so neither index - start nor width + skip can overflow.
    const int64_t offset = int64_t(index) - start;
    // Indices before start are never inside.
    if (offset < 0) return false;
    const int64_t period = int64_t(width) + skip;
    // Example: start 1, width 2 and skip 3 give period 5, so indices 1, 2, 6 and 7 pass, while 0
    // and 3 to 5 fail. A non-positive period drops the modulo, which leaves start <= index < start
    // + width.
    return (period > 0 ? offset % period : offset) < width;
}

}  // namespace

bool PropertyFilterStyle::filterCells(DefGrid3* mask) const {
    if (!mask || !useIndexFilter()) return false;
    bool andJ = useAndJ(), andK = useAndK();
    if (!useI()) {
        if (useJ()) {
            andJ = true;
        } else if (useK()) {
            andJ = true;
            andK = true;
        }
    }
    // Per axis and index: whether the range test fails and whether the pattern holds (computed once per index).
    struct AxisTests {
        std::vector<char> outside, inside;
    };
    auto axisTests = [&](bool use, int count, int min, int max, int start, int width, int skip) {
        AxisTests t{std::vector<char>(size_t(std::max(count, 0)), 0), std::vector<char>(size_t(std::max(count, 0)), 0)};
        for (int n = 0; n < count; ++n) {
            // An axis not in use never fails the range test; useMin and useMax apply to every axis
            // in use, each with that axis's bound.
            t.outside[size_t(n)] = use && ((useMin() && n < min) || (useMax() && n > max));
            t.inside[size_t(n)] = insideWidthSkipPattern(n, start, width, skip);
        }
        return t;
    };
    const Index3 &lo = getMin(), &hi = getMax(), &start = getStart(), &width = getWidth(), &skip = getSkip();
    const AxisTests ti = axisTests(useI(), mask->getNoCellsI(), lo.i, hi.i, start.i, width.i, skip.i);
    const AxisTests tj = axisTests(useJ(), mask->getNoCellsJ(), lo.j, hi.j, start.j, width.j, skip.j);
    const AxisTests tk = axisTests(useK(), mask->getNoCellsK(), lo.k, hi.k, start.k, width.k, skip.k);
    const bool pattern = useWidthSkip(), withI = useI(), withJ = useJ(), withK = useK();
    bool removed = false;
    for (int i = 0; i < mask->getNoCellsI(); ++i)
        for (int j = 0; j < mask->getNoCellsJ(); ++j)
            for (int k = 0; k < mask->getNoCellsK(); ++k) {
                // The range test comes first and applies whether or not the pattern is used.
                bool keep = !ti.outside[size_t(i)] && !tj.outside[size_t(j)] && !tk.outside[size_t(k)];
                if (keep && pattern) {
                    keep = !withI || ti.inside[size_t(i)];
                    // Example with all three axes, useAndJ off and useAndK on: keep = (insideI ||
                    // insideJ) && insideK, once the range tests have passed.
                    if (withJ) keep = andJ ? keep && tj.inside[size_t(j)] : keep || tj.inside[size_t(j)];
                    if (withK) keep = andK ? keep && tk.inside[size_t(k)] : keep || tk.inside[size_t(k)];
                }
                // Cells are only cleared and never set defined; removed is also set for a cell
                // that was already undefined.
                if (!keep) {
                    mask->setCellDefAt(Index3(i, j, k), false);
                    removed = true;
                }
            }
    return removed;
}

bool PropertyFilterStyle::useFilter() const {
    // useViewFilter, useNullFilter and useLocalGridFilter do not count here.
    return fields_.useIndexFilter || fields_.useValueFilter || fields_.useDefFilter || fields_.wellFilter != 0;
}

bool PropertyFilterStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    map.apply(fields_.uniqueWellTags);
    return false;
}

bool PropertyFilterStyle::useI(bool use) { return assignChanged(fields_.useI, use); }
bool PropertyFilterStyle::useJ(bool use) { return assignChanged(fields_.useJ, use); }
bool PropertyFilterStyle::useK(bool use) { return assignChanged(fields_.useK, use); }
bool PropertyFilterStyle::useAndJ(bool use) { return assignChanged(fields_.useAndJ, use); }
bool PropertyFilterStyle::useAndK(bool use) { return assignChanged(fields_.useAndK, use); }
bool PropertyFilterStyle::useIndexFilter(bool use) { return assignChanged(fields_.useIndexFilter, use); }
bool PropertyFilterStyle::useValueFilter(bool use) { return assignChanged(fields_.useValueFilter, use); }
bool PropertyFilterStyle::useViewFilter(bool use) { return assignChanged(fields_.useViewFilter, use); }
bool PropertyFilterStyle::useLocalGridFilter(bool use) { return assignChanged(fields_.useLocalGridFilter, use); }
bool PropertyFilterStyle::setWellFilter(WellFilter filter) { return assignChanged(fields_.wellFilter, filter); }
bool PropertyFilterStyle::useDefFilter(bool use) { return assignChanged(fields_.useDefFilter, use); }
bool PropertyFilterStyle::useNullFilter(bool use) { return assignChanged(fields_.useNullFilter, use); }
bool PropertyFilterStyle::useWidthSkip(bool use) { return assignChanged(fields_.useWidthSkip, use); }
bool PropertyFilterStyle::useMin(bool use) { return assignChanged(fields_.useMin, use); }
bool PropertyFilterStyle::useMax(bool use) { return assignChanged(fields_.useMax, use); }
bool PropertyFilterStyle::invertFilter(bool invert) { return assignChanged(fields_.invertFilter, invert); }
bool PropertyFilterStyle::setMin(const Index3& min) { return assignChanged(fields_.min, min); }
bool PropertyFilterStyle::setMax(const Index3& max) { return assignChanged(fields_.max, max); }
bool PropertyFilterStyle::setStart(const Index3& start) { return assignChanged(fields_.start, start); }
bool PropertyFilterStyle::setWidth(const Index3& width) { return assignChanged(fields_.width, width); }
bool PropertyFilterStyle::setSkip(const Index3& skip) { return assignChanged(fields_.skip, skip); }
bool PropertyFilterStyle::setActiveKidTag(const KidTag& tag) { return assignChanged(fields_.activeTag, tag); }
// previousWellFilter_ lives outside fields_, so this value is neither archived nor part of the
// Fields comparison.
bool PropertyFilterStyle::setPreviousWellFilter(WellFilter filter) {
    return assignChanged(previousWellFilter_, filter);
}
bool PropertyFilterStyle::useToggleFilters(bool use) { return assignChanged(fields_.useToggleFilters, use); }
