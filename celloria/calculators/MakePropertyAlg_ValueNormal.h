#pragma once
// "VALUE_NORMAL": normal draws of meanValue and stdDevValue; a discrete property takes the draw truncated
// toward zero, a negative one raised to 0. Null settings: InitValue false.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/math/Undef.h"

class CELLORIA_API MakePropertyAlg_ValueNormal : public MakePropertyAlgValue {
public:
    explicit MakePropertyAlg_ValueNormal(const PillarGrid2& grid) : MakePropertyAlgValue(grid) {}
    MakePropertyAlg_ValueNormal(const MakePropertyAlg_ValueNormal& other) = default;
    ~MakePropertyAlg_ValueNormal() override;

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

    float mean_ = UNDEF_FLOAT;
    float stdDev_ = UNDEF_FLOAT;
};
