/*
 * Default bodies of the point-set interface: each addFloat overload discards its input, the
 * grid-index reads give 0 and the map and unit-grid coordinate reads give the undefined double, so
 * an adapter overrides only the reads and additions its data supports.
 */
#include "host/geostat/IPointData.h"

#include "host/math/Undef.h"

namespace Qmk::Geostat {

void IPointData::addFloat(double, double, double, float, float) {}
void IPointData::addFloat(double, double, double, float) {}
void IPointData::addFloat(float, float) {}
void IPointData::addFloat(float) {}
int IPointData::getI(int) const { return 0; }
int IPointData::getJ(int) const { return 0; }
int IPointData::getK(int) const { return 0; }
double IPointData::getX(int) const { return UNDEF_DOUBLE; }
double IPointData::getY(int) const { return UNDEF_DOUBLE; }
double IPointData::getZ(int) const { return UNDEF_DOUBLE; }
double IPointData::getUnitX(int) const { return UNDEF_DOUBLE; }
double IPointData::getUnitY(int) const { return UNDEF_DOUBLE; }
double IPointData::getUnitZ(int) const { return UNDEF_DOUBLE; }

}  // namespace Qmk::Geostat
