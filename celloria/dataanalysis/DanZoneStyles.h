#pragma once
// A list of data-analysis zone or facies settings, each entry held by one reference. Entries are expected
// to be DanZoneStyle objects; null entries and entries of another class (read from an archive, say) are
// skipped by the lookups and dropped by resetRedundant and removeDuplicates. Copies share the entries.
//
// Archive: the pointer-vector form (int32 count, then one MFC object record per entry). Not thread-safe.
#include "celloria/Export.h"
#include "host/base/PtrVector.h"
#include "host/base/Storable.h"
#include "host/util/KidTag.h"
#include "platform/mfc/CArchive.h"

class DanZoneStyle;
class UniqueTagMap;

class CELLORIA_API DanZoneStyles {
public:
    DanZoneStyles() = default;
    DanZoneStyles(const DanZoneStyles& other) = default;
    DanZoneStyles& operator=(const DanZoneStyles& other) = default;
    DanZoneStyles(DanZoneStyles&& other) noexcept = default;
    DanZoneStyles& operator=(DanZoneStyles&& other) noexcept = default;
    ~DanZoneStyles() = default;

    int size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // The entry as a DanZoneStyle, or null when it is not one. Throws std::out_of_range ("invalid
    // vector<T> subscript") for an index outside the list.
    DanZoneStyle* getAt(int index);
    const DanZoneStyle* getAt(int index) const;
    // The entry whatever its class (same range rule as getAt).
    Storable* getEntryAt(int index) const;

    // The first zone whose hierarchy tag has the tag's value; when there is none and `create` is set, a new
    // default zone with that tag, appended. Else null. The const form may create too.
    DanZoneStyle* getByHierarchyTag(KidTag tag, bool create);
    DanZoneStyle* getByHierarchyTag(KidTag tag, bool create) const;
    // The first zone or facies style with that facies code, without side effects; null when none.
    DanZoneStyle* findByFaciesCode(int code) const;
    // Erases the first entry whose facies code equals `code`.
    void removeFaciesCode(int code);

    // Appends an entry (one reference taken); null is kept as a null entry.
    void add(Storable* item) { items_.push_back(item); }
    // Erases the entry at `index` (same range rule as getAt). Const: the list belongs to the settings'
    // housekeeping, which const operations may do.
    void removeAt(int index) const;
    void clear() { items_.clear(); }
    // Appends a deep copy of each of the other's entries, in order (a null entry for one that cannot be
    // copied).
    void appendDuplicates(const DanZoneStyles& other);

    void clearVariableExpr();
    void applyUniqueTagMap(const UniqueTagMap& map);
    // From the last entry to the first: resetRedundant on each zone, other entries erased.
    void resetRedundant() const;

    // Storing writes the pointer vector. Loading reads it, turns entries of another class into null
    // entries, and refuses (CArchiveException*) an entry that is a style still being read, which would
    // make the tree a cycle.
    void serialize(CArchive& ar);

private:
    void checkIndex(int index) const;

    mutable PtrVector<Storable> items_;
};
