#pragma once
// The ordered collection of zone modelling settings: the zones of a modelling run, and inside every zone
// setting its children per hierarchy code and per facies code. Entries are held by one reference each and
// are normally Interpolate3Style objects; after a load an entry may be null or of another class, which
// getAt gives as null and the operations pass over. Copies share the entries; deep copies are the owner's.
//
// Archive: the pointer-vector form (int32 count, then one MFC object record per entry). Not thread-safe.
#include "celloria/Export.h"
#include "host/base/PtrVector.h"
#include "host/base/Storable.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

class Interpolate3Style;
class UniqueTagMap;

class CELLORIA_API Interpolate3Styles {
public:
    Interpolate3Styles() = default;

    int size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // The entry as an Interpolate3Style, or null for a null entry or one of another class. Throws
    // std::out_of_range for an index outside 0 .. size - 1.
    Interpolate3Style* getAt(int index);
    const Interpolate3Style* getAt(int index) const;
    // The entry whatever its class (same range rule).
    Storable* getEntryAt(int index) const;

    // Appends an entry (one reference taken); null is kept as a null entry.
    void push_back(Storable* item) { items_.push_back(item); }
    // Erases the entry at `index` (same range rule as getAt). Const: the tidying operations of const
    // settings erase entries.
    void erase(int index) const;
    void clear() { items_.clear(); }
    // Appends a deep copy of every entry of `other`, in order (a null entry where none can be made).
    void appendDuplicates(const Interpolate3Styles& other);

    void clearVariableExpr();
    void applyUniqueTagMap(const UniqueTagMap& map);
    bool getVariableExpr(StringVector& out) const;
    void setParentZoneStyle(Interpolate3Style* parent) const;
    // From the last entry to the first: entries that are no child are erased, the others drop their run-time
    // links.
    void resetRedundant() const;

    void serialize(CArchive& ar);

private:
    mutable PtrVector<Storable> items_;
};
