#pragma once
// Transformer3D: the base of the data transformers that move the conditioning records of a modelling run
// into the domain in which an algorithm models, and its output back. Forward operations change the records
// in place, walking them from the last to the first so that a removal does not disturb the walk; backward
// operations visit the linear cell indices of the filter's cell index limits on the output property's grid
// that the filter's mask admits (forEachFilterIndex: the cell list is not used) and read and write values
// through getVirtualAt / setVirtualAt.
//
// The used flag records that a forward transform happened; backward transforms do nothing while it is
// false. Undefined values: float 3.4028235e38 or non-finite. A forward transform never takes an undefined
// record value as a number. A property read by index or cell outside its own grid (a variance, trend or
// secondary property of another size) reads undefined there and is not written.
// Value types; one transformer belongs to one algorithm and one thread.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"

class PropertyFilter;
class Property;
class VirtualProperty;

class CELLORIA_API Transformer3D {
public:
    bool isUsed() const { return used_; }
    void isUsed(bool used) { used_ = used; }

    // Every filter cell whose output value is undefined gets an undefined variance value; nothing unless
    // both properties are given.
    static void copyUndefs(const VirtualProperty* output, const PropertyFilter& filter, Property* variance);

    // The property's value at a linear index or a cell; undefined for a null property and outside its grid.
    static float valueAt(const VirtualProperty* property, int n);
    static float valueAtCell(const VirtualProperty* property, const Index3& cell);
    // Writes the value at a linear index inside the property's grid; nothing otherwise.
    static void setValueAt(Property* property, int n, float value);

private:
    bool used_ = false;
};
