/*
 * Negates another property cell by cell at read time. The constructor takes the source's grid
 * size, create refuses a null source, and getAtCell reads the source and flips the sign.
 */
#include "celloria/properties/PropertyUnaryOp.h"

CELLORIA_IDENTITY_ID(PropertyUnaryOp, "PropertyUnaryOp")

PropertyUnaryOp::PropertyUnaryOp(const VirtualProperty* source, Operation operation)
    : operation_(operation), source_(source) {
    setNodeSize(source->getNode3Size());
}

shared::Ptr<PropertyUnaryOp> PropertyUnaryOp::create(const VirtualProperty* source, Operation operation) {
    if (!source) return {};
    return shared::Ptr<PropertyUnaryOp>(new PropertyUnaryOp(source, operation));
}

shared::Ptr<PropertyUnaryOp> PropertyUnaryOp::duplicate(const Shared* object) {
    return shared::duplicateAs<PropertyUnaryOp>(object);
}

float PropertyUnaryOp::getAtCell(const Index3& cell) const {
    const float v = source_->getAtCell(cell);
    // An undefined source value stays undefined instead of being negated.
    return ::isDef(v) ? -v : UNDEF_FLOAT;
}
