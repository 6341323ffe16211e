/*
 * A collection of patches with a parallel attribute table. patches_ holds one shared patch per
 * row, and table_ holds typed columns kept at one value per row. The first three bool columns flag
 * rows caught by the histogram filter, caught by the stereonet angle filter, or hidden by hand; a
 * fourth int column holds the set id. Negative attribute numbers name values computed from the
 * patch itself. Changes call setChanged, and updateVisible turns the property and angle filters
 * into flags. Serialize writes the current version; loading also accepts older layouts and then
 * fits the table to the rows.
 */
#include "celloria/patches/PatchesBase.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/properties/CellValues.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Vertex2Archive.h"
#include "platform/mfc/CException.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/math/Undef.h"
#include "host/geometry/Plane3.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Polygons3.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

CELLORIA_IDENTITY_ID(PatchesBase, "PatchesBase")

namespace {
// These must match the order in which the constructor and fitLoadedTable add the first bool
// columns.
constexpr int HISTOGRAM_COLUMN = 0;
constexpr int POLAR_COLUMN = 1;
constexpr int HIDDEN_COLUMN = 2;

bool definedValue(double v) { return isDef(v); }

// A corner counts as usable when at least one of its coordinates is defined.
bool anyDef(const Vertex3& v) { return isDef(v.x) || isDef(v.y) || isDef(v.z); }

// A defined value wins over an undefined one; two undefined values give b, which is undefined.
double pickMin(double a, double b) {
    if (!isDef(a)) return b;
    if (!isDef(b)) return a;
    return std::min(a, b);
}
double pickMax(double a, double b) {
    if (!isDef(a)) return b;
    if (!isDef(b)) return a;
    return std::max(a, b);
}

// Widens `box` by `w` corner by corner; an undefined coordinate on one side takes the other side's value.
void widen(Window3& box, const Window3& w) {
    box.lo = Vertex3(pickMin(box.lo.x, w.lo.x), pickMin(box.lo.y, w.lo.y), pickMin(box.lo.z, w.lo.z));
    box.hi = Vertex3(pickMax(box.hi.x, w.hi.x), pickMax(box.hi.y, w.hi.y), pickMax(box.hi.z, w.hi.z));
}

// Ascending inclusive ranges of the marked rows.
Ranges rangesOf(const std::vector<bool>& marked) {
    Ranges ranges;
    for (int i = 0; i < static_cast<int>(marked.size()); ++i)
        if (marked[static_cast<size_t>(i)]) ranges.mergeBack(i);
    return ranges;
}
}  // namespace

// Adds the three flag columns in the order of the column constants, then the set-id column, whose
// index is kept.
PatchesBase::PatchesBase() {
    addAttribute(str::BOOL);
    addAttribute(str::BOOL);
    addAttribute(str::BOOL);
    setIdColumn_ = addAttribute(str::INT);
}

// Every patch is duplicated, so the two collections share no patch, and null entries stay null.
// The table is copied only when it has columns.
PatchesBase::PatchesBase(const PatchesBase& other)
    : Shape(other),
      propertyFilter_(other.propertyFilter_),
      angleFilter_(other.angleFilter_),
      pathName_(other.pathName_),
      attrFilter_(other.attrFilter_),
      setIdColumn_(other.setIdColumn_) {
    patches_.reserve(other.patches_.size());
    for (const auto& patch : other.patches_) patches_.push_back(PatchBase::duplicate(patch.get()));
    if (other.table_ && other.table_->getNoColumns() > 0) table_ = std::make_unique<TypeVectors>(*other.table_);
}

PatchesBase::~PatchesBase() = default;

shared::Ptr<PatchesBase> PatchesBase::duplicate(const Shared* object) {
    return shared::duplicateAs<PatchesBase>(object);
}

// ---- patches ----

void PatchesBase::setAt(int i, const shared::Ptr<PatchBase>& patch) {
    // An index outside the rows is ignored and the attribute row is not touched.
    if (!inRange(i)) return;
    patches_[static_cast<size_t>(i)] = patch;
    setChanged();
}

bool PatchesBase::holds(const PatchBase* patch) const {
    return std::any_of(patches_.begin(), patches_.end(), [patch](const auto& p) { return p.get() == patch; });
}

// Resizing after the push gives the new row default values in every column.
bool PatchesBase::addPatch(PatchBase* patch) {
    // One patch in two rows would make the rows one patch: changes to one show in the other, a copy splits them.
    if (!patch || holds(patch)) return false;
    patches_.emplace_back(patch);
    if (table_) table_->resize(getSize());
    setChanged();
    return true;
}

// The new row is the last one, so its index is getSize() - 1.
bool PatchesBase::addHiddenPatch(PatchBase* patch) {
    if (!addPatch(patch)) return false;
    setHiddenAt(getSize() - 1, true);
    setChanged();
    return true;
}

// The row takes the same patch object as the source row, not a copy. Attribute values are copied
// only when both collections have a table.
void PatchesBase::copyPatchesFromAt(int dst, const PatchesBase* src, int srcIndex) {
    if (!src || !inRange(dst) || !src->inRange(srcIndex)) return;
    patches_[static_cast<size_t>(dst)] = src->patches_[static_cast<size_t>(srcIndex)];
    if (table_ && src->table_) table_->copyFromAt(dst, *src->table_, srcIndex);
    setChanged();
}

// Rows go, columns stay.
void PatchesBase::clear() {
    setChanged();
    patches_.clear();
    if (table_) table_->clearRows();
}

