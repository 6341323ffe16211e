#pragma once
// "VALUE_RANDOM": uniform draws between minValue and maxValue; a discrete property takes integers between the
// bounds truncated toward zero, both ends included. An undefined bound leaves the cells. Null settings:
// InitValue false.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/math/Undef.h"

class CELLORIA_API MakePropertyAlg_ValueRandom : public MakePropertyAlgValue {
public:
    explicit MakePropertyAlg_ValueRandom(const PillarGrid2& grid) : MakePropertyAlgValue(grid) {}
    MakePropertyAlg_ValueRandom(const MakePropertyAlg_ValueRandom& other) = default;
    ~MakePropertyAlg_ValueRandom() override;

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

    float min_ = UNDEF_FLOAT;
    float max_ = UNDEF_FLOAT;
};
