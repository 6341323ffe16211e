#pragma once
// A plain growable array of integers, one per simulation-grid index, that the simulation-grid framework
// creates, sizes, fills and stores through the library. Storage is a paged DynamicHugeVector<int>, so
// arrays of grid size need no single large block. Undefined value: UNDEF_INT; it converts to and from
// the undefined float, and an undefined or out-of-range float stores UNDEF_INT. Defined floats are
// truncated toward zero.
//
// Size and storage agree after setSize, push_back, create(n) and loading; deleteBuffer empties the
// storage but keeps the size until allocateBuffer. The plain accessors (getIntAt, getVirtualAt, ...) do
// not check the index, which must lie below the storage's size; the simulation-grid operations ignore
// (setters) or refuse with false (getters) an index outside the size or the storage.
//
// Failures: setSize, allocateBuffer, push_back and create(n) report exhausted memory with false (an empty
// handle); the array then keeps its previous size and values. Only setSize, allocateBuffer and
// deleteBuffer raise the changed flag. Not thread-safe: one writer, or several readers.
#include "celloria/Export.h"
#include "celloria/properties/SimValueArray.h"

class CELLORIA_API SimIntProperty : public SimValueArray<int> {
    DECLARE_SERIAL(SimIntProperty)
    CELLORIA_IDENTITY(SimIntProperty, SimProperty)
public:
    static shared::Ptr<SimIntProperty> create();
    // An array of n zeros; empty when the storage cannot be reserved.
    static shared::Ptr<SimIntProperty> create(int n);
    static shared::Ptr<SimIntProperty> duplicate(const Shared* object);
    // A copy, or null when its storage cannot hold the values.
    Shared* duplicate() const override;

    // Archive (SimValueArray): int32 version 0, the Numbers part, int32 count, count raw int32 values.

    // Same size: true, nothing changes. Otherwise the storage follows the new size, keeping every value
    // within the previous capacity; false (and nothing changed) when it cannot grow or n is negative.
    virtual bool setSize(int n);

    int getIntAt(int i) const { return values_[i]; }
    void setIntAt(int i, int value) { values_[i] = value; }
    float getVirtualAt(int i) const override;
    void setVirtualAt(int i, float value) override;
    // Integer access reads and writes the stored value itself: going through float would lose codes
    // above 2^24.
    int getVirtualIntAt(int i) const override { return values_[i]; }
    void setVirtualIntAt(int i, int value) override { values_[i] = value; }
    bool isDefAt(int i) const override { return values_[i] != UNDEF_INT; }

    // The value; an undefined one gives UNDEF_INT and true.
    bool simGetIntPropValue(int i, int& value) const override;
    // The value as double; an undefined one gives the undefined float widened to double.
    bool simGetFloatPropValue(int i, double& value) const override;
    void simSetIntPropValue(int i, int value) override;
    // The value truncated toward zero; undefined or out of the int range stores UNDEF_INT.
    void simSetFloatPropValue(int i, double value) override;

protected:
    SimIntProperty() = default;
    SimIntProperty(const SimIntProperty& other) = default;
    ~SimIntProperty() override = default;
};
