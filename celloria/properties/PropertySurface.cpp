/*
 * Presents a grid property as a surface. create stores an underlying surface, a property and a
 * pillar grid. interpolate evaluates the underlying surface at (x, y) to get z, then samples the
 * property at (x, y, z) in that grid. Serialize writes a version and then the Surface record. The
 * three references are never written, so a loaded object holds none of them.
 */
#include "celloria/properties/PropertySurface.h"

#include "celloria/properties/Property.h"
#include "host/base/Storable.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"

IMPLEMENT_SERIAL(PropertySurface, Surface, 1)
CELLORIA_IDENTITY_ID(PropertySurface, "PropertySurface")

shared::Ptr<PropertySurface> PropertySurface::create(const Surface* surface, const Property* property,
                                                     const PillarGrid2* grid) {
    shared::Ptr<PropertySurface> result(new PropertySurface);
    result->surface_ = surface;
    result->property_ = property;
    result->grid_ = grid;
    return result;
}

shared::Ptr<PropertySurface> PropertySurface::duplicate(const Shared* object) {
    return shared::duplicateAs<PropertySurface>(object);
}

double PropertySurface::interpolate(const Vertex2& point, Index2* node, bool* inside) const {
    if (!surface_) return UNDEF_DOUBLE;
    const double z = surface_->interpolate(point, node, inside);
    // An undefined z is handed back unchanged, before the property is checked.
    if (!::isDef(z)) return z;
    if (!property_ || !property_->isA(Property::ID)) return UNDEF_DOUBLE;
    const PillarGrid2* grid = grid_ ? PillarGrid2::narrow(grid_.get()) : nullptr;
    return property_->interpolate(Vertex3(point.x, point.y, z), grid, !property_->isDiscrete());
}

void PropertySurface::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Surface::Serialize(ar);
    if (!ar.IsStoring()) {
        surface_ = nullptr;
        property_ = nullptr;
        grid_ = nullptr;
    }
}