// Erases from the last range to the first so that the earlier ranges keep their row numbers.
// Example: [1,2] and [5,5] erase row 5 first, then rows 1..2. The ranges must be ascending,
// disjoint and inside the rows; removeRanges prepares them that way.
void PatchesBase::eraseRows(const Ranges& ranges) {
    for (auto it = ranges.pairs().rbegin(); it != ranges.pairs().rend(); ++it)
        patches_.erase(patches_.begin() + it->first, patches_.begin() + it->second + 1);
    if (table_)
        for (auto& column : table_->columns()) column.eraseRanges(ranges);
}

// setChanged runs before clipping, so it fires even when clipping leaves nothing. Example with six
// rows: [3,9] and [1,4] clip to [3,5] and [1,4], and the marks give one range [1,5].
bool PatchesBase::removeRanges(const Ranges& ranges) {
    if (ranges.empty()) return false;
    setChanged();
    // Every interval is clipped to the patch list, whatever its end; the rows are then gathered again so
    // that intervals given unsorted or overlapping erase each row once.
    Ranges clipped = ranges;
    clipped.setIntersection(0, getSize() - 1);
    if (clipped.empty()) return false;
    std::vector<bool> marked(patches_.size(), false);
    for (const auto& [first, last] : clipped.pairs())
        std::fill(marked.begin() + first, marked.begin() + last + 1, true);
    eraseRows(rangesOf(marked));
    return true;
}

// Null rows are removed and counted together with the selected ones.
int PatchesBase::deleteSelected() {
    Ranges selected;
    int count = 0;
    for (int i = 0; i < getSize(); ++i) {
        const PatchBase* p = patches_[static_cast<size_t>(i)].get();
        if (!p || p->isSelected()) {
            selected.mergeBack(i);
            ++count;
        }
    }
    if (count == 0) return 0;
    eraseRows(selected);
    setChanged();
    return count;
}

bool PatchesBase::removeByKidTagFilterAt(int attribute, const KidTag& tag) {
    const TypeVector* column = columnAt(attribute);
    // Only KidTag columns can be matched against a tag.
    if (!column || column->getType() != str::KIDTAG) return false;
    Ranges matching;
    for (int i = 0; i < getSize(); ++i)
        if (column->getKidTagAt(i) == tag) matching.mergeBack(i);
    return !matching.empty() && removeRanges(matching);
}

bool PatchesBase::rebuild() {
    // Without the rebuild flag, or with nothing changed, the rows stay as they are and the base is
    // not asked to rebuild.
    if (!isRebuildFlag() || !isChanged()) return true;
    Ranges dropped;
    for (int i = 0; i < getSize(); ++i) {
        const PatchBase* p = patches_[static_cast<size_t>(i)].get();
        if (!p || p->isEmpty()) dropped.mergeBack(i);
    }
    if (!dropped.empty()) eraseRows(dropped);
    setChanged(false);
    return Shape::rebuild();
}

bool PatchesBase::saveMemory() {
    patches_.shrink_to_fit();
    if (table_) table_->freeExtra();
    return Shape::saveMemory();
}

// ---- attribute table ----

TypeVectors* PatchesBase::getAttributes(bool create) {
    // The table is made only on request, so read-only queries on a collection without columns get
    // null.
    if (!table_ && create) table_ = std::make_unique<TypeVectors>();
    return table_.get();
}

int PatchesBase::addAttribute(str::Type type) {
    TypeVectors* table = getAttributes(true);
    const int n = table->addColumn(type);
    // A new column starts with one default value per existing row.
    table->column(n)->resize(getSize());
    return n;
}

bool PatchesBase::removeAttribute(int column) { return table_ && table_->removeColumn(column); }

// The flag and set-id columns go too; flag queries then read false until fitLoadedTable or
// addAttribute makes a table again.
bool PatchesBase::removeAllAttributes() {
    table_.reset();
    return true;
}

str::Type PatchesBase::getAttrTypeAt(int attribute) const {
    // Negative attributes are computed values, always reported as double.
    if (attribute < 0) return str::DOUBLE;
    const TypeVector* column = columnAt(attribute);
    return column ? column->getType() : str::UNKNOWN;
}

const TypeVector* PatchesBase::columnAt(int attribute) const { return table_ ? table_->column(attribute) : nullptr; }
TypeVector* PatchesBase::columnAt(int attribute) { return table_ ? table_->column(attribute) : nullptr; }

// Negative numbers are computed from the patch: -1 azimuth, -2 dip, -3 size, -7 and -8 the
// internal angles, with angles turned from radians to degrees. Example: an azimuth of π/2 gives
// 90. Other negative numbers are undefined.
double PatchesBase::getVirtualAt(int attribute, int patch) const {
    if (attribute >= 0) {
        const TypeVector* column = columnAt(attribute);
        return column ? column->getAt(patch) : UNDEF_DOUBLE;
    }
    const PatchBase* p = getAt(patch);
    if (!p) return UNDEF_DOUBLE;
    const auto degrees = [](double radians) { return isDef(radians) ? Angle::radToDeg(radians) : UNDEF_DOUBLE; };
    switch (attribute) {
    case -1: return degrees(p->getAzimuth());
    case -2: return degrees(p->getDip());
    case -3: return p->getSize();
    case -7: return degrees(p->getInternalAzimuth());
    case -8: return degrees(p->getInternalDip());
    default: return UNDEF_DOUBLE;
    }
}

void PatchesBase::setVirtualAt(int attribute, int patch, double value) {
    // Computed values cannot be stored; the call is ignored.
    if (attribute < 0) return;
    if (TypeVector* column = columnAt(attribute)) column->setAt(patch, value);
}

double PatchesBase::getAt(int attribute, int patch) const { return getVirtualAt(attribute, patch); }

float PatchesBase::getFloatAt(int attribute, int patch) const {
    const double v = getAt(attribute, patch);
    return isDef(v) ? static_cast<float>(v) : UNDEF_FLOAT;
}

