#pragma once
// "VALUE_CELL_ANGLE", in degrees: types 0-2 the angle deviation of the cell in the settings' cell plane (0 the
// one of the pair with the smaller magnitude, 1 their mean, 2 the larger), type 3 the cell's plane angle;
// z is scaled from the z unit to the xy unit. Another type (or null settings): InitValue false.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/geometry/Compass.h"

class CELLORIA_API MakePropertyAlg_ValueCellAngle : public MakePropertyAlgValue {
public:
    explicit MakePropertyAlg_ValueCellAngle(const PillarGrid2& grid) : MakePropertyAlgValue(grid) {}
    MakePropertyAlg_ValueCellAngle(const MakePropertyAlg_ValueCellAngle& other) = default;
    ~MakePropertyAlg_ValueCellAngle() override;

    // The deviation of a pair (a, b) in radians that a type writes: 0 the one of smaller magnitude (b on a
    // tie), 1 the mean, 2 the one of larger magnitude (b on a tie); UNDEF_DOUBLE when that is not defined.
    static double combine(int type, double a, double b);

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

    compass::CellPlane plane_ = compass::PLANE_IJ;
    double factor_ = 1.0;
    bool deviation_ = true;
    int type_ = 2;
};
