#pragma once
// Variogram pair searches for the host's data analysis. Each algorithm object searches the pairs of data
// that fall inside a DAVariogramSearchBody around each datum and hands them, as (found value, current value,
// distance), to the host's VariogramFinder. The property classes search the cells of a property
// (DAVariogramAlg_Property in grid coordinates, DAVariogramAlg_PropertySimbox in regular zone-grid
// coordinates); the well-data classes are in DAVariogramAlgWells.h.
//
// Threads: the host runs execute of several objects at once on its worker threads, one object per run.
// All share one cancel flag that is read only under the host's cancel lock (lock, read, unlock; that lock
// is never held together with another). Each object has a finder lock, held while the pairs of one datum
// and every clear or addValue go to the finder, and which the host takes through lockVariogramFinder to
// read the finder; and a progress lock guarding only the progress value. The finder lock may be held while
// the progress lock is taken, never the reverse. Both are recursive CCriticalSections.
//
// Each run polls the shared cancel flag once per datum and takes the finder lock once per datum, never per
// candidate, so that runs on several threads do not wait on each other.
//
// execute returns false, before the finder's clear, for an object that is not isOk, a body whose range is not
// positive and finite or whose angle tolerance lies outside [0, 90] degrees (with an error message naming the
// value, the settings' one for the tolerance, through ms::error),
// a property of another cell count than the grid, a filter of another size, or (inside zone) a zone
// vector shorter than the grid's layers; it returns false when it sees the cancel flag set, and true after
// a complete search.
#include <memory>

#include "celloria/Export.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CCriticalSection.h"

class DACellCenterBuffer;
class DAVariogramSearchBody;
class LogsInCells;
class PillarGrid2;
class Property;
class PropertyFilter;
class VariogramFinder;

class CELLORIA_API DAVariogramAlg {
public:
    DAVariogramAlg(VariogramFinder* finder, const DAVariogramSearchBody* body, const PropertyFilter* filter,
                   const Property* property, const PillarGrid2* grid, const IntVector& zoneOfLayer, bool insideZone);
    DAVariogramAlg(const DAVariogramAlg&) = delete;
    DAVariogramAlg& operator=(const DAVariogramAlg&) = delete;
    virtual ~DAVariogramAlg();

    // Finder, body, filter, property and grid are all given.
    virtual bool isOk() const;
    virtual bool execute(CCriticalSection* cancelLock, bool* cancel) = 0;

    bool lockVariogramFinder();
    bool unlockVariogramFinder();
    VariogramFinder* getVariogramDesc() const { return finder_; }
    // 0 for a new object; grows during a run and is never reset.
    double getProgress() const;
    bool isDiscrete() const { return discrete_; }
    // True when the flag changed.
    bool isDiscrete(bool discrete);

    // The algorithm for the four flags (the caller owns it); null when property, upscaled and logs are all
    // false. Property wins over upscaled, upscaled over logs; simbox picks the regular-coordinate class.
    static DAVariogramAlg* createDAVariogramAlg(bool simbox, bool property, bool upscaled, bool logs,
                                                VariogramFinder* finder, const DAVariogramSearchBody* body,
                                                const PropertyFilter* filter, const Property* property_,
                                                const PillarGrid2* grid, const LogsInCells* logsInCells,
                                                const IntVector& zoneOfLayer, bool insideZone);

    // With inside zone: narrows [lo, hi] to the unbroken run of layers of layer k's zone where an end lies
    // in another zone. Layers are expected inside the zone vector.
    void forceInsideZone(int k, int& lo, int& hi) const;

protected:
    void setProgress(double progress);
    // The finder's clear, under the finder lock.
    void reset();
    // The input checks every execute makes before its clear.
    bool hasValidInputs() const;
    int zoneOf(int k) const { return zoneOfLayer_[static_cast<size_t>(k)]; }

    VariogramFinder* finder_;
    const DAVariogramSearchBody* body_;
    const PropertyFilter* filter_;
    const Property* property_;
    const PillarGrid2* grid_;
    CCriticalSection finderLock_;
    double progress_ = 0.0;
    mutable CCriticalSection progressLock_;
    bool insideZone_;
    IntVector zoneOfLayer_;
    bool discrete_ = false;
};

class CELLORIA_API DAVariogramAlg_Property : public DAVariogramAlg {
public:
    DAVariogramAlg_Property(VariogramFinder* finder, const DAVariogramSearchBody* body, const Property* property,
                            const PropertyFilter* filter, const PillarGrid2* grid, const IntVector& zoneOfLayer,
                            bool insideZone);
    bool execute(CCriticalSection* cancelLock, bool* cancel) override;

protected:
    bool search(DACellCenterBuffer& buffer, bool simbox, CCriticalSection* cancelLock, bool* cancel);
};

class CELLORIA_API DAVariogramAlg_PropertySimbox : public DAVariogramAlg_Property {
public:
    using DAVariogramAlg_Property::DAVariogramAlg_Property;
    bool execute(CCriticalSection* cancelLock, bool* cancel) override;
};
