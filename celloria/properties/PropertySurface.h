#pragma once
// A surface whose value at (x, y) is a grid property sampled where another surface lies: z = the other
// surface at (x, y), value = the property at (x, y, z), blended for a continuous property and the cell's
// value for a discrete one. Undefined (UNDEF_DOUBLE) without a property or a pillar grid; where the other
// surface is undefined, its own undefined value. Everything else is the host's Surface.
//
// The three references are not stored: the archive record is int32 version 0 then the Surface record, and a
// loaded PropertySurface holds none and is undefined everywhere. A copy (duplicate) shares the references.
#include "celloria/Export.h"
#include "host/base/SharedPtr.h"
#include "host/shapes/Surface.h"

class Property;
class PillarGrid2;

class CELLORIA_API PropertySurface : public Surface {
    DECLARE_SERIAL(PropertySurface)
    CELLORIA_IDENTITY(PropertySurface, Surface)
public:
    static shared::Ptr<PropertySurface> create(const Surface* surface, const Property* property,
                                               const PillarGrid2* grid);
    // A copy when object is a PropertySurface; empty otherwise.
    static shared::Ptr<PropertySurface> duplicate(const Shared* object);
    Shared* duplicate() const override { return new PropertySurface(*this); }

    double interpolate(const Vertex2& point, Index2* node, bool* inside) const override;
    void Serialize(CArchive& ar) override;

protected:
    PropertySurface() = default;
    PropertySurface(const PropertySurface& other) = default;
    ~PropertySurface() override = default;

private:
    shared::Ptr<const Surface> surface_;
    shared::Ptr<const Property> property_;
    shared::Ptr<const PillarGrid2> grid_;
};
