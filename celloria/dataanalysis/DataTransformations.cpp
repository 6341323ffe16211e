/*
 * Implements the chain of transformation steps declared in the header. Each public operation takes
 * the chain's `lock_` through `Guard` or `PairGuard` and then works on `steps_`, while the private
 * helpers `entry` and `backTransformUnlocked` expect that lock to be held already. Each change to
 * the chain calls `touchNeedPoints`, so `needsPoint` rescans the steps on its next call. Forward
 * and back transforms share `getTransformVertex` and a `PointCache` that lives for one call.
 * Copies go through `deepCopy` inside a `SharedCopies` scope.
 */
#include "celloria/dataanalysis/DataTransformations.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/Property.h"
#include "host/pillargrid/PillarGrid2.h"

#include <functional>
#include <new>
#include <utility>

CELLORIA_IDENTITY_ID(DataTransformations, "DataTransformations")

namespace {

using Guard = CSingleLock;

// Locks two chains' sections in address order, so that two threads assigning two chains to each other
// cannot deadlock.
class PairGuard {
public:
    // `std::less<>` gives a total order even for unrelated pointers, so two threads always lock
    // the same section first. For example, with a = 0x20 and b = 0x10, `first_` is b. A null
    // section is skipped, and when both sections are the same it is locked once.
    PairGuard(CCriticalSection* a, CCriticalSection* b)
        : first_(std::less<>()(a, b) ? a : b), second_(first_ == a ? b : a) {
        if (first_) first_->Lock();
        if (second_ && second_ != first_) second_->Lock();
    }
    // Unlocks in the reverse order of locking.
    ~PairGuard() {
        if (second_ && second_ != first_) second_->Unlock();
        if (first_) first_->Unlock();
    }
    PairGuard(const PairGuard&) = delete;
    PairGuard& operator=(const PairGuard&) = delete;

private:
    CCriticalSection* first_;
    CCriticalSection* second_;
};

// A step held at several entries is copied once and the copy held at the same entries, as in the chain itself
// (and across the chains of one larger copy, SharedCopies), so that the copy stores the same record.
std::vector<shared::Ptr<DataTransformation>> deepCopy(const std::vector<shared::Ptr<DataTransformation>>& steps) {
    // The scope spans the whole loop, so a step held at two entries maps to one copy held at both.
    const SharedCopies scope;
    std::vector<shared::Ptr<DataTransformation>> copy;
    copy.reserve(steps.size());
    for (const shared::Ptr<DataTransformation>& step : steps)
        copy.push_back(DataTransformation::narrow(SharedCopies::copyOf(step).get()));
    return copy;
}

// A null entry counts as not running, so every loop that uses this skips null entries along with
// inactive ones.
bool isRunning(const DataTransformation* step) { return step && step->isActive(); }

}  // namespace

// Only the source is locked, because the new object's own `lock_` is still null. The cached
// need-point flags are copied as well, since the copied steps answer the same.
DataTransformations::DataTransformations(const DataTransformations& other) : Identifyable(other) {
    Guard guard(other.lock_, TRUE);
    steps_ = deepCopy(other.steps_);
    needsPointStale_ = other.needsPointStale_;
    needsPoint_ = other.needsPoint_;
}

// Skipping self-assignment avoids deep-copying the chain onto itself. `lock_` is not assigned, so
// each object keeps its own section.
DataTransformations& DataTransformations::operator=(const DataTransformations& other) {
    if (&other == this) return *this;
    PairGuard guard(lock_, other.lock_);
    steps_ = deepCopy(other.steps_);
    needsPointStale_ = other.needsPointStale_;
    needsPoint_ = other.needsPoint_;
    return *this;
}

// Takes no lock; every caller already holds `lock_`.
DataTransformation* DataTransformations::entry(int index) const {
    if (index < 0 || index >= static_cast<int>(steps_.size())) return nullptr;
    return steps_[static_cast<size_t>(index)].get();
}