int PatchesBase::getIntAt(int attribute, int patch) const {
    const double v = getAt(attribute, patch);
    // The bounds let through only values whose truncation fits an int. Example: 2147483647.9 gives
    // 2147483647 and -2147483648.5 gives -2147483648.
    return isDef(v) && v > -2147483649.0 && v < 2147483648.0 ? static_cast<int>(std::trunc(v)) : UNDEF_INT;
}

bool PatchesBase::getBoolAt(int attribute, int patch) const {
    const TypeVector* column = attribute >= 0 ? columnAt(attribute) : nullptr;
    return column && column->getBoolAt(patch);
}

CString PatchesBase::getStringAt(int attribute, int patch) const {
    if (attribute < 0) return str::undef();
    const TypeVector* column = columnAt(attribute);
    return column ? column->getStringAt(patch) : CString();
}

KidTag PatchesBase::getKidTagAt(int attribute, int patch) const {
    const TypeVector* column = attribute >= 0 ? columnAt(attribute) : nullptr;
    return column ? column->getKidTagAt(patch) : KidTag::undef();
}

void PatchesBase::setAt(int attribute, int patch, double value) {
    // Only the numeric setters check the row here. The bool, string, tag and time setters leave
    // the index to the column.
    if (!inRange(patch)) return;
    setVirtualAt(attribute, patch, value);
}
void PatchesBase::setFloatAt(int attribute, int patch, float value) {
    setAt(attribute, patch, isDef(value) ? double(value) : UNDEF_DOUBLE);
}
void PatchesBase::setIntAt(int attribute, int patch, int value) {
    setAt(attribute, patch, value == UNDEF_INT ? UNDEF_DOUBLE : double(value));
}
void PatchesBase::setBoolAt(int attribute, int patch, bool value) {
    if (TypeVector* column = attribute >= 0 ? columnAt(attribute) : nullptr) column->setBoolAt(patch, value);
}
void PatchesBase::setStringAt(int attribute, int patch, const CString& value) {
    if (TypeVector* column = attribute >= 0 ? columnAt(attribute) : nullptr) column->setStringAt(patch, value);
}
void PatchesBase::setKidTagAt(int attribute, int patch, const KidTag& value) {
    if (TypeVector* column = attribute >= 0 ? columnAt(attribute) : nullptr) column->setKidTagAt(patch, value);
}
void PatchesBase::setTimeAt(int attribute, int patch, const TimeSpec& value) {
    if (TypeVector* column = attribute >= 0 ? columnAt(attribute) : nullptr) column->setTimeAt(patch, value);
}

TimeSpec PatchesBase::getTimeAt(int attribute, int patch) const {
    const TypeVector* column = attribute >= 0 ? columnAt(attribute) : nullptr;
    return column ? column->getTimeAt(patch) : TimeSpec();
}

CString PatchesBase::getLabelAt(int attribute, int patch, int format, bool emptyForUndef) const {
    // Computed values are formatted from their double value.
    if (attribute < 0) return TypeVector::getLabel(getVirtualAt(attribute, patch), format, emptyForUndef);
    const TypeVector* column = columnAt(attribute);
    return column ? column->getLabelAt(patch, format, emptyForUndef)
                  : TypeVector::getLabel(UNDEF_DOUBLE, format, emptyForUndef);
}

// Without the column, out is left as it was; otherwise it holds one value per row, undefined ones
// included.
bool PatchesBase::getAttributeValuesAt(int column, BaseVector<double>& out) const {
    const TypeVector* c = columnAt(column);
    if (!c) return false;
    out.clear();
    for (int i = 0; i < getSize(); ++i) out.push_back(c->getAt(i));
    return true;
}

Window1 PatchesBase::getAttributeRange(int patch, int attribute) const {
    const PatchBase* p = getAt(patch);
    // Only attributes that are range types are asked of the patch.
    return p && isRangeAttributeType(attribute) ? p->getAttributeRange(attribute) : Window1::undef();
}

// ---- flags and selection ----

bool PatchesBase::flagAt(int column, int i) const {
    const TypeVector* c = columnAt(column);
    return c && c->getBoolAt(i);
}

bool PatchesBase::setFlagAt(int column, int i, bool b) {
    TypeVector* c = columnAt(column);
    // Returns false and leaves the changed state alone when the row is outside the column or the
    // flag already has the value.
    if (!c || i < 0 || i >= c->size() || c->getBoolAt(i) == b) return false;
    c->setBoolAt(i, b);
    setChanged();
    return true;
}

bool PatchesBase::isSelectedAt(int i) const {
    const PatchBase* p = getAt(i);
    return p && p->isSelected();
}

bool PatchesBase::setSelectedAt(int i, bool b) {
    PatchBase* p = getAt(i);
    if (!p || p->isSelected() == b) return false;
    p->setSelected(b);
    setChanged();
    return true;
}

bool PatchesBase::unhidePatch(int i) {
    PatchBase* p = getAt(i);
    // Unhiding also deselects the patch.
    if (!p || !isHiddenAt(i)) return false;
    p->setSelected(false);
    setFlagAt(HIDDEN_COLUMN, i, false);
    setChanged();
    return true;
}

bool PatchesBase::showHidden() {
    bool any = false;
    for (int i = getSize() - 1; i >= 0; --i) {
        PatchBase* p = getAt(i);
        if (!p || !isHiddenAt(i)) continue;
        p->setSelected(false);
        setFlagAt(HIDDEN_COLUMN, i, false);
        any = true;
    }
    if (any) setChanged();
    return any;
}

bool PatchesBase::hideSelected() {
    bool any = false;
    for (int i = getSize() - 1; i >= 0; --i) {
        PatchBase* p = getAt(i);
        if (!p || isHiddenAt(i) || !p->isSelected()) continue;
        // setFlagAt is written first, so it runs for every row even after any is true.
        any = setFlagAt(HIDDEN_COLUMN, i, true) || any;
    }
    if (any) setChanged();
    return any;
}

