#pragma once
// What the simulation-grid arrays (SimFloatProperty, SimIntProperty) share: a size and a paged
// DynamicHugeVector<T> of values (T = float, int), their archive record, buffer management, appending,
// statistics and clearing. Conversions, per-value access and the resizing policy stay with each array.
// Undefined value: UNDEF_FLOAT for float, UNDEF_INT for int. Not thread-safe: one writer, or several readers.
#include "celloria/Export.h"
#include "celloria/properties/DynamicHugeVector.h"
#include "celloria/properties/SimProperty.h"

#include <new>

template <class T>
class CELLORIA_API SimValueArray : public SimProperty {
public:
    // Archive: int32 version 0, the Numbers part, int32 count, count raw values.
    void Serialize(CArchive& ar) override;

    // Reserves storage for the size (kept contents, new pages 0); every value undefined with clearValues.
    bool allocateBuffer(bool clearValues) override;
    void deleteBuffer() override;
    int getSize() const override { return size_; }
    // Appends a value; false when the storage cannot grow or has been deleted.
    virtual bool push_back(T value);

    bool isDiscrete() const override { return false; }
    // Statistics (not discrete) and histogram (series 0) of every stored value, last to first; true.
    bool findStatDesc(StatDesc& desc) const override;
    bool findHistogram(HistogramDesc& desc) const override;
    // Every stored value undefined.
    void clear() override;

protected:
    SimValueArray() = default;
    SimValueArray(const SimValueArray& other);
    ~SimValueArray() override = default;

    // The copy that `make` allocates, or null when it cannot be allocated or its storage cannot hold the
    // values of this array.
    template <class Make>
    Shared* completeCopy(Make make) const {
        SimValueArray* copy = nullptr;
        try {
            copy = make();
        } catch (const std::bad_alloc&) { return nullptr; }
        if (copy->values_.size() < values_.size()) {
            delete copy;
            return nullptr;
        }
        return copy;
    }

    bool isInside(int i) const { return i >= 0 && i < size_ && i < values_.size(); }

    int size_ = 0;
    DynamicHugeVector<T> values_;
};

extern template class SimValueArray<float>;
extern template class SimValueArray<int>;
