#include "celloria/properties/SimFloatProperty.h"

#include "celloria/properties/CellValues.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"

#include <new>

IMPLEMENT_SERIAL(SimFloatProperty, Storable, 1)
CELLORIA_IDENTITY_ID(SimFloatProperty, "SimFloatProperty")

SimFloatProperty::SimFloatProperty(const SimFloatProperty& other) : SimProperty(other), size_(other.size_) {
    values_.copy(other.values_);
}

shared::Ptr<SimFloatProperty> SimFloatProperty::create() {
    return shared::Ptr<SimFloatProperty>(new SimFloatProperty);
}

shared::Ptr<SimFloatProperty> SimFloatProperty::create(int n) {
    shared::Ptr<SimFloatProperty> array = create();
    if (!array->setSize(n)) return {};
    return array;
}

shared::Ptr<SimFloatProperty> SimFloatProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<SimFloatProperty>(object);
}

Shared* SimFloatProperty::duplicate() const {
    SimFloatProperty* copy = nullptr;
    try {
        copy = new SimFloatProperty(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (copy->values_.size() < values_.size()) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void SimFloatProperty::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Numbers::Serialize(ar);
    values_.serialize(ar);
    if (ar.IsLoading()) size_ = values_.size();
}

bool SimFloatProperty::allocateBuffer(bool clearValues) {
    // Grows the capacity to the page boundary above the size when it is smaller.
    if (!values_.resize(size_)) return false;
    if (clearValues) clear();
    setChanged();
    return true;
}

void SimFloatProperty::deleteBuffer() {
    values_.reserve(0);
    setChanged();
}

bool SimFloatProperty::setSize(int n) {
    if (n == size_) return true;
    if (n < 0) return false;
    DynamicHugeVector<float> fresh;
    if (!fresh.resize(n)) return false;
    values_.swap(fresh);
    size_ = n;
    clear();
    setChanged();
    return true;
}

bool SimFloatProperty::push_back(float value) {
    if (values_.size() != size_ || !values_.push_back(value)) return false;
    size_ = values_.size();
    return true;
}

bool SimFloatProperty::findStatDesc(StatDesc& desc) const {
    desc.setDiscrete(false);
    for (int i = values_.size() - 1; i >= 0; --i) addToStatDesc(desc, values_[i]);
    return true;
}

bool SimFloatProperty::findHistogram(HistogramDesc& desc) const {
    for (int i = values_.size() - 1; i >= 0; --i) addToHistogram(desc, 0, values_[i]);
    return true;
}

void SimFloatProperty::clear() {
    for (int i = values_.size() - 1; i >= 0; --i) values_[i] = UNDEF_FLOAT;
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
