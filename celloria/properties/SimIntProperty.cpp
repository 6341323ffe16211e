/*
 * Implements the integer grid array. Creation and sizing go through SimValueArray's buffer
 * management. The simulation-grid getters and setters check the index with isInside before they
 * touch storage. The virtual float access converts through intToFloat and truncateToInt, and the
 * integer access works on the stored value.
 */
#include "celloria/properties/SimIntProperty.h"

IMPLEMENT_SERIAL(SimIntProperty, Storable, 1)
CELLORIA_IDENTITY_ID(SimIntProperty, "SimIntProperty")

shared::Ptr<SimIntProperty> SimIntProperty::create() { return shared::Ptr<SimIntProperty>(new SimIntProperty); }

shared::Ptr<SimIntProperty> SimIntProperty::create(int n) {
    shared::Ptr<SimIntProperty> array = create();
    // A failed reservation leaves no half-sized array behind: the new handle is dropped and the
    // caller gets an empty one.
    if (!array->setSize(n)) return {};
    return array;
}

shared::Ptr<SimIntProperty> SimIntProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<SimIntProperty>(object);
}

Shared* SimIntProperty::duplicate() const {
    return completeCopy([this] { return new SimIntProperty(*this); });
}

bool SimIntProperty::setSize(int n) {
    if (n == size_) return true;
    if (n < 0) return false;
    const int previous = size_;
    // allocateBuffer reads size_, so the new size is set first and restored when the storage
    // cannot follow. For example, growing from 4 to 10 keeps values 0 to 3 because the buffer is
    // not cleared.
    size_ = n;
    if (!allocateBuffer(false)) {
        size_ = previous;
        return false;
    }
    return true;
}

float SimIntProperty::getVirtualAt(int i) const { return intToFloat(values_[i]); }

void SimIntProperty::setVirtualAt(int i, float value) { values_[i] = truncateToInt(value); }

bool SimIntProperty::simGetIntPropValue(int i, int& value) const {
    if (!isInside(i)) return false;
    value = values_[i];
    return true;
}

bool SimIntProperty::simGetFloatPropValue(int i, double& value) const {
    if (!isInside(i)) return false;
    value = isIntDef(values_[i]) ? double(values_[i]) : UNDEF_DOUBLE;
    return true;
}

void SimIntProperty::simSetIntPropValue(int i, int value) {
    if (isInside(i)) values_[i] = value;
}

void SimIntProperty::simSetFloatPropValue(int i, double value) {
    // The double goes through truncateToInt, so -2.7 stores -2 and 3e9 stores UNDEF_INT.
    if (isInside(i)) values_[i] = truncateToInt(value);
}