// With absolute false, n counts only rows the filters let through. Example: rows 0 and 2 filtered,
// n = 1 picks row 3. The range check above still uses the row count. Others are cleared before the
// toggle, but the target's old state is read first. So a selected target with keepOthers false
// ends deselected.
void PatchesBase::toggleSelection(int n, bool keepOthers, bool absolute) {
    if (n < 0 || n >= getSize()) return;
    int target = n;
    if (!absolute) {
        target = -1;
        for (int i = 0, seen = 0; i < getSize(); ++i) {
            if (isFilteredAt(i)) continue;
            if (seen++ == n) {
                target = i;
                break;
            }
        }
        if (target < 0) return;
    }
    PatchBase* p = getAt(target);
    if (!p) return;
    const bool was = p->isSelected();
    if (!keepOthers)
        for (auto& patch : patches_)
            if (patch) patch->setSelected(false);
    p->setSelected(!was);
    setChanged();
}

int PatchesBase::getNumVisiblePatches() const {
    int n = 0;
    for (int i = 0; i < getSize(); ++i) n += !isFilteredAt(i);
    return n;
}
int PatchesBase::getNumSelected() const {
    int n = 0;
    for (int i = 0; i < getSize(); ++i) n += !isFilteredAt(i) && isSelectedAt(i);
    return n;
}
int PatchesBase::getNumHidden() const {
    int n = 0;
    for (int i = 0; i < getSize(); ++i) n += isHiddenAt(i);
    return n;
}
int PatchesBase::getNumPolarPlotFiltered() const {
    int n = 0;
    for (int i = 0; i < getSize(); ++i) n += isPolarPlotFilteredAt(i);
    return n;
}
int PatchesBase::getNumHistogramFiltered() const {
    int n = 0;
    for (int i = 0; i < getSize(); ++i) n += isHistogramFilteredAt(i);
    return n;
}

void PatchesBase::findInfo(StringVector& list, bool labels) const {
    Shape::findInfo(list, labels);
    // Labels and values come in the same order, after the base's entries, so the two lists line up
    // row for row.
    if (labels) {
        list.emplace_back("Number of visible patches");
        list.emplace_back("Number of histogram filtered patches");
        list.emplace_back("Number of stereonet filtered patches");
        list.emplace_back("Number of manually hidden patches");
    } else {
        list.push_back(str::get(getNumVisiblePatches(), 0));
        list.push_back(str::get(getNumHistogramFiltered(), 0));
        list.push_back(str::get(getNumPolarPlotFiltered(), 0));
        list.push_back(str::get(getNumHidden(), 0));
    }
}

// ---- copies between collections ----

void PatchesBase::initializeFromPatches(const PatchesBase* source) {
    // Rows come through addFromPatch, which adds nothing in the base. The filters are copied after
    // the rows, but the flags are not recomputed here.
    if (!source) return;
    for (int i = 0; i < source->getSize(); ++i) addFromPatch(i, source);
    propertyFilter_ = source->propertyFilter_;
    attrFilter_ = source->attrFilter_;
    angleFilter_ = source->angleFilter_;
}

PatchBase* PatchesBase::addFromPatch(int, const PatchesBase*) { return nullptr; }

// ---- filters ----

void PatchesBase::setPropertyFilter(int attribute, const BaseVector<Window1>& windows) {
    // Only the windows are stored; setFilterRanges also recomputes the flags.
    propertyFilter_[attribute] = windows;
}

void PatchesBase::setFilterRanges(int attribute, const BaseVector<Window1>& windows) {
    setPropertyFilter(attribute, windows);
    updateVisible();
}

const BaseVector<Window1>* PatchesBase::getFilterRanges(int attribute) const {
    const auto it = propertyFilter_.find(attribute);
    // An empty window list counts as no filter.
    return it == propertyFilter_.end() || it->second.empty() ? nullptr : &it->second;
}

void PatchesBase::setAngleFilter(const BaseVector<Window2>& windows) {
    angleFilter_ = windows;
    updateVisible();
}

// -1 for a null patch; 0 when any window of any property filter fully holds the patch's value or
// range; 1 when an angle window holds its internal azimuth and dip; otherwise 2. Property filters
// are checked first, so a row caught by both is 0. Example: window [10,20] holds the range [12,15]
// but not [12,25].
int PatchesBase::isVisiblePatch(int i) const {
    const PatchBase* p = getAt(i);
    if (!p) return -1;
    for (const auto& [attribute, windows] : propertyFilter_) {
        if (windows.empty()) continue;
        double lo = 0.0;
        double hi = 0.0;
        if (isRangeAttributeType(attribute)) {
            const Window1 w = p->getAttributeRange(attribute);
            lo = w.lo;
            hi = w.hi;
        } else {
            lo = hi = getAt(attribute, i);
        }
        for (const Window1& w : windows)
            if (w.lo <= lo && lo <= w.hi && w.lo <= hi && hi <= w.hi) return 0;
    }
    if (angleFilter_.empty()) return 2;
    const double azimuth = p->getInternalAzimuth();
    const double dip = p->getInternalDip();
    for (const Window2& w : angleFilter_)
        if (w.lo.x <= azimuth && azimuth <= w.hi.x && w.lo.y <= dip && dip <= w.hi.y) return 1;
    return 2;
}

// A null patch (-1) clears both flags. setFlagAt marks the collection changed only for flags that
// really change.
void PatchesBase::updateVisible() {
    for (int i = getSize() - 1; i >= 0; --i) {
        const int r = isVisiblePatch(i);
        setFlagAt(HISTOGRAM_COLUMN, i, r == 0);
        setFlagAt(POLAR_COLUMN, i, r == 1);
    }
}

