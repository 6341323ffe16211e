#include "celloria/modelling/Interpolate3Styles.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/modelling/Interpolate3Style.h"

#include <stdexcept>

Storable* Interpolate3Styles::getEntryAt(int index) const {
    if (index < 0 || index >= items_.size()) throw std::out_of_range("invalid vector<T> subscript");
    return items_[index];
}

Interpolate3Style* Interpolate3Styles::getAt(int index) { return Interpolate3Style::narrow(getEntryAt(index)); }

const Interpolate3Style* Interpolate3Styles::getAt(int index) const {
    return Interpolate3Style::narrow(getEntryAt(index));
}

void Interpolate3Styles::erase(int index) const {
    getEntryAt(index);
    items_.removeAt(index);
}

void Interpolate3Styles::appendDuplicates(const Interpolate3Styles& other) { ::appendDuplicates(items_, other.items_); }

void Interpolate3Styles::clearVariableExpr() {
    for (Storable* item : items_)
        if (Interpolate3Style* style = Interpolate3Style::narrow(item)) style->clearVariableExpr();
}

void Interpolate3Styles::applyUniqueTagMap(const UniqueTagMap& map) {
    for (Storable* item : items_)
        if (Interpolate3Style* style = Interpolate3Style::narrow(item)) style->applyUniqueTagMap(map);
}

bool Interpolate3Styles::getVariableExpr(StringVector& out) const {
    for (Storable* item : items_)
        if (const Interpolate3Style* style = Interpolate3Style::narrow(item)) style->getVariableExpr(out);
    return true;
}

void Interpolate3Styles::setParentZoneStyle(Interpolate3Style* parent) const {
    for (Storable* item : items_)
        if (Interpolate3Style* style = Interpolate3Style::narrow(item)) style->setParentZoneStyle(parent);
}

void Interpolate3Styles::resetRedundant() const {
    for (int i = items_.size() - 1; i >= 0; --i) {
        if (const Interpolate3Style* style = Interpolate3Style::narrow(items_[i]))
            style->resetRedundant();
        else
            items_.removeAt(i);
    }
}

void Interpolate3Styles::serialize(CArchive& ar) { serializePtrVector(ar, items_); }
