#pragma once
// A plain growable array of floats, one per simulation-grid index, that the simulation-grid framework
// creates, sizes, fills and stores through the library. Storage is a paged DynamicHugeVector<float>.
// Undefined value: 3.4028235e38 (or any non-finite float). The integer UNDEF_INT stores the undefined
// float; an undefined or out-of-range value reads as the integer UNDEF_INT. Defined values read as
// integers are rounded by math::round through getVirtualIntAt (2.7 gives 3, as FloatProperty::getIntAt)
// and truncated toward zero through simGetIntPropValue (2.7 gives 2).
//
// Size and storage agree after setSize, push_back, create(n) and loading; deleteBuffer empties the
// storage but keeps the size until allocateBuffer. The plain accessors (getFloatAt, getVirtualAt, ...) do
// not check the index, which must lie below the storage's size; the simulation-grid operations ignore
// (setters) or refuse with false (getters) an index outside the size or the storage.
//
// Failures: setSize, allocateBuffer, push_back and create(n) report exhausted memory with false (an empty
// handle); the array then keeps its previous size and values. Only setSize, allocateBuffer and
// deleteBuffer raise the changed flag. Not thread-safe: one writer, or several readers.
#include "celloria/Export.h"
#include "celloria/properties/SimValueArray.h"

class CELLORIA_API SimFloatProperty : public SimValueArray<float> {
    DECLARE_SERIAL(SimFloatProperty)
    CELLORIA_IDENTITY(SimFloatProperty, SimProperty)
public:
    static shared::Ptr<SimFloatProperty> create();
    // An array of n undefined values; empty when the storage cannot be reserved.
    static shared::Ptr<SimFloatProperty> create(int n);
    static shared::Ptr<SimFloatProperty> duplicate(const Shared* object);
    // A copy, or null when its storage cannot hold the values.
    Shared* duplicate() const override;

    // Archive (SimValueArray): int32 version 0, the Numbers part, int32 count, count raw floats.

    // Same size: true, nothing changes. Otherwise every value becomes undefined at the new size. The new
    // storage is reserved before the old is released, so a failure (false) keeps size and values; a
    // negative n is refused the same way.
    virtual bool setSize(int n);

    float getFloatAt(int i) const { return values_[i]; }
    void setFloatAt(int i, float value) { values_[i] = value; }
    float getVirtualAt(int i) const override { return values_[i]; }
    void setVirtualAt(int i, float value) override { values_[i] = value; }
    bool isDefAt(int i) const override { return isDef(values_[i]); }

    // The value truncated toward zero; UNDEF_INT for an undefined or out-of-range value.
    bool simGetIntPropValue(int i, int& value) const override;
    // The value widened to double.
    bool simGetFloatPropValue(int i, double& value) const override;
    // The integer as float; UNDEF_INT stores the undefined float.
    void simSetIntPropValue(int i, int value) override;
    // The value narrowed to float; undefined or beyond the float range stores the undefined float.
    void simSetFloatPropValue(int i, double value) override;

protected:
    SimFloatProperty() = default;
    SimFloatProperty(const SimFloatProperty& other) = default;
    ~SimFloatProperty() override = default;
};
