/*
 * Holds one float per index as a simulation property. setSize builds a new buffer and swaps it in
 * only after allocation succeeds. The getters and setters check the index with isInside: outside
 * it, getters return false and setters do nothing. Values convert between the stored float and int
 * or double.
 */
#include "celloria/properties/SimFloatProperty.h"

IMPLEMENT_SERIAL(SimFloatProperty, Storable, 1)
CELLORIA_IDENTITY_ID(SimFloatProperty, "SimFloatProperty")

shared::Ptr<SimFloatProperty> SimFloatProperty::create() { return shared::Ptr<SimFloatProperty>(new SimFloatProperty); }

shared::Ptr<SimFloatProperty> SimFloatProperty::create(int n) {
    shared::Ptr<SimFloatProperty> array = create();
    if (!array->setSize(n)) return {};
    return array;
}

shared::Ptr<SimFloatProperty> SimFloatProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<SimFloatProperty>(object);
}

Shared* SimFloatProperty::duplicate() const {
    return completeCopy([this] { return new SimFloatProperty(*this); });
}

bool SimFloatProperty::setSize(int n) {
    // An unchanged size keeps the values and skips clear and setChanged.
    if (n == size_) return true;
    if (n < 0) return false;
    DynamicHugeVector<float> fresh;
    // A failed allocation leaves the old values and size in place.
    if (!fresh.resize(n)) return false;
    values_.swap(fresh);
    size_ = n;
    clear();
    setChanged();
    return true;
}

bool SimFloatProperty::simGetIntPropValue(int i, int& value) const {
    if (!isInside(i)) return false;
    value = truncateToInt(values_[i]);
    return true;
}

bool SimFloatProperty::simGetFloatPropValue(int i, double& value) const {
    if (!isInside(i)) return false;
    value = values_[i];
    return true;
}

void SimFloatProperty::simSetIntPropValue(int i, int value) {
    if (isInside(i)) values_[i] = intToFloat(value);
}

void SimFloatProperty::simSetFloatPropValue(int i, double value) {
    if (isInside(i)) values_[i] = doubleToFloat(value);
}
