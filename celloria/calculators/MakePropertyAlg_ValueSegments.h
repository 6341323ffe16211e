#pragma once
// "VALUE_SEGMENTS": the position of the column's segment tag in a list of segment tags (the last position
// holding it), -1 when the tag is not listed; a column without segment keeps its cells. The list belongs to
// the caller and must outlive the calculator. The settings are not read (may be null).
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"
#include "host/util/Vectors.h"

class CELLORIA_API MakePropertyAlg_ValueSegments : public MakePropertyAlgValue {
public:
    MakePropertyAlg_ValueSegments(const PillarGrid2& grid, const KidTagVector& segmentTags)
        : MakePropertyAlgValue(grid), tags_(&segmentTags) {}
    MakePropertyAlg_ValueSegments(const MakePropertyAlg_ValueSegments& other) = default;
    ~MakePropertyAlg_ValueSegments() override;

private:
    bool execute(const MakePropertyStyle* settings, Property* property) override {
        return MakePropertyAlgValue::execute(settings, property);
    }
    bool InitValue(const MakePropertyStyle* settings) override;
    float FindValue(const Property* property, const Index3& cell) const override;
    const char* getLockFileName() const override;

    const KidTagVector* tags_;
};
