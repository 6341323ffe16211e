/*
 * Keeps a list of shared Storable entries and treats those that narrow to DanZoneStyle as zone
 * settings, skipping the rest in lookups. Lookups scan from the front and return the first match,
 * and index access goes through checkIndex first. Several const members edit the mutable list.
 * serialize loads into a separate vector, so the list is replaced only after every loaded entry
 * has been checked.
 */
#include "celloria/dataanalysis/DanZoneStyles.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/DanZoneStyle.h"

#include <stdexcept>

void DanZoneStyles::checkIndex(int index) const {
    // Negative indices fail before the size test, and an empty list rejects every index.
    if (index < 0 || index >= items_.size()) throw std::out_of_range("invalid vector<T> subscript");
}

Storable* DanZoneStyles::getEntryAt(int index) const {
    checkIndex(index);
    return items_[index];
}

DanZoneStyle* DanZoneStyles::getAt(int index) { return DanZoneStyle::narrow(getEntryAt(index)); }

const DanZoneStyle* DanZoneStyles::getAt(int index) const { return DanZoneStyle::narrow(getEntryAt(index)); }

DanZoneStyle* DanZoneStyles::getByHierarchyTag(KidTag tag, bool create) {
    for (Storable* item : items_) {
        DanZoneStyle* zone = DanZoneStyle::narrow(item);
        if (zone && zone->getHierarchyTag() == tag) return zone;
    }
    // Reached only when no entry matched, so this path never adds a second zone for a tag already
    // present.
    if (!create) return nullptr;
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    zone->setHierarchyTag(tag);
    items_.push_back(zone.get());
    return zone.get();
}

DanZoneStyle* DanZoneStyles::getByHierarchyTag(KidTag tag, bool create) const {
    // Casts away const so that the const form can also append a new zone when create is set.
    return const_cast<DanZoneStyles*>(this)->getByHierarchyTag(tag, create);
}

DanZoneStyle* DanZoneStyles::findByFaciesCode(int code) const {
    for (Storable* item : items_) {
        DanZoneStyle* style = DanZoneStyle::narrow(item);
        if (style && style->getFaciesCode() == code) return style;
    }
    return nullptr;
}

void DanZoneStyles::removeFaciesCode(int code) {
    // Stops at the first match, so later entries with the same code stay. With no match the list
    // is unchanged.
    for (int i = 0; i < items_.size(); ++i) {
        const DanZoneStyle* style = DanZoneStyle::narrow(items_[i]);
        if (style && style->getFaciesCode() == code) {
            items_.removeAt(i);
            return;
        }
    }
}

void DanZoneStyles::removeAt(int index) const {
    checkIndex(index);
    items_.removeAt(index);
}

void DanZoneStyles::appendDuplicates(const DanZoneStyles& other) { ::appendDuplicates(items_, other.items_); }

void DanZoneStyles::clearVariableExpr() {
    for (Storable* item : items_)
        if (DanZoneStyle* style = DanZoneStyle::narrow(item)) style->clearVariableExpr();
}

void DanZoneStyles::applyUniqueTagMap(const UniqueTagMap& map) {
    for (Storable* item : items_)
        if (DanZoneStyle* style = DanZoneStyle::narrow(item)) style->applyUniqueTagMap(map);
}

void DanZoneStyles::resetRedundant() const {
    // Walks from the back so that erasing entry i leaves the indices still to visit unchanged.
    for (int i = items_.size() - 1; i >= 0; --i) {
        if (const DanZoneStyle* style = DanZoneStyle::narrow(items_[i]))
            style->resetRedundant();
        else
            items_.removeAt(i);
    }
}

void DanZoneStyles::serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << items_;
        return;
    }
    // Reads into a separate vector, so if the archive throws, items_ keeps its previous entries.
    PtrVector<Storable> loaded;
    ar >> loaded;
    for (int i = 0; i < loaded.size(); ++i) {
        const DanZoneStyle* style = DanZoneStyle::narrow(loaded[i]);
        // Entries of another class become null instead of being erased, so every position still
        // matches the archive.
        if (!style)
            loaded.setAt(i, nullptr);
        else if (style->isBeingLoaded())
            AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    }
    items_ = std::move(loaded);
}
