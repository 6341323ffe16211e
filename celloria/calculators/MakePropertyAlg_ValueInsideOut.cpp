#include "celloria/calculators/MakePropertyAlg_ValueInsideOut.h"

#include "celloria/calculators/MakePropertyStyle.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"

MakePropertyAlg_ValueInsideOut::~MakePropertyAlg_ValueInsideOut() = default;

bool MakePropertyAlg_ValueInsideOut::InitValue(const MakePropertyStyle* settings) {
    steps_ = 1;
    if (settings) steps_ = settings->insideOutSteps.get();
    if (!isIntDef(steps_) || steps_ < 1) steps_ = 1;
    // A count from an expression may exceed what loading allows: refused, not run for hours.
    if (steps_ > MakePropertyStyle::MAX_INSIDE_OUT_STEPS)
        return ms::error(MakePropertyStyle::insideOutStepsError(steps_) + ".", false);
    return true;
}

float MakePropertyAlg_ValueInsideOut::FindValue(const Property*, const Index3& cell) const {
    int o1 = UNDEF_INT, o2 = UNDEF_INT, o3 = UNDEF_INT, o4 = UNDEF_INT;
    double minScaled = UNDEF_DOUBLE;
    Cell3 geometry;
    if (getGrid().findCell3(cell, geometry, false))
        geometry.getInsideOutMeasure(steps_, steps_, steps_, minScaled, o1, o2, o3, o4);
    // An unresolved cell is undefined, never the undefined integer taken as a number.
    if (!isIntDef(o2)) return UNDEF_FLOAT;
    return static_cast<float>(int64_t(o2) + o4);
}

const char* MakePropertyAlg_ValueInsideOut::getLockFileName() const { return "VALUE_INSIDE_OUT.lock"; }
