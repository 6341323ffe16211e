#pragma once
// Step "3D trend": the trend value is the trend property's value in the cell (the step reads the cell
// index, not the point). Without a property values pass unchanged; where the property has no value, or the
// cell lies outside the property's lattice, the result is undefined.
// The property is attached by the host and not stored; its tag is. A step may keep a reference on the
// property it points at (hold), and so does each copy of a holding step.
// Archive record: int32 version 1, the trend record (a stored version 0 has the bare base record there
// and loads with scaling none), the property tag (KidTag), filter N, filter random (one byte each), max
// points (int32). The point-search settings are kept for the host and not used here.
#include "celloria/dataanalysis/DT2D3DTrend.h"
#include "celloria/dataanalysis/HeldLink.h"
#include "celloria/dataanalysis/PointSearchSettings.h"
#include "host/util/KidTag.h"

class Property;

// The settings of a 3D trend beyond the trend part, in the archive's order.
struct DTPropertySettings {
    KidTag propertyTag;
    PointSearchValues search;
    bool operator==(const DTPropertySettings&) const = default;
};

class CELLORIA_API DTProperty : public DT2D3DTrend, public PointSearchSettings<DTPropertySettings> {
    CELLORIA_DT_KIND(DTProperty, DT2D3DTrend)
public:
    // Points the step at `property` (null: none). With hold set a reference on it is kept; a reference on
    // a property set before is released once another property replaces it.
    void setProperty(const Property* property, bool hold) const;
    const Property* getProperty() const { return property_.get(); }
    const KidTag& getPropertyKidTag() const { return settings_.propertyTag; }
    KidTag& getPropertyKidTag() { return settings_.propertyTag; }
    bool setPropertyKidTag(const KidTag& tag);

    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool isOk() const override { return true; }
    bool needsPoint() const override { return false; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;

    void Serialize(CArchive& ar) override;

protected:
    DTProperty();
    DTProperty(const DTProperty& other) = default;
    ~DTProperty() override = default;

    using DT2D3DTrend::copyFrom;
    void copyFrom(const DT2D3DTrend& other) override;
    virtual void copyFrom(const DTProperty& other);

private:
    static DTProperty* unconst(const DTProperty* step) { return const_cast<DTProperty*>(step); }
    // The scaled trend in the cell; UNDEF_FLOAT where there is none.
    float trendAt(const Index3& cell) const;

    mutable HeldLink<Property> property_;
};
