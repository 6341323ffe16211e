#include "celloria/dataanalysis/DTProperty.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/AssignChanged.h"
#include "celloria/properties/Property.h"

IMPLEMENT_SERIAL(DTProperty, Storable, 1)
CELLORIA_IDENTITY_ID(DTProperty, "DTProperty")

DTProperty::DTProperty() { setName("3D trend"); }

void DTProperty::copyFrom(const DT2D3DTrend& other) { DT2D3DTrend::copyFrom(other); }

void DTProperty::copyFrom(const DTProperty& other) {
    if (&other == this) return;
    DT2D3DTrend::copyFrom(other);
    held_ = other.held_;
    property_ = other.property_;
    propertyTag_ = other.propertyTag_;
    filterN_ = other.filterN_;
    filterRandom_ = other.filterRandom_;
    maxPoints_ = other.maxPoints_;
}

void DTProperty::setProperty(const Property* property, bool hold) const {
    if (hold && property)
        held_ = property;
    else if (held_.get() != property)
        held_ = nullptr;
    property_ = property;
}

bool DTProperty::setPropertyKidTag(const KidTag& tag) {
    if (propertyTag_.value() == tag.value()) return false;
    propertyTag_ = tag;
    return true;
}

bool DTProperty::filterN(bool use) { return assignChanged(filterN_, use); }
bool DTProperty::filterRandom(bool use) { return assignChanged(filterRandom_, use); }
bool DTProperty::setMaxPoints(int count) { return assignChanged(maxPoints_, count); }

bool DTProperty::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTProperty* o = narrow(&other);
    if (!o || !isTrendEqualTo(*o, mode) || propertyTag_ != o->propertyTag_) return false;
    return mode != COMPARE_ALL ||
           (filterN_ == o->filterN_ && filterRandom_ == o->filterRandom_ && maxPoints_ == o->maxPoints_);
}

float DTProperty::trendAt(const Index3& cell) const {
    // A trend property of another lattice has no value for a cell outside it.
    if (!property_->isCellInside(cell)) return UNDEF_FLOAT;
    return scale(property_->getAtCell(cell));
}

float DTProperty::transform(float value, const Vertex3&, const Index3& cell) const {
    if (!property_) return value;
    const float trend = trendAt(cell);
    return isDef(trend) ? value - trend : UNDEF_FLOAT;
}

float DTProperty::backTransform(float value, const Vertex3&, const Index3& cell) const {
    if (!property_) return value;
    const float trend = trendAt(cell);
    return isDef(trend) ? value + trend : UNDEF_FLOAT;
}

void DTProperty::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, 1);
    if (version >= 1) {
        DT2D3DTrend::Serialize(ar);
    } else {
        DataTransformation::Serialize(ar);
        resetTrend();
    }
    if (ar.IsStoring())
        ar << propertyTag_;
    else
        ar >> propertyTag_;
    serializeValue(ar, filterN_);
    serializeValue(ar, filterRandom_);
    serializeValue(ar, maxPoints_);
}