// Bounds are taken over every row, filtered or not. When no value moves either bound, the result
// is undefined.
Window1 PatchesBase::getAttrFilterLimit() const {
    if (attrFilter_ == NO_ATTRIBUTE) return Window1::undef();
    double lo = UNDEF_DOUBLE;
    double hi = -UNDEF_DOUBLE;
    for (int i = 0; i < getSize(); ++i) {
        double a = 0.0;
        double b = 0.0;
        if (isRangeAttributeType(attrFilter_)) {
            const Window1 w = getAttributeRange(i, attrFilter_);
            a = std::min(w.lo, w.hi);
            b = std::max(w.lo, w.hi);
        } else {
            a = b = getAt(attrFilter_, i);
        }
        if (a < lo) lo = a;
        if (b > hi) hi = b;
    }
    if (lo == UNDEF_DOUBLE || hi == -UNDEF_DOUBLE) return Window1::undef();
    return Window1(lo, hi);
}

// ---- counts and statistics ----

int PatchesBase::getNoPointsByValueFilterAt(int attribute, double value) const {
    if (attribute == NO_ATTRIBUTE || attribute >= getNoAttr()) return 0;
    int n = 0;
    // Exact equality; undefined values count only when value is equal to them.
    for (int i = 0; i < getSize(); ++i) n += getAt(attribute, i) == value;
    return n;
}

int PatchesBase::getNoPointsByFilterAt(int attribute, const KidTag& tag) const {
    if (attribute == NO_ATTRIBUTE || attribute >= getNoAttr()) return 0;
    int n = 0;
    for (int i = 0; i < getSize(); ++i) n += getKidTagAt(attribute, i) == tag;
    return n;
}

// Scans from the last row down, and only a strictly larger value replaces the maximum. So among
// equal maxima the highest row wins: values [5, 7, 7] give index 2. With no defined value, index
// is set to NO_ATTRIBUTE.
bool PatchesBase::findMax(int attribute, double& max, int* index) const {
    max = UNDEF_DOUBLE;
    if (index) *index = NO_ATTRIBUTE;
    bool found = false;
    for (int i = getSize() - 1; i >= 0; --i) {
        const double v = getAt(attribute, i);
        if (!definedValue(v) || (found && !(v > max))) continue;
        max = v;
        if (index) *index = i;
        found = true;
    }
    return found;
}

bool PatchesBase::findMin(int attribute, double& min, int* index) const {
    min = UNDEF_DOUBLE;
    if (index) *index = NO_ATTRIBUTE;
    bool found = false;
    for (int i = getSize() - 1; i >= 0; --i) {
        const double v = getAt(attribute, i);
        if (!definedValue(v) || (found && !(v < min))) continue;
        min = v;
        if (index) *index = i;
        found = true;
    }
    return found;
}

bool PatchesBase::findLimitAt(int attribute, Window1& limit, const std::vector<bool>& mask) const {
    // An empty mask means every row. A mask of the wrong size gives false with limit untouched.
    if (!mask.empty() && static_cast<int>(mask.size()) != getSize()) return false;
    limit = Window1::undef();
    bool found = false;
    for (int i = getSize() - 1; i >= 0; --i) {
        if (!mask.empty() && !mask[static_cast<size_t>(i)]) continue;
        const double v = getAt(attribute, i);
        if (!definedValue(v)) continue;
        if (!found) limit = Window1(v, v);
        limit.lo = std::min(limit.lo, v);
        limit.hi = std::max(limit.hi, v);
        found = true;
    }
    return found;
}

Window3 PatchesBase::getLimit3ByCalculation() const {
    Window3 result = Window3::undef();
    bool first = true;
    for (int i = getSize() - 1; i >= 0; --i) {
        const PatchBase* p = getAt(i);
        if (!p) continue;
        const Window3 w = p->getLimits();
        // Boxes with a corner that has no defined coordinate are skipped, and the first usable box
        // seeds the result.
        if (!anyDef(w.lo) || !anyDef(w.hi)) continue;
        if (first)
            result = w;
        else
            widen(result, w);
        first = false;
    }
    return result;
}

bool PatchesBase::widenedLimit(int attribute, const std::function<bool(int)>& match, Window3& out) const {
    out = Window3::undef();
    if (attribute == NO_ATTRIBUTE) return false;
    bool found = false;
    for (int i = getSize() - 1; i >= 0; --i) {
        const PatchBase* p = getAt(i);
        // Null, empty and non-matching patches are skipped; the others widen the box by plain min
        // and max.
        if (!p || p->isEmpty() || !match(i)) continue;
        const Window3 w = p->getLimits();
        if (!found)
            out = w;
        else {
            out.lo = Vertex3(std::min(out.lo.x, w.lo.x), std::min(out.lo.y, w.lo.y), std::min(out.lo.z, w.lo.z));
            out.hi = Vertex3(std::max(out.hi.x, w.hi.x), std::max(out.hi.y, w.hi.y), std::max(out.hi.z, w.hi.z));
        }
        found = true;
    }
    return found;
}

Window3 PatchesBase::getLimitByValueFilterAt(int attribute, double value) const {
    Window3 out;
    widenedLimit(
        attribute, [&](int i) { return getAt(attribute, i) == value; }, out);
    return out;
}

Window3 PatchesBase::getLimitByFilterAt(int attribute, const KidTag& tag) const {
    Window3 out;
    widenedLimit(
        attribute, [&](int i) { return getKidTagAt(attribute, i) == tag; }, out);
    return out;
}

// ---- sorting ----

