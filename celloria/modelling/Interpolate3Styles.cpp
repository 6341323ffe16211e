/*
 * Holds a list of zone settings and walks it: index access checks bounds first, lookups and
 * forwarded operations narrow each entry and pass over the ones that do not narrow, and the seed
 * operations recurse into each child's hierarchy list and then its facies list. Erasing goes back
 * to front wherever one pass can drop several entries, so the removals do not shift the entries
 * still to be visited. The const operations can still change the list because it is mutable.
 */
#include "celloria/modelling/Interpolate3Styles.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Empties the seed's expression so that the value just set is the one used.
void setSeedValue(DsSeed& seed, int value) {
    seed.getSeed().set(value);
    seed.getSeed().setExpr(CString());
}

}  // namespace

void Interpolate3Styles::checkIndex(int index) const {
    // The valid range is 0 to size - 1, so an empty list rejects every index.
    if (index < 0 || index >= items_.size()) throw std::out_of_range("invalid vector<T> subscript");
}

Storable* Interpolate3Styles::getEntryAt(int index) const {
    checkIndex(index);
    return items_[index];
}

Interpolate3Style* Interpolate3Styles::getAt(int index) { return Interpolate3Style::narrow(getEntryAt(index)); }

const Interpolate3Style* Interpolate3Styles::getAt(int index) const {
    return Interpolate3Style::narrow(getEntryAt(index));
}

// Allowed on a const list because items_ is mutable; the entries after the index move down by one.
void Interpolate3Styles::erase(int index) const {
    checkIndex(index);
    items_.removeAt(index);
}

void Interpolate3Styles::appendDuplicates(const Interpolate3Styles& other) { ::appendDuplicates(items_, other.items_); }

// Returns the first match in index order, so a later child with the same tag is never found. The
// new child stays alive through the reference the list takes on push_back.
Interpolate3Style* Interpolate3Styles::getByHierarchyTag(KidTag tag, bool create) {
    for (Storable* item : items_) {
        Interpolate3Style* child = Interpolate3Style::narrow(item);
        if (child && child->getHierarchyTag() == tag) return child;
    }
    if (!create) return nullptr;
    shared::Ptr<Interpolate3Style> child = Interpolate3Style::create();
    child->setHierarchyTag(tag);
    items_.push_back(child.get());
    return child.get();
}

Interpolate3Style* Interpolate3Styles::getByHierarchyTag(KidTag tag, bool create) const {
    // Casts the const away, so a call with create set appends even through a const list.
    return const_cast<Interpolate3Styles*>(this)->getByHierarchyTag(tag, create);
}

void Interpolate3Styles::clearVariableExpr() {
    for (Storable* item : items_)
        if (Interpolate3Style* child = Interpolate3Style::narrow(item)) child->clearVariableExpr();
}

void Interpolate3Styles::applyUniqueTagMap(const UniqueTagMap& map) {
    for (Storable* item : items_)
        if (Interpolate3Style* child = Interpolate3Style::narrow(item)) child->applyUniqueTagMap(map);
}

bool Interpolate3Styles::getVariableExpr(StringVector& out) const {
    for (Storable* item : items_)
        if (const Interpolate3Style* child = Interpolate3Style::narrow(item)) child->getVariableExpr(out);
    // The result does not depend on the children; they only add to `out`.
    return true;
}

void Interpolate3Styles::setParentZoneStyle(Interpolate3Style* parent) const {
    for (Storable* item : items_)
        if (Interpolate3Style* child = Interpolate3Style::narrow(item)) child->setParentZoneStyle(parent);
}

// The seeded scope restores the generator afterwards, so the caller's later draws are unaffected.
// For example, with n = 3 the seed becomes the third draw after seeding with the old value. For n
// <= 0 the value stays, but its expression is still emptied.
void Interpolate3Styles::regenerateSeeds(int n) {
    for (Storable* item : items_) {
        Interpolate3Style* child = Interpolate3Style::narrow(item);
        if (!child) continue;
        DsSeed& seed = child->getSeed();
        if (seed.isUsed() || !seed.isEnabled()) {
            int value = seed.get();
            {
                // The draws depend on the old seed alone; the generator's own state is given back after.
                RandomSeedSetter seeded(static_cast<unsigned>(value));
                for (int i = 0; i < n; ++i) value = rnd::getRandom();
            }
            setSeedValue(seed, value);
        }
        // The recursion happens even for a child whose own seed was left unchanged.
        child->getHierarchyStyles().regenerateSeeds(n);
        child->getFaciesStyles().regenerateSeeds(n);
    }
}

void Interpolate3Styles::setSeeds(int unused) const {
    for (Storable* item : items_) {
        Interpolate3Style* child = Interpolate3Style::narrow(item);
        if (!child) continue;
        // Draws from the generator's running state, so each seed depends on the visiting order and
        // on any earlier draws.
        setSeedValue(child->getSeed(), rnd::getRandom());
        child->getHierarchyStyles().setSeeds(unused);
        child->getFaciesStyles().setSeeds(unused);
    }
}

void Interpolate3Styles::useSeeds(bool on) const {
    for (Storable* item : items_) {
        Interpolate3Style* child = Interpolate3Style::narrow(item);
        if (!child) continue;
        child->getSeed().setUsed(on);
        child->getHierarchyStyles().useSeeds(on);
        child->getFaciesStyles().useSeeds(on);
    }
}

void Interpolate3Styles::enableSeeds(bool on) const {
    for (Storable* item : items_) {
        Interpolate3Style* child = Interpolate3Style::narrow(item);
        if (!child) continue;
        child->getSeed().setEnabled(on);
        child->getHierarchyStyles().enableSeeds(on);
        child->getFaciesStyles().enableSeeds(on);
    }
}

void Interpolate3Styles::copySeeds(const Interpolate3Styles& other) {
    // Only the common prefix is copied; the extra children of the longer list keep their seeds.
    const int count = std::min(size(), other.size());
    for (int i = 0; i < count; ++i) {
        Interpolate3Style* child = getAt(i);
        const Interpolate3Style* source = other.getAt(i);
        if (!child || !source) continue;
        child->getSeed() = source->getSeed();
        child->getHierarchyStyles().copySeeds(source->getHierarchyStyles());
        child->getFaciesStyles().copySeeds(source->getFaciesStyles());
    }
}

void Interpolate3Styles::removeFaciesCode(int code) {
    for (int i = 0; i < items_.size(); ++i) {
        const Interpolate3Style* child = Interpolate3Style::narrow(items_[i]);
        if (child && child->getFaciesCode() == code) {
            // Returning right after the erase means the shifted indices are never visited.
            items_.removeAt(i);
            return;
        }
    }
}

void Interpolate3Styles::removeUnusedZones() const {
    // Going back to front lets removeAt drop several entries in one pass without skipping the
    // entry that follows a removed one.
    for (int i = items_.size() - 1; i >= 0; --i) {
        const Interpolate3Style* child = Interpolate3Style::narrow(items_[i]);
        if (!child || child->getUiTopZoneIndex() == UNDEF_INT || child->getUiBaseZoneIndex() == UNDEF_INT)
            items_.removeAt(i);
    }
}

void Interpolate3Styles::resetRedundant() const {
    for (int i = items_.size() - 1; i >= 0; --i) {
        if (const Interpolate3Style* child = Interpolate3Style::narrow(items_[i]))
            child->resetRedundant();
        else
            items_.removeAt(i);
    }
}

void Interpolate3Styles::serialize(CArchive& ar) { serializePtrVector(ar, items_); }
