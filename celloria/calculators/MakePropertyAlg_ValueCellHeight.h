#pragma once
// "VALUE_CELL_HEIGHT": the cell's thickness along the settings' direction (PillarGrid2::getCellHeight) with
// lengths converted from the xy and z units and written in the height unit. Null settings: InitValue false.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/geometry/GeoEnums.h"

class CELLORIA_API MakePropertyAlg_ValueCellHeight : public MakePropertyAlgValue {
public:
    explicit MakePropertyAlg_ValueCellHeight(const PillarGrid2& grid) : MakePropertyAlgValue(grid) {}
    MakePropertyAlg_ValueCellHeight(const MakePropertyAlg_ValueCellHeight& other) = default;
    ~MakePropertyAlg_ValueCellHeight() override;

protected:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

private:
    geoEnums::HeightAlong along_ = geoEnums::HEIGHT_ALONG_Z;
    double xyFactor_ = 1.0;
    double zFactor_ = 1.0;
    double heightFactor_ = 1.0;
};