bool PatchesBase::SortByAttributeFunc::operator()(int a, int b) const {
    const PatchesBase& p = *patches_;
    switch (p.getAttrTypeAt(attribute_)) {
    case str::BOOL: return !p.getBoolAt(attribute_, a) && p.getBoolAt(attribute_, b);
    case str::INT: return p.getIntAt(attribute_, a) < p.getIntAt(attribute_, b);
    case str::FLOAT: return p.getFloatAt(attribute_, a) < p.getFloatAt(attribute_, b);
    case str::DOUBLE: return p.getDoubleAt(attribute_, a) < p.getDoubleAt(attribute_, b);
    case str::STRING: return p.getStringAt(attribute_, a).CompareNoCase(p.getStringAt(attribute_, b)) < 0;
    case str::KIDTAG: return p.getKidTagAt(attribute_, a).value() < p.getKidTagAt(attribute_, b).value();
    case str::TIME: return p.getTimeAt(attribute_, a) < p.getTimeAt(attribute_, b);
    default: return false;
    }
}

// Sorts the row order list, not the patches. A descending order reverses the ascending one, so
// equal rows also come out reversed. A null list or fewer than two rows does nothing.
void PatchesBase::sortByAttribute(int attribute, bool ascending, IntVector* order) {
    if (getSize() < 2 || !order) return;
    setChanged();
    ms::CursorScope cursor(ms::WAIT);
    std::stable_sort(order->begin(), order->end(), SortByAttributeFunc(this, attribute));
    if (!ascending) reverseIntVector(*order);
}

// ---- geometry ----

bool PatchesBase::findIntersectionOf(const Plane3& plane, Polygons3* polygons, bool clear, bool hidden) const {
    ms::CursorScope cursor(ms::WAIT);
    if (!polygons) return false;
    if (clear) polygons->clear();
    bool any = false;
    for (int i = 0; i < getSize(); ++i) {
        const PatchBase* p = getAt(i);
        // With hidden true only hidden rows count; otherwise filtered rows are skipped. The cheap
        // box test runs before the exact intersection.
        if (!p || (hidden ? !isHiddenAt(i) : isFilteredAt(i)) || !plane.intersects(p->getLimits())) continue;
        const shared::Ptr<Polygon3> polygon = Polygon3::create();
        if (!p->findIntersection(plane, polygon.get())) continue;
        polygons->add(polygon);
        any = true;
    }
    return any;
}

bool PatchesBase::findIntersection(const Plane3& plane, Polygons3* polygons, bool clear) const {
    return findIntersectionOf(plane, polygons, clear, false);
}

bool PatchesBase::findHiddenIntersection(const Plane3& plane, Polygons3* polygons, bool clear) const {
    return findIntersectionOf(plane, polygons, clear, true);
}

// Only rows the filters let through are cut. A forced rebuild then drops patches the cut left
// empty, and the caller's rebuild flag is restored afterwards.
bool PatchesBase::cut(double upper, double lower, const Surface* upperSurface, const Surface* lowerSurface) {
    bool any = false;
    for (int i = getSize() - 1; i >= 0; --i) {
        PatchBase* p = getAt(i);
        if (!p || isFilteredAt(i)) continue;
        any = p->cut(upper, lower, upperSurface, lowerSurface) || any;
    }
    if (any) {
        setChanged();
        const bool flag = isRebuildFlag();
        setRebuildFlag(true);
        rebuild();
        setRebuildFlag(flag);
    }
    return any;
}

// ---- archive ----

namespace {
constexpr int CURRENT_VERSION = 2;

// Layout: column count, then for each column its type, label, row count and values in a form set
// by the type. loadTable reads the same layout.
void storeTable(CArchive& ar, const TypeVectors& table) {
    ar << static_cast<int32_t>(table.getNoColumns());
    for (const TypeVector& column : table.columns()) {
        ar << static_cast<int32_t>(column.getType()) << column.getLabel();
        const int rows = column.size();
        ar << static_cast<int32_t>(rows);
        for (int i = 0; i < rows; ++i) {
            switch (column.getType()) {
            case str::BOOL: ar << column.getBoolAt(i); break;
            case str::INT: ar << static_cast<int32_t>(doubleToInt(column.getAt(i))); break;
            case str::FLOAT: {
                const double v = column.getAt(i);
                ar << (isDef(v) ? static_cast<float>(v) : UNDEF_FLOAT);
                break;
            }
            case str::STRING: ar << column.getStringAt(i); break;
            case str::KIDTAG: ar << column.getKidTagAt(i); break;
            case str::TIME: ar << column.getTimeAt(i); break;
            default: ar << column.getAt(i); break;
            }
        }
    }
}

// Everything is read into a local table, so an exception leaves the caller's table unchanged. Each
// count passes through readCheckedCount with the stored width of one entry. Types outside the
// known set throw badIndex.
void loadTable(CArchive& ar, TypeVectors& table) {
    TypeVectors loaded;
    const int32_t columns = readCheckedCount(ar, false, 8);
    for (int32_t c = 0; c < columns; ++c) {
        int32_t type = 0;
        CString label;
        ar >> type >> label;
        if ((type < str::BOOL || type > str::KIDTAG) && type != str::TIME)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
        const int n = loaded.addColumn(static_cast<str::Type>(type));
        TypeVector& column = *loaded.column(n);
        column.setLabel(label);
        const uint64_t width = type == str::BOOL ? 1 : type == str::DOUBLE || type == str::TIME ? 8 : 4;
        const int32_t rows = readCheckedCount(ar, false, width);
        column.resize(rows);
        for (int32_t i = 0; i < rows; ++i) {
            switch (type) {
            case str::BOOL: {
                bool b = false;
                ar >> b;
                column.setBoolAt(i, b);
                break;
            }
            case str::INT: {
                int32_t v = 0;
                ar >> v;
                column.setAt(i, v == UNDEF_INT ? UNDEF_DOUBLE : double(v));
                break;
            }
            case str::FLOAT: {
                float v = 0.0f;
                ar >> v;
                column.setAt(i, isDef(v) ? double(v) : UNDEF_DOUBLE);
                break;
            }
            case str::STRING: {
                CString v;
                ar >> v;
                column.setStringAt(i, v);
                break;
            }
            case str::KIDTAG: {
                int32_t v = 0;
                ar >> v;
                column.setKidTagAt(i, KidTag(v));
                break;
            }
            case str::TIME: {
                TimeSpec v;
                ar >> v;
                column.setTimeAt(i, v);
                break;
            }
            default: {
                double v = 0.0;
                ar >> v;
                column.setAt(i, v);
                break;
            }
            }
        }
    }
    table = std::move(loaded);
}

void storePatchList(CArchive& ar, const std::vector<shared::Ptr<PatchBase>>& patches) {
    ar << static_cast<int32_t>(patches.size());
    for (const auto& patch : patches) ar.WriteObject(patch.get());
}

// Reads a patch list; objects that are no patches become null entries. A patch the list already holds (an
// object back-reference in the archive) becomes a copy of its own, so that every entry is one patch.
std::vector<shared::Ptr<PatchBase>> loadPatchList(CArchive& ar) {
    // Entries may be null when the archive holds objects of other classes.
    const int32_t count = readCheckedCount(ar, false, 2);
    std::vector<shared::Ptr<PatchBase>> patches;
    patches.reserve(static_cast<size_t>(count));
    std::unordered_set<const PatchBase*> seen;
    for (int32_t i = 0; i < count; ++i) {
        const shared::Ptr<Storable> object = Storable::load(ar);
        auto* patch = dynamic_cast<PatchBase*>(object.get());
        // insert fails only for a patch already taken into this list.
        if (patch && !seen.insert(patch).second)
            patches.push_back(PatchBase::duplicate(patch));
        else
            patches.emplace_back(patch);
    }
    return patches;
}
}  // namespace

