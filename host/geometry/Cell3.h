#pragma once
// A hexahedral grid cell given by its eight corner points, with the flag that chooses which of its two
// five-tetrahedra decompositions is used.
//
// Corner order: corners 0..3 are the bottom face (the face shared with the layer below) at the column
// quadrants 0 = (i-, j-), 1 = (i-, j+), 2 = (i+, j+), 3 = (i+, j-), clockwise seen from above with z up;
// corner c + 4 lies above corner c on the same pillar. With this order every tetrahedron of both
// decompositions has a positive signed volume (getTetraVolume) in a cell of positive thickness.
//
// Lengths in the grid's unit, volumes in its cube. A cell with any coordinate undefined has the undefined
// volume, centre and box (UNDEF_DOUBLE, the undefined Vertex3 / Window3). A value type; thread-safe.
#include "host/geometry/Compass.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window3.h"

class Angle;
class Line3;
struct Vertex2;

class Cell3 {
public:
    static constexpr int NO_CORNERS = 8;
    static constexpr int NO_TETRAS = 5;
    // The two decompositions, each tetrahedron as four corner numbers (t0, t1, t2, t3).
    static constexpr int TETRAS_FLAG_SET[NO_TETRAS][4] = {
        {4, 0, 7, 5}, {1, 0, 5, 2}, {6, 7, 2, 5}, {3, 0, 2, 7}, {0, 5, 2, 7}};
    static constexpr int TETRAS_FLAG_CLEAR[NO_TETRAS][4] = {
        {0, 4, 1, 3}, {5, 6, 1, 4}, {2, 1, 6, 3}, {7, 3, 6, 4}, {4, 6, 1, 3}};
    // The six tetrahedra that tile a cell for point location and polyline cutting, each as (base; b, c, a).
    static constexpr int NO_POINT_TETRAS = 6;
    static constexpr int POINT_TETRAS[NO_POINT_TETRAS][4] = {{4, 7, 0, 1}, {3, 1, 0, 7}, {3, 2, 1, 7},
                                                             {5, 7, 4, 1}, {7, 5, 6, 1}, {7, 6, 2, 1}};

    Cell3() = default;
    Cell3(const Vertex3 (&corners)[NO_CORNERS], bool decompositionFlag);

    // Corner c (0..7); the undefined point for another c.
    Vertex3 getCorner(int c) const { return c >= 0 && c < NO_CORNERS ? corners_[c] : Vertex3(); }
    // No effect for c outside 0..7.
    void setCorner(int c, const Vertex3& point);
    const Vertex3* getCorners() const { return corners_; }

    bool getDecompositionFlag() const { return decompositionFlag_; }
    void setDecompositionFlag(bool flag) { decompositionFlag_ = flag; }
    // Tetrahedron t (0..4) of the decomposition the flag chooses.
    const int* getTetra(int t) const { return decompositionFlag_ ? TETRAS_FLAG_SET[t] : TETRAS_FLAG_CLEAR[t]; }

    // Every coordinate of every corner defined.
    bool isDef() const;
    // Sum of the signed volumes of the five tetrahedra the flag chooses; UNDEF_DOUBLE when not isDef().
    double getVolume() const;
    // Mean of the eight corners.
    Vertex3 getCenter() const;
    // Bounding box of the eight corners.
    Window3 getLimit() const;
    Window3 getLimit3() const { return getLimit(); }
    // Whether a segment meets the closed cell: one of its six point-location tetrahedra (POINT_TETRAS), faces
    // included within 1e-9 of the cell's size. A segment of one point is that point. False for an undefined
    // cell or segment.
    bool intersect(const Line3& segment) const;
    // The angle in the map plane from `direction` to the cell's I direction, counter-clockwise positive, in
    // (-180, 180] degrees (a mathematical Angle). The I direction is the mean of the four I edges (corner
    // 0 to 3, 1 to 2, 4 to 7, 5 to 6) seen from above: the mean of their unit vectors, or with `weighted` the
    // sum of the edges themselves, so longer edges count more. Undefined for an undefined direction or
    // corner, a zero direction, or edges without length in plan.
    Angle getZPlaneAngleWeighted(const Vertex2& direction, bool weighted) const;