int DataTransformations::getSize() const {
    Guard guard(lock_, TRUE);
    return static_cast<int>(steps_.size());
}

// The caller may change the returned step, for example by activating a trend, so the cached
// need-point answer is marked stale.
DataTransformation* DataTransformations::getAt(int index) {
    Guard guard(lock_, TRUE);
    touchNeedPoints();
    return entry(index);
}

const DataTransformation* DataTransformations::getAt(int index) const {
    Guard guard(lock_, TRUE);
    return entry(index);
}

// A null entry fails the check even though the transforms skip it.
bool DataTransformations::isOk() const {
    Guard guard(lock_, TRUE);
    for (const shared::Ptr<DataTransformation>& step : steps_)
        if (!step || (step->isActive() && !step->isOk())) return false;
    return true;
}

bool DataTransformations::isTransformationDefined() const {
    Guard guard(lock_, TRUE);
    for (const shared::Ptr<DataTransformation>& step : steps_)
        if (isRunning(step.get())) return true;
    return false;
}

bool DataTransformations::isNormalized() const {
    Guard guard(lock_, TRUE);
    for (const shared::Ptr<DataTransformation>& step : steps_)
        if (isRunning(step.get()) && (step->isA(DTScaleShift::ID) || step->isA(DTNormalScore::ID))) return true;
    return false;
}

// Only the last entry is looked at. For example, with three entries ending in a normal score the
// result is 2; a normal score at index 0 of three gives `INT_MAX`.
int DataTransformations::getIndex_NormalScore() const {
    Guard guard(lock_, TRUE);
    if (steps_.empty() || !steps_.back() || steps_.back()->getClassId() != DTNormalScore::ID) return INT_MAX;
    return static_cast<int>(steps_.size()) - 1;
}

void DataTransformations::serialize(CArchive& ar) {
    Guard guard(lock_, TRUE);
    serializeVersionChecked(ar, 0);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(steps_.size());
        for (const shared::Ptr<DataTransformation>& step : steps_) ar.WriteObject(step.get());
        return;
    }
    // Every object record takes at least its two-byte tag.
    const int32_t count = readCheckedCount(ar, false, 2);
    // Loads into a local vector, so a throw while reading leaves `steps_` as it was.
    std::vector<shared::Ptr<DataTransformation>> loaded(static_cast<size_t>(count));
    for (shared::Ptr<DataTransformation>& step : loaded) {
        const shared::Ptr<Storable> object = Storable::load(ar);
        // An object that is not a step narrows to null and is kept as a null entry, so indices
        // stay aligned with the record.
        step = DataTransformation::narrow(object.get());
    }
    steps_.swap(loaded);
    // The loaded steps may differ in whether they need points.
    touchNeedPoints();
}

void DataTransformations::clear() {
    Guard guard(lock_, TRUE);
    steps_.clear();
    touchNeedPoints();
}

void DataTransformations::pushBack(DataTransformation* step) {
    // Returns before taking the lock, so a null step changes nothing.
    if (!step) return;
    Guard guard(lock_, TRUE);
    steps_.emplace_back(step);
    touchNeedPoints();
}

void DataTransformations::setAt(int index, DataTransformation* step, bool* changed) {
    Guard guard(lock_, TRUE);
    if (index < 0 || index >= static_cast<int>(steps_.size())) return;
    shared::Ptr<DataTransformation>& slot = steps_[static_cast<size_t>(index)];
    // With both steps present, the steps are compared by how they transform. Otherwise the
    // pointers are compared: null replacing null gives false, and null replacing a step, or the
    // reverse, gives true.
    if (changed) {
        if (step && slot)
            *changed = !step->isEqualTo(*slot, DataTransformation::COMPARE_TRANSFORM);
        else
            *changed = step != slot.get();
    }
    // The entry takes a reference on the new step and releases the old one.
    slot = step;
    touchNeedPoints();
}