// Store order: Shape data, patches, property filter, angle filter, path name, table flag and
// table, attribute filter, set-id column. Version 0 archives place the filtered and hidden lists
// between these, so loading follows the version.
void PatchesBase::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, CURRENT_VERSION);
    Shape::Serialize(ar);
    if (ar.IsStoring()) {
        storePatchList(ar, patches_);
        int entries = static_cast<int>(propertyFilter_.size());
        serializeValue(ar, entries);
        for (const auto& [attribute, windows] : propertyFilter_) {
            ar << static_cast<int32_t>(attribute) << static_cast<int32_t>(windows.size());
            for (const Window1& w : windows) ar << w.lo << w.hi;
        }
        ar << static_cast<int32_t>(angleFilter_.size());
        for (const Window2& w : angleFilter_) ar << w.lo << w.hi;
        ar << pathName_;
        const bool hasTable = table_ && table_->getNoColumns() > 0;
        ar << hasTable;
        if (hasTable) storeTable(ar, *table_);
        ar << static_cast<int32_t>(attrFilter_) << static_cast<int32_t>(setIdColumn_);
        return;
    }

    patches_ = loadPatchList(ar);
    // Version 0 tables did not track the row count.
    if (version == 0 && table_) table_->resize(getSize());
    // Old archives keep filtered and hidden patches in lists of their own; a null entry adds no row, a patch
    // already in the collection comes in as a copy.
    const auto appendFlagged = [this](const std::vector<shared::Ptr<PatchBase>>& list, int column) {
        for (const auto& patch : list) {
            const shared::Ptr<PatchBase> entry = holds(patch.get()) ? PatchBase::duplicate(patch.get()) : patch;
            if (addPatch(entry.get())) setFlagAt(column, getSize() - 1, true);
        }
    };
    if (version == 0) {
        appendFlagged(loadPatchList(ar), HISTOGRAM_COLUMN);
        appendFlagged(loadPatchList(ar), POLAR_COLUMN);
    }
    // Attributes loaded from the archive replace their entries; other entries already in the map
    // stay.
    for (auto& [attribute, windows] : loadPropertyFilter(ar)) propertyFilter_[attribute] = std::move(windows);
    angleFilter_ = loadAngleFilter(ar);
    if (version == 0) appendFlagged(loadPatchList(ar), HIDDEN_COLUMN);
    ar >> pathName_;
    if (version >= 1) {
        bool hasTable = false;
        ar >> hasTable;
        if (hasTable) {
            // A stored table without columns leaves the built-in ones in place.
            TypeVectors loaded;
            loadTable(ar, loaded);
            // The loaded columns replace the whole table, flag columns included; fitLoadedTable
            // then restores any that are missing.
            if (loaded.getNoColumns() > 0) *getAttributes(true) = std::move(loaded);
        }
        int32_t filter = 0;
        ar >> filter;
        attrFilter_ = filter;
    }
    if (version >= 2) {
        int32_t column = 0;
        ar >> column;
        setIdColumn_ = column;
    }
    // Loading is not reported as a change.
    fitLoadedTable();
    setChanged(false);
}

// Example: a table with two columns gets one more bool column. A set-id index outside the columns
// gets a new INT column.
void PatchesBase::fitLoadedTable() {
    TypeVectors* table = getAttributes(true);
    while (table->getNoColumns() < HIDDEN_COLUMN + 1) table->addColumn(str::BOOL);
    if (setIdColumn_ < 0 || setIdColumn_ >= table->getNoColumns()) setIdColumn_ = table->addColumn(str::INT);
    // Every column keeps one value per patch, whatever the archive held.
    table->resize(getSize());
}

// ---- statistics and histograms ----

