/*
 * Builds constant properties: the constructor stores the value and sizes the grid from node
 * counts; create and duplicate return shared pointers.
 */
#include "celloria/properties/ConstProperty.h"

CELLORIA_IDENTITY_ID(ConstProperty, "ConstProperty")

ConstProperty::ConstProperty(float value, const Index3& nodeSize) : value_(value) { setNodeSize(nodeSize); }

shared::Ptr<ConstProperty> ConstProperty::create(float value, const Index3& nodeSize) {
    return shared::Ptr<ConstProperty>(new ConstProperty(value, nodeSize));
}

shared::Ptr<ConstProperty> ConstProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<ConstProperty>(object);
}
