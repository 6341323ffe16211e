#pragma once
// The engines' view of a point set: per record its grid index (i, j, k), its map coordinates (x, y, z) and
// its unit-grid coordinates (the engine frame of GsLibParams), and the attributes of IBaseData. Unoverridden
// reads give 0 (indices) or 3.4028235e38 (coordinates); unoverridden additions are ignored. Not thread-safe.
#include "host/geostat/IBaseData.h"

namespace Qmk::Geostat {

class IPointData : public IBaseData {
public:
    virtual void addFloat(double x, double y, double z, float value, float second);
    virtual void addFloat(double x, double y, double z, float value);
    virtual void addFloat(float value, float second);
    virtual void addFloat(float value);
    virtual int getI(int n) const;
    virtual int getJ(int n) const;
    virtual int getK(int n) const;
    virtual double getX(int n) const;
    virtual double getY(int n) const;
    virtual double getZ(int n) const;
    virtual double getUnitX(int n) const;
    virtual double getUnitY(int n) const;
    virtual double getUnitZ(int n) const;

protected:
    // Number of coordinates per point (adapters of 3-D data store 3).
    int noCoordinates_ = 0;
};

}  // namespace Qmk::Geostat
