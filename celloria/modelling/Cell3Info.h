#pragma once
// Cell3Info: one conditioning record of a modelling run, a well cell with its centre and its conditioning
// value, taken from the upscaled well data. Cell3InfoArray: the ordered records of a run, which the data
// transformers change in place and the engine drivers read.
//
// A new record has an undefined cell and centre, the undefined float 3.4028235e38 and int UNDEF_INT as its
// values, and well index 0. Every setter returns true only when the stored value changed (element by
// element, floats compared with ==). setValue keeps the two values in step through the one conversion rule
// of the system: an undefined value stays undefined in both forms (the int UNDEF_INT gives the undefined
// float, an undefined or out-of-range float the undefined int); a float is rounded halves away from zero.
// Value types; not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window1.h"
#include "host/math/Undef.h"

#include <cstdint>
#include <vector>

class CELLORIA_API Cell3Info {
public:
    Cell3Info() = default;

    const Index3& getCell() const { return cell_; }
    bool setCell(const Index3& cell);
    const Vertex3& getCenter() const { return center_; }
    bool setCenter(const Vertex3& center);
    float getFloatValue() const { return floatValue_; }
    bool setFloatValue(float value);
    int getIntValue() const { return intValue_; }
    bool setIntValue(int value);
    int getWellIndex() const { return wellIndex_; }
    bool setWellIndex(int index);

    // Both values from a float (the int rounded) or from an int (the float converted).
    bool setValue(float value);
    bool setValue(int value);

    bool isDefined() const { return isDef(floatValue_); }

private:
    Index3 cell_;
    Vertex3 center_;
    float floatValue_ = UNDEF_FLOAT;
    int32_t intValue_ = UNDEF_INT;
    int32_t wellIndex_ = 0;
};

class CELLORIA_API Cell3InfoArray : public std::vector<Cell3Info> {
public:
    using std::vector<Cell3Info>::vector;

    int getSize() const { return static_cast<int>(size()); }
    // Removes the record at the position (0 .. getSize() - 1; nothing outside).
    void eraseAt(int index);

    // The smallest and largest defined float value and true; [3.4028235e38, 3.4028235e38] and false
    // without a defined value.
    bool findLimit(Window1& limit) const;
    // The mean of the defined float values, summed in double; 3.4028235e38 without a defined value.
    float findMean() const;
};
