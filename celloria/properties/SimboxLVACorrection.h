#pragma once
// SimboxLVACorrection: for locally varying azimuth on the regular (simbox) version of a pillar grid, the
// rotation of each real cell against the regular reference cell, in degrees, read as a property.
//
// Methods: 0 and 1, the angle in the map plane from the direction given to create to the cell's I
// direction (Cell3::getZPlaneAngleWeighted, its I edges unweighted (0) or length-weighted (1)); 2, the
// least-squares rotation of the cell's centred corners against the centred corners of the reference cell
// (GeometryAlgos2::findRotationAngle), counter-clockwise positive before the sign rule. Sign rule: methods
// 0 and 1 negate the angle unless the angle type is 1; method 2 negates it unless the angle type is 0.
// A direction without a defined coordinate turns methods 0 and 1 into method 2.
//
// The reference cell: with useRegularGridNodes and a regular grid, the map positions of its first cell's
// nodes; otherwise the unrotated dx-by-dy cell of the regular grid's increments (the unit square without a
// regular grid). A cell the grid cannot describe (PillarGrid2::findCell3 fails) reads 0.0 (no correction);
// an undefined angle or an unknown method reads undefined. Holds one reference to the grid; copies share
// it. Thread-safe for reads.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"
#include "host/geometry/Vertex2.h"
#include "host/util/BaseVector.h"

#include <cstdint>

class PillarGrid2;

class CELLORIA_API SimboxLVACorrection : public VirtualFloatProperty {
    CELLORIA_IDENTITY(SimboxLVACorrection, VirtualFloatProperty)
public:
    // Chooses the sign of the angle (see the sign rule above).
    enum AngleType : int32_t { ANGLE_TYPE_0 = 0, ANGLE_TYPE_1 = 1 };
    enum AngleMethod : int32_t { PLANE_ANGLE = 0, PLANE_ANGLE_WEIGHTED = 1, CORNER_ROTATION = 2 };

    SimboxLVACorrection(const SimboxLVACorrection& other) = default;
    ~SimboxLVACorrection() override = default;

    // The grid's node size. Empty for a null grid.
    static shared::Ptr<SimboxLVACorrection> create(const PillarGrid2* grid, bool useRegularGridNodes, AngleType type,
                                                   AngleMethod method, const Vertex2& direction);
    static shared::Ptr<SimboxLVACorrection> duplicate(const Shared* object);
    using Shared::duplicate;

    AngleType getAngleType() const { return type_; }
    AngleMethod getAngleMethod() const { return method_; }
    float getAtCell(const Index3& cell) const override;

private:
    SimboxLVACorrection(const PillarGrid2* grid, bool useRegularGridNodes, AngleType type, AngleMethod method,
                        const Vertex2& direction);

    shared::Ptr<const PillarGrid2> grid_;
    AngleType type_;
    AngleMethod method_;
    Vertex2 direction_;
    BaseVector<Vertex2> referenceCorners_;
};
