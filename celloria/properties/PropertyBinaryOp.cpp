/*
 * Builds the sum or difference of two properties of the same node size, cell by cell. create
 * rejects null or mismatched operands before the private constructor takes a's node size.
 * getAtCell reads a before b and stops at the first undefined operand.
 */
#include "celloria/properties/PropertyBinaryOp.h"

CELLORIA_IDENTITY_ID(PropertyBinaryOp, "PropertyBinaryOp")

PropertyBinaryOp::PropertyBinaryOp(const VirtualProperty* a, const VirtualProperty* b, Operation operation)
    : operation_(operation), a_(a), b_(b) {
    setNodeSize(a->getNode3Size());
}

shared::Ptr<PropertyBinaryOp> PropertyBinaryOp::create(const VirtualProperty* a, const VirtualProperty* b,
                                                       Operation operation) {
    if (!a || !b || !(a->getNode3Size() == b->getNode3Size())) return {};
    return shared::Ptr<PropertyBinaryOp>(new PropertyBinaryOp(a, b, operation));
}

shared::Ptr<PropertyBinaryOp> PropertyBinaryOp::duplicate(const Shared* object) {
    return shared::duplicateAs<PropertyBinaryOp>(object);
}

float PropertyBinaryOp::getAtCell(const Index3& cell) const {
    const float x = a_->getAtCell(cell);
    if (!::isDef(x)) return UNDEF_FLOAT;
    const float y = b_->getAtCell(cell);
    if (!::isDef(y)) return UNDEF_FLOAT;
    // SUBTRACT subtracts; every other operation value adds, in double before one narrowing.
    const double r = operation_ == SUBTRACT ? double(x) - double(y) : double(x) + double(y);
    return doubleToFloat(r);
}
