/*
 * Computes for each cell either the plane angle of the cell's geometry or a pair of angle
 * deviations from the grid, which combine reduces to one value; the result is converted from
 * radians to degrees.
 */
#include "celloria/calculators/MakePropertyAlg_ValueCellAngle.h"

#include <cmath>

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/CellValues.h"
#include "host/geometry/Angle.h"
#include "host/math/MathFunctions.h"
#include "host/math/Units.h"
#include "host/pillargrid/PillarGrid2.h"

MakePropertyAlg_ValueCellAngle::~MakePropertyAlg_ValueCellAngle() = default;

bool MakePropertyAlg_ValueCellAngle::InitValue(const MakePropertyStyle* settings) {
    if (!settings) return false;
    plane_ = settings->getCellAnglePlane();
    type_ = settings->getCellAngleType();
    factor_ = unitsKit::getConversionFactorFromTo(settings->getUnitZ(), settings->getUnitXY());
    // The fields are set before the range test, so a rejected type still overwrites plane_, type_
    // and factor_.
    if (type_ < 0 || type_ > 3) return false;
    deviation_ = type_ != 3;
    return true;
}

float MakePropertyAlg_ValueCellAngle::FindValue(const Property*, const Index3& cell) const {
    if (!deviation_) {
        Cell3 geometry;
        if (!getGrid().findCell3(cell, geometry, false)) return UNDEF_FLOAT;
        const Angle angle = geometry.getPlaneAngle(plane_, factor_);
        return angle.isDef() ? toFloatOrUndef(angle.getDegrees()) : UNDEF_FLOAT;
    }
    // The pair starts undefined, so a member that the grid call leaves unset makes combine return
    // undefined.
    double pair[2] = {UNDEF_DOUBLE, UNDEF_DOUBLE};
    if (type_ == 0)
        getGrid().getMinAngleDeviation(cell, plane_, pair, factor_);
    else if (type_ == 1)
        getGrid().getAvgAngleDeviation(cell, plane_, pair, factor_);
    else
        getGrid().getMaxAngleDeviation(cell, plane_, pair, factor_);
    return toFloatOrUndef(math::radToDeg(combine(type_, pair[0], pair[1])));
}

double MakePropertyAlg_ValueCellAngle::combine(int type, double a, double b) {
    // An undefined member of the pair would pass as a huge number through the mean.
    if (!isDef(a) || !isDef(b)) return UNDEF_DOUBLE;
    double r;
    // Example with a = -0.3 and b = 0.2: type 0 gives 0.2, type 1 gives -0.05 and type 2 gives
    // -0.3.
    if (type == 0)
        r = std::fabs(b) <= std::fabs(a) ? b : a;
    else if (type == 1)
        r = (a + b) * 0.5;
    else
        r = std::fabs(b) >= std::fabs(a) ? b : a;
    // A mean that is not finite becomes UNDEF_DOUBLE here.
    return isDef(r) ? r : UNDEF_DOUBLE;
}

const char* MakePropertyAlg_ValueCellAngle::getLockFileName() const { return "VALUE_CELL_ANGLE.lock"; }