void DataTransformations::insertAt(int index, DataTransformation* step) {
    Guard guard(lock_, TRUE);
    // An index equal to the size appends the step.
    if (!step || index < 0 || index > static_cast<int>(steps_.size())) return;
    steps_.insert(steps_.begin() + index, shared::Ptr<DataTransformation>(step));
    touchNeedPoints();
}

void DataTransformations::removeAt(int index) {
    Guard guard(lock_, TRUE);
    if (index < 0 || index >= static_cast<int>(steps_.size())) return;
    steps_.erase(steps_.begin() + index);
    touchNeedPoints();
}

void DataTransformations::swapTransforms(int i, int j) {
    Guard guard(lock_, TRUE);
    const int n = static_cast<int>(steps_.size());
    if (i < 0 || j < 0 || i >= n || j >= n) return;
    std::swap(steps_[static_cast<size_t>(i)], steps_[static_cast<size_t>(j)]);
    touchNeedPoints();
}

// Takes no lock; it is called from the transforms, which already hold `lock_`. The scan runs only
// after a change and caches its answer, so repeated per-cell calls cost one flag test.
bool DataTransformations::needsPoint() const {
    if (!needsPointStale_) return needsPoint_;
    bool needs = false;
    for (const shared::Ptr<DataTransformation>& step : steps_)
        if (isRunning(step.get()) && step->needsPoint()) needs = true;
    needsPoint_ = needs;
    needsPointStale_ = false;
    return needs;
}

Vertex3 DataTransformations::computeCellPoint(const PillarGrid2* grid, DataTransformation::CooSystem xy,
                                              DataTransformation::CooSystem z, const Index3& cell,
                                              const IntVector& horizonLayers) const {
    return DataTransformation::findCellCenter(grid, xy, z, cell, horizonLayers, false);
}

Vertex3 DataTransformations::getTransformVertex(DataTransformation::CooSystem xy, DataTransformation::CooSystem z,
                                                const PillarGrid2* grid, const Index3& cell,
                                                const IntVector& horizonLayers, const Vertex3& point,
                                                PointCache& cache) const {
    // For a point that `isAnyDef` accepts, with both systems WORLD, the caller's point is used and
    // the grid is not touched.
    if (isAnyDef(point) && xy == DataTransformation::WORLD && z == DataTransformation::WORLD) return point;
    // A linear search over at most `capacity` (16) entries.
    for (int i = 0; i < cache.size; ++i)
        if (cache.entries[i].xy == xy && cache.entries[i].z == z) return cache.entries[i].point;
    const Vertex3 found = computeCellPoint(grid, xy, z, cell, horizonLayers);
    // Placement new constructs the entry inside the uninitialised union storage. Once 16 system
    // pairs are cached, further points are still computed but not stored.
    if (cache.size < PointCache::capacity) new (&cache.entries[cache.size++]) PointCache::Entry{found, xy, z};
    return found;
}

float DataTransformations::transform(float value, const PillarGrid2* grid, const Index3& cell,
                                     const IntVector& horizonLayers, int count, const Vertex3& point) const {
    // Returns before locking, so an undefined input costs no lock.
    if (!isDef(value)) return UNDEF_FLOAT;
    Guard guard(lock_, TRUE);
    const bool points = needsPoint();
    PointCache cache;
    int n = static_cast<int>(steps_.size());
    // A count outside 0..size runs all steps. For example, with 5 steps a count of 3 runs entries
    // 0 to 2, while 7, -1 or `INT_MAX` run all 5. Inactive entries still count toward `count`.
    if (count != INT_MAX && count >= 0 && count <= n) n = count;
    float x = value;
    for (int i = 0; i < n; ++i) {
        const DataTransformation* step = steps_[static_cast<size_t>(i)].get();
        if (!isRunning(step)) continue;
        // The grid is consulted only when the chain needs points and this step needs one;
        // otherwise the step gets the caller's point unchanged.
        const Vertex3 p = points && step->needsPoint()
                              ? getTransformVertex(step->getCooSystemXY(), step->getCooSystemZ(), grid, cell,
                                                   horizonLayers, point, cache)
                              : point;
        x = step->transform(x, p, cell);
        // An undefined result stops the chain and is returned as it is.
        if (!isDef(x)) return x;
    }
    return x;
}

