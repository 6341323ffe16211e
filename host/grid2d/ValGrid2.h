#pragma once
// ValGrid2: a two-dimensional value grid of ni x nj nodes (each count at least 2), one double value and one
// definition flag per node (the NodeValueGrid2 base, on the (ni - 1) x (nj - 1) cells between the nodes). Where
// the nodes lie in the map plane is the subclass's (getNodePosition). A node's value counts only where
// its flag is set; values of undefined nodes are kept. Undefined value: UNDEF_DOUBLE or non-finite.
//
// Shared and reference counted. Allocation failures throw CMemoryException*. Not thread-safe for writes;
// const members may run concurrently.
#include <vector>

#include "host/base/SharedPtr.h"
#include "host/geometry/Index2.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window2.h"
#include "host/grid2d/NodeValueGrid2.h"
#include "host/shapes/Oper.h"
#include "host/shapes/Shape.h"

class Points3;
class Polygons3;
class Surface;
class PosGrid2;

class ValGrid2 : public Shape, public NodeValueGrid2 {
    CELLORIA_IDENTITY(ValGrid2, Shape)
public:
    // A value grid of the same nodes, positions, values and node flags as the position grid, for code that
    // works on value grids; null for a null grid. Throws CMemoryException* when memory runs out.
    static shared::Ptr<ValGrid2> create(const PosGrid2* grid);
    // A grid of nodeCounts nodes that each carry their own position (a PointValGrid2): every node defined,
    // value 0, position undefined until setNodePoint gives one. Null for fewer than 2 nodes along an axis.
    // Throws CMemoryException* when memory runs out.
    static shared::Ptr<ValGrid2> create(const Index2& nodeCounts);

    // The node's position in the map plane; undefined outside the lattice.
    virtual Vertex2 getNodePosition(const Index2& node) const = 0;

    // The node's point: its position with its stored value as z; undefined outside the lattice.
    Vertex3 getNodePoint(const Index2& node) const;
    // Stores the point's z as the node's value; a grid whose nodes carry their own positions also takes the
    // point's x and y as the node's position (a regular lattice keeps its positions). The definition flag is
    // left as it is. Ignored outside the lattice.
    virtual void setNodePoint(const Index2& node, const Vertex3& point);

    // Appends to `polygons` the outline of the defined nodes: the boundary of the union of the lattice cells
    // whose four corner nodes are defined and positioned, traced along the lattice lines, one polyline per
    // outline (outer outlines and those of holes), through the node points (getNodePoint), the region on the
    // left in the lattice's (i, j) frame. Where two such cells touch only at a corner, their outlines part
    // there. Nodes that make up no such cell (single nodes, lines of nodes) give no outline. With `closed`
    // each polyline is marked closed; otherwise it is open and ends with its first point again. True when
    // an outline was added.
    bool findBoundary(Polygons3& polygons, bool closed) const;

    // The values of every node, node i + ni * j at index i + ni * j, for code that fills the grid directly.
    double* getValueBuffer() { return nodeValues(); }
    const double* getValueBuffer() const { return nodeValues(); }
    // Empties the list, then appends the point (x, y, value) of every node in index order; the value is
    // getDefValueAt (undefined for an undefined node). True when the list is not empty.
    bool findNodePoints(std::vector<Vertex3>& points) const;

    // Node by node with the other grid's value as the constant (value op other), for the nodes defined
    // here; a node the other leaves undefined, or whose result is undefined (a division by 0), becomes
    // undefined. The flag is accepted and unused. False, nothing changed, for a null grid or one of other
    // node counts.
    bool calculateBySurface(oper::AriOp op, const ValGrid2* other, bool flag);
    // Node by node with the surface's value at the node's position as the constant (value op surface), for
    // the nodes defined here; a node where the surface is undefined keeps its value. The flag is accepted
    // and unused. False, nothing changed, for a null surface.
    bool calculateBySurface(oper::AriOp op, const Surface* surface, bool flag);
    // Ties the grid to the points (their z): adds at every defined node the inverse-squared-distance mean of
    // the residuals (point z minus the grid's value there) of the points within `radius` of the node; a node
    // on a point takes that point's residual. Points where the grid has no value are left out. False, nothing
    // changed, for null or no usable points.
    bool adjustInsideRadius(const Points3* points, double radius);

    // Box of the node positions and the defined values; undefined without a defined node.
    Window3 getLimit() const override;

    // A direction field between flow lines: nodeCounts nodes over the window (a RegValGrid2), each holding the
    // mathematical direction (radians) of the nearest segment of the nearest line, blended as unit vectors by
    // inverse distance with the nearest segment of the second-nearest line. Lines run from their first point,
    // or away from the source point when it is defined (a line whose last point is the nearer is reversed).
    // Null when no line has two distinct points, or the window or counts make no grid.
    static shared::Ptr<ValGrid2> createBetweenPolygons(const Index2& nodeCounts, const Window2& window,
                                                       const Polygons3& lines, const Vertex2& source);
    // The direction (radians, mathematical) of the grid line of index direction `axis` (0: first, 1: second,
    // a quarter turn on) at the point: the value of the nearest defined node of the lattice cell holding
    // it. UNDEF_DOUBLE off the grid or at a cell without a defined node. Meant for a between-polygons grid.
    double getGridLineAngle(const Vertex2& point, int axis) const;

protected:
    ValGrid2() = default;
    ValGrid2(const ValGrid2& other) = default;
    ~ValGrid2() override = default;
};
