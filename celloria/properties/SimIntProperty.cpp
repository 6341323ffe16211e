#include "celloria/properties/SimIntProperty.h"

#include "celloria/properties/CellValues.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"

#include <new>

IMPLEMENT_SERIAL(SimIntProperty, Storable, 1)
CELLORIA_IDENTITY_ID(SimIntProperty, "SimIntProperty")

SimIntProperty::SimIntProperty(const SimIntProperty& other) : SimProperty(other), size_(other.size_) {
    values_.copy(other.values_);
}

shared::Ptr<SimIntProperty> SimIntProperty::create() { return shared::Ptr<SimIntProperty>(new SimIntProperty); }

shared::Ptr<SimIntProperty> SimIntProperty::create(int n) {
    shared::Ptr<SimIntProperty> array = create();
    if (!array->setSize(n)) return {};
    return array;
}

shared::Ptr<SimIntProperty> SimIntProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<SimIntProperty>(object);
}

Shared* SimIntProperty::duplicate() const {
    SimIntProperty* copy = nullptr;
    try {
        copy = new SimIntProperty(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (copy->values_.size() < values_.size()) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void SimIntProperty::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Numbers::Serialize(ar);
    values_.serialize(ar);
    if (ar.IsLoading()) size_ = values_.size();
}

bool SimIntProperty::allocateBuffer(bool clearValues) {
    // Grows the capacity to the page boundary above the size when it is smaller.
    if (!values_.resize(size_)) return false;
    if (clearValues) clear();
    setChanged();
    return true;
}

void SimIntProperty::deleteBuffer() {
    values_.reserve(0);
    setChanged();
}

bool SimIntProperty::setSize(int n) {
    if (n == size_) return true;
    if (n < 0) return false;
    const int previous = size_;
    size_ = n;
    if (!allocateBuffer(false)) {
        size_ = previous;
        return false;
    }
    return true;
}

bool SimIntProperty::push_back(int value) {
    if (values_.size() != size_ || !values_.push_back(value)) return false;
    size_ = values_.size();
    return true;
}

float SimIntProperty::getVirtualAt(int i) const { return intToFloat(values_[i]); }

void SimIntProperty::setVirtualAt(int i, float value) { values_[i] = truncateToInt(value); }

bool SimIntProperty::findStatDesc(StatDesc& desc) const {
    desc.setDiscrete(false);
    for (int i = values_.size() - 1; i >= 0; --i) addToStatDesc(desc, int32_t(values_[i]));
    return true;
}

bool SimIntProperty::findHistogram(HistogramDesc& desc) const {
    for (int i = values_.size() - 1; i >= 0; --i) addToHistogram(desc, 0, int32_t(values_[i]));
    return true;
}

void SimIntProperty::clear() {
    for (int i = values_.size() - 1; i >= 0; --i) values_[i] = UNDEF_INT;
}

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
    if (isInside(i)) values_[i] = truncateToInt(value);
}
