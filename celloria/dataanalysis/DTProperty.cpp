/*
 * Implements the 3D trend step, which finds the trend in a property by cell index. The trend part
 * scales that value, removes it on the way in and restores it on the way out. The property link is
 * run-time state that travels with copies but is not archived; after the trend record only the tag
 * and the point-search settings are stored.
 */
#include "celloria/dataanalysis/DTProperty.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"
#include "celloria/properties/Property.h"

IMPLEMENT_SERIAL(DTProperty, Storable, 1)
CELLORIA_IDENTITY_ID(DTProperty, "DTProperty")

DTProperty::DTProperty() { setName("3D trend"); }

// Copying from a plain trend step takes only the trend part; this step's tag, search settings and
// property link stay as they are.
void DTProperty::copyFrom(const DT2D3DTrend& other) { DT2D3DTrend::copyFrom(other); }

void DTProperty::copyFrom(const DTProperty& other) {
    if (&other == this) return;
    DT2D3DTrend::copyFrom(other);
    settings_ = other.settings_;
    property_ = other.property_;
}

// Const, because the link is mutable run-time state and not a setting.
void DTProperty::setProperty(const Property* property, bool hold) const { property_.set(property, hold); }

bool DTProperty::setPropertyKidTag(const KidTag& tag) { return assignChanged(settings_.propertyTag, tag); }

bool DTProperty::isEqualTo(const DataTransformation& other, Comparison mode) const {
    const DTProperty* o = narrow(&other);
    if (!o || !isTrendEqualTo(*o, mode)) return false;
    DTPropertySettings a = settings_;
    // Outside COMPARE_ALL the local copy takes the other step's search settings, so only the tag
    // can differ.
    if (mode != COMPARE_ALL) a.search = o->settings_.search;  // the point search counts in full comparisons
    return a == o->settings_;
}

float DTProperty::trendAt(const Index3& cell) const {
    // A trend property of another lattice has no value for a cell outside it.
    const Property* property = property_.get();
    // Called only with a property set, since transform and backTransform test the link before
    // calling.
    if (!property->isCellInside(cell)) return UNDEF_FLOAT;
    return scale(property->getAtCell(cell));
}

float DTProperty::transform(float value, const Vertex3&, const Index3& cell) const {
    return property_.get() ? removeTrend(value, trendAt(cell)) : value;
}

float DTProperty::backTransform(float value, const Vertex3&, const Index3& cell) const {
    return property_.get() ? restoreTrend(value, trendAt(cell)) : value;
}

void DTProperty::Serialize(CArchive& ar) {
    // The version passed on is the one read when loading, which lets serializeTrendPart read an
    // older trend record.
    serializeTrendPart(ar, Storable::serializeVersion(ar, 1));
    if (ar.IsStoring())
        ar << settings_.propertyTag;
    else
        ar >> settings_.propertyTag;
    settings_.search.serialize(ar);
}