float DataTransformations::backTransform(float value, const PillarGrid2* grid, const Index3& cell,
                                         const IntVector& horizonLayers, const Vertex3& point, float* delta) const {
    Guard guard(lock_, TRUE);
    return backTransformUnlocked(value, grid, cell, horizonLayers, point, delta);
}

float DataTransformations::backTransformUnlocked(float value, const PillarGrid2* grid, const Index3& cell,
                                                 const IntVector& horizonLayers, const Vertex3& point,
                                                 float* delta) const {
    if (!isDef(value)) return UNDEF_FLOAT;
    const bool points = needsPoint();
    PointCache cache;
    float x = value;
    // Walks from the last entry to the first, the reverse of `transform`.
    for (int i = static_cast<int>(steps_.size()) - 1; i >= 0; --i) {
        const DataTransformation* step = steps_[static_cast<size_t>(i)].get();
        if (!isRunning(step)) continue;
        // The spread is carried back with the value as it stands before this step's back
        // transform, so it is measured at the point where that step starts.
        if (delta) {
            // An undefined spread stays the one undefined value instead of growing into infinities.
            const float d = isDef(*delta) ? step->backTransformDeltaAt(*delta, x) : UNDEF_FLOAT;
            *delta = isDef(d) ? d : UNDEF_FLOAT;
        }
        // An undefined value left by the step before returns here, after the spread has been
        // handled for this step.
        if (!isDef(x)) return x;
        const Vertex3 p = points && step->needsPoint()
                              ? getTransformVertex(step->getCooSystemXY(), step->getCooSystemZ(), grid, cell,
                                                   horizonLayers, point, cache)
                              : point;
        x = step->backTransform(x, p, cell);
    }
    return x;
}

void DataTransformations::backTransform(Property* values, const PropertyFilter& filter, const PillarGrid2* grid,
                                        IntVector& horizonLayers, Property* deltas) const {
    // Size checks run before locking; on a mismatch nothing is written.
    if (!values || !filter.hasSameSize(values)) return;
    if (deltas && !deltas->hasSameCellSize(*values)) return;
    if (grid && !(grid->getCell3Size() == values->getCell3Size())) return;
    Guard guard(lock_, TRUE);
    // The lock is taken once for the whole walk, and each cell uses the unlocked back transform.
    forEachFilterIndex(filter, *values, true, [&](int n, const Index3& cell) {
        const float v = values->getVirtualAt(n);
        if (!isDef(v)) return;
        if (deltas) {
            float d = deltas->getVirtualAt(n);
            // An undefined point makes trend steps use the cell's point from the grid. The local
            // spread is updated by the call and then written back.
            const float x = backTransformUnlocked(v, grid, cell, horizonLayers, Vertex3::undef(), &d);
            values->setVirtualAt(n, x);
            deltas->setVirtualAt(n, d);
        } else {
            values->setVirtualAt(n, backTransformUnlocked(v, grid, cell, horizonLayers, Vertex3::undef(), nullptr));
        }
    });
}

bool DataTransformations::operator==(const DataTransformations& other) const {
    // Comparing with itself would lock one section twice; returning early avoids that.
    if (&other == this) return true;
    PairGuard guard(lock_, other.lock_);
    if (steps_.size() != other.steps_.size()) return false;
    for (size_t i = 0; i < steps_.size(); ++i) {
        const DataTransformation* a = steps_[i].get();
        const DataTransformation* b = other.steps_[i].get();
        // A null entry equals only a null entry.
        if (!a || !b) {
            if (a || b) return false;
        } else if (!a->isEqualTo(*b, DataTransformation::COMPARE_ALL)) {
            return false;
        }
    }
    return true;
}