    // The angle between the cell's two edge directions that span a cell plane (PLANE_IJ: I and J, PLANE_IK:
    // I and K, PLANE_JK: J and K), each the mean of the unit vectors of its four parallel edges, with z
    // multiplied by zFactor (z to xy units); in [0, 180] degrees, 90 in a box cell. Mathematical
    // convention. Undefined for an undefined corner or a direction without length.
    Angle getPlaneAngle(compass::CellPlane plane, double zFactor) const;
    // Signs of the Jacobian of the trilinear map from the unit cube onto the cell (corner c at the cube
    // corner (u, v, w) of its column quadrant and level), sampled at the centres of si x sj x sk sub-cubes
    // and scaled by the lengths of the three derivative vectors: o1 counts the positive samples, o2 the
    // inverted (negative) ones, o3 all samples, o4 the degenerate ones (|scaled Jacobian| <= 1e-9, counted
    // in neither o1 nor o2); minScaled receives the smallest scaled Jacobian. False, every output left as
    // it was, for an undefined corner or a step count below 1.
    bool getInsideOutMeasure(int si, int sj, int sk, double& minScaled, int& o1, int& o2, int& o3, int& o4) const;

    // Relative size below which a shape counts as flat: a tetrahedron whose |6 V| is at most FLAT_TOLERANCE
    // times the cube of its longest edge, an edge no longer than FLAT_TOLERANCE times the cell's bounding-box
    // diagonal: ten times the rounding of map coordinates near 1e6 (1e-10) over a cell of one metre.
    static constexpr double FLAT_TOLERANCE = 1e-9;

    // ((t3 - t2) x (t3 - t1)) . (t3 - t0) / 6: positive for (t0, t1, t2, t3) ordered as the tables above.
    static double getTetraVolume(const Vertex3& t0, const Vertex3& t1, const Vertex3& t2, const Vertex3& t3);
    // A tetrahedron without volume (within FLAT_TOLERANCE): its corners on one plane, one line or one point.
    // Its faces have no trustworthy planes, so it takes no part in intersections. True for a non-finite volume.
    static bool isFlatTetra(const Vertex3& t0, const Vertex3& t1, const Vertex3& t2, const Vertex3& t3);
    // A cell without volume: every tetrahedron of its decomposition flat, or all four edges of one direction
    // (I, J or the pillar edges c to c + 4) of zero length, as in a layer pinched out over the whole cell.
    // The collapsed cell's central tetrahedron keeps the volume of its warped face, which is no volume of
    // the cell. False for a cell with an undefined corner.
    bool hasNoVolume() const;
    // Whether the cell holds rock: every corner defined, no pillar edge whose top (corner c + 4) lies below its
    // bottom (corner c), as in a cell turned upside down or crossed at a pillar, and not hasNoVolume. The one rule
    // for "holds rock" of the volume grid, cell volumes, averages, flow grids, ACTNUM and reports.
    bool holdsRock() const;
    // Volume two cells share, exact for planar faces: both cells split by their own flags, every pair of
    // tetrahedra intersected by half-space clipping. A pair counts with the product of its two tetrahedra's
    // signs, so that twisted cells share volume the way getVolume measures them. The result is the same for
    // both orders of the cells and lies in [0, the smaller |getVolume|]: a cell turned inside out as a whole
    // (its volume negative) shares the space it covers, the parts of a twisted cell wound against the rest
    // share nothing, a flat tetrahedron takes no part and a cell without volume (hasNoVolume) shares nothing.
    // So the shares of a cell whose tetrahedra all have one sign with cells that tile space sum to |its
    // volume|. 0 when a corner of either cell is undefined. Allocates nothing; never fails.
    static double getIntersectionVolume(const Cell3& a, const Cell3& b);

private:
    // hasNoVolume for a cell whose corners are all defined.
    bool isCollapsed() const;
    // getLimit of a cell known to be defined.
    Window3 getLimitOfDefined() const;

    Vertex3 corners_[NO_CORNERS];
    bool decompositionFlag_ = false;
};
