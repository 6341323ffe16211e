#pragma once
// An ordered chain of transformation steps that maps property values into the modelling space
// (`transform`) and back (`backTransform`). Steps run first to last forward and last to first back;
// inactive steps and null entries (left by setAt with null or by a record that held no step) are skipped.
// A value that is undefined on entry gives UNDEF_FLOAT; an undefined or non-finite intermediate value stops
// the chain and is returned as it is. Trend steps get the cell's point in their coordinate systems from
// DataTransformation::findCellCenter, computed at most once per pair of systems and call; a chain without
// steps that need a point never touches the grid.
//
// The chain holds one reference to each step; copies are deep. Archive record: int32 version 0 (a newer
// one throws sys::NewerVersionException*), int32 step count, then each step as an MFC object record (null
// entries as the null record). Loading replaces the chain only after the whole record was read; an
// object that is not a step becomes a null entry; an unknown class throws CArchiveException*. One step
// held at several entries is stored once, the later entries referring back to it (the archive's object
// back-reference), and loads as it was stored: one step held by each of those entries, so a change to it
// shows at each; a copy of the chain is deep and holds one copy of that step at those entries.
//
// Thread-safety: none; one chain, one thread at a time (see ThreadDataTransformations). Pointers from
// getAt stay valid until the entry is replaced or removed.
#include "celloria/Export.h"
#include "celloria/dataanalysis/DataTransformation.h"
#include "platform/mfc/CCriticalSection.h"

#include <climits>
#include <vector>

class Property;
class PropertyFilter;

class CELLORIA_API DataTransformations : public Identifyable {
    CELLORIA_IDENTITY(DataTransformations, Identifyable)
public:
    DataTransformations() = default;
    DataTransformations(const DataTransformations& other);
    DataTransformations& operator=(const DataTransformations& other);
    ~DataTransformations() override = default;

    // Number of entries, inactive and null ones included.
    virtual int getSize() const;
    // The entry at `index`; null for a null entry or an index outside 0 .. getSize() - 1. The non-const
    // form lets the caller change the step, so the chain asks the steps again whether they need points.
    virtual DataTransformation* getAt(int index);
    virtual const DataTransformation* getAt(int index) const;
    // Every active step is ok and no entry is null (an empty chain is ok).
    virtual bool isOk() const;
    // At least one step is active.
    virtual bool isTransformationDefined() const;
    // An active step is a scale-shift or a normal score.
    virtual bool isNormalized() const;
    virtual void serialize(CArchive& ar);
    virtual void clear();
    // Appends a step (one reference taken); null is ignored.
    virtual void pushBack(DataTransformation* step);
    // Replaces the entry at 0 <= index < getSize(); `changed`, when given, tells whether the new step
    // transforms differently from the old one (isEqualTo in COMPARE_TRANSFORM mode). Out of range nothing
    // happens and `changed` is not written.
    virtual void setAt(int index, DataTransformation* step, bool* changed);
    // Inserts a non-null step before 0 <= index <= getSize(); otherwise nothing happens.
    virtual void insertAt(int index, DataTransformation* step);
    virtual void removeAt(int index);
    virtual void swapTransforms(int i, int j);

    // Forward through the first `count` entries (count = INT_MAX, negative or beyond the size: all).
    // `point` is the caller's point of the value, or Vertex3::undef() when it has none.
    virtual float transform(float value, const PillarGrid2* grid, const Index3& cell, const IntVector& horizonLayers,
                            int count, const Vertex3& point) const;
    // Back through every active step. `delta`, when given, is a spread carried back with the value (an
    // undefined spread stays undefined and does not stop the value).
    virtual float backTransform(float value, const PillarGrid2* grid, const Index3& cell,
                                const IntVector& horizonLayers, const Vertex3& point, float* delta) const;

    // Back over a property: every cell of the filter's index limits that the filter's mask selects and that
    // holds a defined value gets its value back-transformed (the cell's point from the grid), and, when a
    // deltas property is given, its delta carried back with it and written there. Other cells are not
    // touched. Nothing happens for a null property, or when the filter, the deltas property or a given grid
    // has another cell count than the property.
    virtual void backTransform(Property* values, const PropertyFilter& filter, const PillarGrid2* grid,
                               IntVector& horizonLayers, Property* deltas) const;

    // The index of the last entry when it is a normal score (active or not); INT_MAX otherwise.
    int getIndex_NormalScore() const;

    // Same number of entries, and at each index both null or equal steps (COMPARE_ALL).
    bool operator==(const DataTransformations& other) const;
    bool operator!=(const DataTransformations& other) const { return !(*this == other); }

protected:
    // Cell points computed during one call, at most one per pair of coordinate systems.
    // Entries past `size` are left uninitialised: a chain without trend steps pays nothing for it.
    struct PointCache {
        struct Entry {
            Vertex3 point;
            DataTransformation::CooSystem xy;
            DataTransformation::CooSystem z;
        };
        static constexpr int capacity = 16;
        PointCache() {}
        union {
            Entry entries[capacity];
        };
        int size = 0;
    };

    void touchNeedPoints() { needsPointStale_ = true; }
    bool isNeedsPointTouched() const { return needsPointStale_; }
    // Some active step needs a point (cached until the chain changes).
    bool needsPoint() const;
    // The point a step asks for: the caller's point when it is defined and both systems are WORLD, else
    // the cell's point from the cache or computed by computeCellPoint.
    Vertex3 getTransformVertex(DataTransformation::CooSystem xy, DataTransformation::CooSystem z,
                               const PillarGrid2* grid, const Index3& cell, const IntVector& horizonLayers,
                               const Vertex3& point, PointCache& cache) const;
    // DataTransformation::findCellCenter; a seam for tests that count the computations.
    virtual Vertex3 computeCellPoint(const PillarGrid2* grid, DataTransformation::CooSystem xy,
                                     DataTransformation::CooSystem z, const Index3& cell,
                                     const IntVector& horizonLayers) const;

    // The lock every operation takes; set by ThreadDataTransformations, null here.
    CCriticalSection* lock_ = nullptr;

private:
    float backTransformUnlocked(float value, const PillarGrid2* grid, const Index3& cell,
                                const IntVector& horizonLayers, const Vertex3& point, float* delta) const;
    DataTransformation* entry(int index) const;

    std::vector<shared::Ptr<DataTransformation>> steps_;
    mutable bool needsPointStale_ = true;
    mutable bool needsPoint_ = true;
};
