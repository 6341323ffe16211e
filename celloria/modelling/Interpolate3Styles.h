#pragma once
// The ordered list of zone modelling settings: the zones of a modelling process, and inside each zone its
// children per hierarchy code and per facies code, so a process's settings form a tree whose every level is
// such a list. Each entry is held by one reference. Entries are expected to be Interpolate3Style objects;
// after a load an entry may be null or of another class: the lookups and tree operations pass over such
// entries, removeUnusedZones and resetRedundant drop them.
//
// The seed operations walk the whole tree: a child, its hierarchy children (depth first), its facies
// children, then the next child.
//
// Archive: int32 count, then one MFC object record per entry (null entries as the null record). Loading
// keeps an entry that is a Storable, else a null entry; a record referring back to a style still being read
// (a cycle) and a short record throw CArchiveException*. Copies share the entries; deep copies are made by
// the owner through appendDuplicates. Not thread-safe.
#include "celloria/Export.h"
#include "host/base/PtrVector.h"
#include "host/base/Storable.h"
#include "host/util/KidTag.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

class Interpolate3Style;
class UniqueTagMap;

class CELLORIA_API Interpolate3Styles {
public:
    Interpolate3Styles() = default;

    int size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // The entry as an Interpolate3Style, or null when it is null or of another class. Throws
    // std::out_of_range for an index outside 0 .. size - 1.
    Interpolate3Style* getAt(int index);
    const Interpolate3Style* getAt(int index) const;
    // The entry whatever its class (same range rule).
    Storable* getEntryAt(int index) const;

    // Appends an entry (one reference taken); null is kept as a null entry.
    void push_back(Storable* item) { items_.push_back(item); }
    // Erases the entry at `index` (same range rule as getAt), releasing it. Const: tidying a list is part of
    // the settings' housekeeping, which const operations do.
    void erase(int index) const;
    void clear() { items_.clear(); }
    // Appends a deep copy of each of the other's entries, in order (a null entry for one that cannot be
    // copied). `other` may be this list.
    void appendDuplicates(const Interpolate3Styles& other);

    // The first child whose hierarchy tag has the tag's value; when there is none and `create` is set, a new
    // default child with that tag (no parent link, no facies code), appended. Else null. The const form may
    // create too.
    Interpolate3Style* getByHierarchyTag(KidTag tag, bool create);
    Interpolate3Style* getByHierarchyTag(KidTag tag, bool create) const;

    // Forwarded to every child in index order; the children descend into their own lists.
    void clearVariableExpr();
    void applyUniqueTagMap(const UniqueTagMap& map);
    // Always true.
    bool getVariableExpr(StringVector& out) const;
    void setParentZoneStyle(Interpolate3Style* parent) const;

    // Every child whose "use" seed switch is on or whose "enable" switch is off takes as its seed the n-th
    // number the generator gives after being seeded with the child's current seed (the seed stays for n <= 0);
    // its expression is emptied. A new seed thus depends only on the old one and n. Whole tree.
    void regenerateSeeds(int n);
    // Every child of the whole tree takes the generator's next number, in visiting order, as its seed, and its
    // expression is emptied. The argument is not used.
    void setSeeds(int unused) const;
    // The "use" ("enable") seed switch of every child of the whole tree.
    void useSeeds(bool on) const;
    void enableSeeds(bool on) const;
    // Children matched by index: each child present on both sides takes the other's whole seed record, then
    // its two lists take the seeds of the other child's lists. An index with a missing child on either side
    // is passed over together with its lists.
    void copySeeds(const Interpolate3Styles& other);

    // Erases the first child of that facies code, if any.
    void removeFaciesCode(int code);
    // Erases, from the last entry to the first, entries that are no child and children whose top or base
    // zone index is unset (UNDEF_INT).
    void removeUnusedZones() const;
    // Erases entries that are no child; every child drops its run-time links (Interpolate3Style::
    // resetRedundant).
    void resetRedundant() const;

    void serialize(CArchive& ar);

private:
    void checkIndex(int index) const;

    mutable PtrVector<Storable> items_;
};
