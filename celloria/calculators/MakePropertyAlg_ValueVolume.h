#pragma once
// "VALUE_VOLUME": the cell's volume converted from the xy and z units into the volume unit; a cell the grid
// cannot resolve keeps its value. Null settings: InitValue false.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"

class CELLORIA_API MakePropertyAlg_ValueVolume : public MakePropertyAlgValue {
public:
    explicit MakePropertyAlg_ValueVolume(const PillarGrid2& grid) : MakePropertyAlgValue(grid) {}
    MakePropertyAlg_ValueVolume(const MakePropertyAlg_ValueVolume& other) = default;
    ~MakePropertyAlg_ValueVolume() override;

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

    double factor_ = 1.0;
};
