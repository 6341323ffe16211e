#pragma once
// The engines' view of an IJK grid of records: ni × nj columns and the layers getMinK() .. getMaxK() (k = 0
// is the top layer; the engines count their unit z upwards from the largest layer). Unoverridden reads give 0
// or 3.4028235e38 (undefined coordinates and depths too), unoverridden writes are ignored.
//
// save: a GeoEAS file: the comment as title, the attribute count, one name line per attribute ("attr<n>"
// when unnamed), then one record per cell, layers from getMaxK() down to getMinK(), then j, then i (i
// fastest), the attributes separated by one blank; integer data by getIntValueAt, float data by
// getFloatValueAt in their shortest exact text, an undefined value as -999. False when the file cannot be
// written. Not thread-safe.
#include "host/geostat/IBaseData.h"
#include "host/math/Undef.h"

namespace Qmk::Geostat {

class IGridData : public IBaseData {
public:
    virtual int getIntUndefValue() const { return UNDEF_INT; }
    virtual float getFloatUndefValue() const { return UNDEF_FLOAT; }

    virtual int getNoCellsI() const { return 0; }
    virtual int getNoCellsJ() const { return 0; }
    virtual int getMinK() const { return 0; }
    virtual int getMaxK() const { return 0; }
    virtual double getCellDepth(int i, int j, int k) const;
    virtual void getCellCenter(int i, int j, int k, double* x, double* y, double* z) const;
    virtual int getIntValueAt(int i, int j, int k, int attr) const;
    virtual float getFloatValueAt(int i, int j, int k, int attr) const;
    virtual void setIntValueAt(int i, int j, int k, int attr, int value);
    virtual void setFloatValueAt(int i, int j, int k, int attr, float value);

    bool save(const char* file) const;

protected:
    virtual const char* getStringUndefValue() const { return "-999"; }
};

}  // namespace Qmk::Geostat
