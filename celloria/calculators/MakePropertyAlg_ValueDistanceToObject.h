#pragma once
// "VALUE_DISTANCE_TO_OBJECT": every cell receives the distance (grid length unit) from its centre to the
// grid's faults (distance type 0), or to the settings' object: a point set, a set of polylines or, vertically,
// a surface. Nearest points are found with a PivotTree built for the run.
//
// Faults: per layer, one point per fault face of the columns (the mean of the face's defined pillar points at
// the layer's top and base); a layer without fault faces writes nothing. Polylines: a private copy is refined
// (no edge longer than the grid's mean cell size) and the distance is to its nearest edge point; the polylines
// handed in are not changed. Surface: |surface z - centre z|.
//
// Undefined values: a cell whose centre is undefined, or for which nothing is found, receives the undefined
// value (3.4028235e38).
// Failures: false for another distance type without an object or with an object of another kind (nothing
// written), for a cancel (cells written so far keep their values), and when no cell received a distance from
// points or polylines. Not thread-safe: one execute at a time.
#include "celloria/Export.h"
#include "celloria/calculators/MakePropertyAlg.h"

class Points3;
class Polygons3;
class Surface;

class CELLORIA_API MakePropertyAlg_ValueDistanceToObject : public MakePropertyAlg {
public:
    explicit MakePropertyAlg_ValueDistanceToObject(const PillarGrid2& grid) : MakePropertyAlg(grid) {}
    MakePropertyAlg_ValueDistanceToObject(const MakePropertyAlg_ValueDistanceToObject& other) = default;
    ~MakePropertyAlg_ValueDistanceToObject() override;

    bool execute(const MakePropertyStyle* settings, Property* property) override;

    bool makeDistanceToFaults(Property* property) const;
    bool makeDistanceToPoints(Property* property, const Points3& points) const;
    bool makeDistanceToPolygons(Property* property, const Polygons3& polygons) const;
    bool makeDistanceToSurface(Property* property, const Surface& surface) const;
};