bool PatchesBase::findStatDescAt(int attribute, const std::vector<bool>& mask, StatDesc& desc) const {
    const str::Type type = getAttrTypeAt(attribute);
    // Only the types from BOOL to DOUBLE are accepted, and the mask must cover every row.
    if (type < str::BOOL || type > str::DOUBLE || static_cast<int>(mask.size()) != getSize()) return false;
    desc.setDiscrete(type == str::BOOL || type == str::INT);
    for (int i = getSize() - 1; i >= 0; --i)
        if (mask[static_cast<size_t>(i)]) addToStatDesc(desc, getAt(attribute, i));
    return true;
}

// Range attributes add one value per bin step, from w.lo in steps of b. Example: range [0,10],
// width 2.5 and histogram limits 3..8 give first = 2 and last = 3, so the values 5.0 and 7.5 are
// added.
void PatchesBase::addPatchToHistogram(int patch, HistogramDesc& desc) const {
    const PatchBase* p = getAt(patch);
    if (!p || attrFilter_ == NO_ATTRIBUTE) return;
    if (isRangeAttributeType(attrFilter_)) {
        const Window1 w = p->getAttributeRange(attrFilter_);
        const double b = desc.getBinWidth();
        // A non-positive width would never advance; values outside the histogram's limits add nothing, so
        // the steps start and end inside them (the counts stay those of the full walk).
        if (!isDef(w.lo) || !isDef(w.hi) || !(b > 0.0)) return;
        double first = 0.0;
        double last = std::floor((w.hi - w.lo) / b);
        if (isDef(desc.getMin()) && desc.getMin() > w.lo) first = std::ceil((desc.getMin() - w.lo) / b);
        if (isDef(desc.getMax()) && desc.getMax() < w.hi) last = std::floor((desc.getMax() - w.lo) / b);
        // Bounded by the bin count so that steps beyond double precision cannot stall the walk.
        const double steps = std::min(last - first, static_cast<double>(std::max(desc.getNBins(), 0)) + 1.0);
        for (double k = 0.0; k <= steps; k += 1.0) {
            const double v = w.lo + (first + k) * b;
            if (v > w.hi) break;
            addToHistogram(desc, 0, v);
        }
        return;
    }
    const double v = getAt(attrFilter_, patch);
    if (isDef(v)) addToHistogram(desc, 0, v);
}

bool PatchesBase::findHistogramAt(int attribute, HistogramDesc& desc, const std::vector<bool>& mask) const {
    const str::Type type = getAttrTypeAt(attribute);
    if (type < str::BOOL || type > str::DOUBLE || static_cast<int>(mask.size()) != getSize()) return false;
    const bool discrete = type == str::BOOL || type == str::INT;
    // Bool limits are fixed at 0..1; other types take the limits of their masked defined values.
    if (desc.needMinOrMax()) {
        Window1 limit(0.0, 1.0);
        if (type != str::BOOL && !findLimitAt(attribute, limit, mask)) return false;
        if (!isDef(limit)) return false;
        desc.setLimitIfNeeded(limit, true);
    }
    if (!desc.initialize(discrete)) return false;
    for (int i = getSize() - 1; i >= 0; --i) {
        if (!mask[static_cast<size_t>(i)]) continue;
        if (type == str::BOOL)
            addToHistogram(desc, 0, static_cast<int32_t>(getBoolAt(attribute, i)));
        else if (desc.isDiscrete())
            addToHistogram(desc, 0, static_cast<int32_t>(getIntAt(attribute, i)));
        else
            addToHistogram(desc, 0, getAt(attribute, i));
    }
    return true;
}

// Every row is added, filtered or not, using attrFilter_.
bool PatchesBase::findHistogram(HistogramDesc& desc) const {
    if (getSize() == 0) return false;
    for (int i = getSize() - 1; i >= 0; --i) addPatchToHistogram(i, desc);
    return true;
}

// Filtered rows are skipped, but a null patch among the visible rows gives null for the whole
// result.
shared::Ptr<Shape> PatchesBase::createPoints(bool selectedOnly) const {
    shared::Ptr<Points3> points = Points3::create();
    for (int i = 0; i < getSize(); ++i) {
        if (isFilteredAt(i)) continue;
        const PatchBase* p = getAt(i);
        if (!p) return nullptr;
        if (selectedOnly && !p->isSelected()) continue;
        for (int v = 0; v < p->getVertexSize(); ++v) points->push_back(p->getVertex(v));
    }
    return points;
}

// Each entry holds an attribute number and its windows of two doubles. A repeated attribute keeps
// its last windows.
std::map<int, BaseVector<Window1>> PatchesBase::loadPropertyFilter(CArchive& ar) {
    std::map<int, BaseVector<Window1>> loaded;
    const int32_t entries = readCheckedCount(ar, false, 8);
    for (int32_t e = 0; e < entries; ++e) {
        int32_t attribute = 0;
        ar >> attribute;
        const int32_t windows = readCheckedCount(ar, false, 16);
        BaseVector<Window1> list;
        list.reserve(static_cast<size_t>(windows));
        for (int32_t w = 0; w < windows; ++w) {
            Window1 window;
            ar >> window.lo >> window.hi;
            list.push_back(window);
        }
        loaded[attribute] = std::move(list);
    }
    return loaded;
}

// Each angle window is two corners of two doubles each.
BaseVector<Window2> PatchesBase::loadAngleFilter(CArchive& ar) {
    const int32_t angles = readCheckedCount(ar, false, 32);
    BaseVector<Window2> angleList;
    angleList.reserve(static_cast<size_t>(angles));
    for (int32_t w = 0; w < angles; ++w) {
        Window2 window;
        ar >> window.lo >> window.hi;
        angleList.push_back(window);
    }
    return angleList;
}
