#pragma once
// One pillar of a pillar grid: the straight line from its top point to its bottom point on which the
// corners of the (up to four) columns around it lie, with the tags of the faults that run along it.
// z is elevation (up). Pillars belong to their grid (PillarGrid2::getPillarAt) and read the corner
// elevations of the columns around them from it; a pillar is valid while its grid lives and keeps its
// lattice. Reads are thread-safe.
#include "host/geometry/Index2.h"
#include "host/geometry/Vertex3.h"
#include "host/util/Vectors.h"

class PillarGrid2;

class Pillar {
public:
    Pillar() = default;

    const Vertex3& getTop() const { return top_; }
    const Vertex3& getBottom() const { return bottom_; }
    // The pillar's node (i, j) in its grid.
    const Index2& getNode() const { return node_; }
    // Both end points defined (known since they were set: points are read from pillars very often).
    bool isDef() const { return defined_; }

    // 0 for a vertical pillar (top and bottom share x and y) or an undefined one, 1 for an inclined
    // straight pillar.
    int getGeometryDegree() const;

    // The point of the pillar at elevation z (linear along the line through top and bottom). A pillar
    // whose ends have the same z gives the top's x and y. Undefined for an undefined z or pillar.
    Vertex3 getVertex3(double z) const;
    // getVertex3 for a pillar and a z already known to be defined (isDef), without testing them again: for
    // loops that read many points of one pillar.
    Vertex3 getVertex3OfDefined(double z) const {
        const double dz = bottom_.z - top_.z;
        if (dz == 0.0) return Vertex3(top_.x, top_.y, z);
        const double t = (z - top_.z) / dz;
        return Vertex3(top_.x + t * (bottom_.x - top_.x), top_.y + t * (bottom_.y - top_.y), z);
    }

    // Elevation of node layer n (0 = top of layer 0, nk = bottom of layer nk - 1) on this pillar, as the
    // column that has the pillar at its corner `columnCorner` (0..3, Grid2's column-corner order) sees it:
    // at a fault the columns around one pillar differ. Node layer n < nk is the top face of cell n, node
    // layer nk the bottom face of cell nk - 1. UNDEF_DOUBLE when that column or layer does not exist or
    // the elevation is undefined.
    double getZ(int nodeLayer, int columnCorner) const;
    // The point of node layer n for the column on one side of the pillar, by corner code: 0 (-I, -J),
    // 1 (-I, +J), 2 (+I, +J), 3 (+I, -J) from the pillar; code c is getZ's column corner (c + 2) mod 4. The
    // flag is accepted and unused. Undefined as getZ, and for a code outside 0..3.
    Vertex3 getPointAt(int nodeLayer, int cornerCode, bool) const;

    int getNoFaults() const { return static_cast<int>(faults_.size()); }
    // Tag of fault n; undefined for n outside 0..getNoFaults() - 1.
    KidTag getFaultTag(int n) const;

private:
    friend class PillarGrid2;

    const PillarGrid2* grid_ = nullptr;
    Index2 node_;
    Vertex3 top_;
    Vertex3 bottom_;
    bool defined_ = false;
    KidTagVector faults_;
};
