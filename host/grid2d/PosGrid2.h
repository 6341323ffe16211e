#pragma once
// PosGrid2: a two-dimensional value grid on a regular, unrotated lattice of ni x nj nodes in the map
// plane: node (i, j) lies at origin + (i * dx, j * dy) and holds a double value and a definition flag
// (the NodeValueGrid2 base, on the (ni - 1) x (nj - 1) cells between the nodes). A node's value counts only
// where its flag is set; values of undefined nodes are kept, so operations may set values and flags
// separately. Undefined value: UNDEF_DOUBLE or non-finite.
//
// It is also a Surface: `interpolate` is bilinear in the lattice cell holding the point and undefined where
// one of that cell's four nodes is undefined (flag clear or value undefined), outside the lattice and for
// an undefined point. The Surface base's own node lattice stays empty: use this class's node accessors.
//
// Shared and reference counted. Allocation failures throw CMemoryException*. Not thread-safe for writes;
// const members may run concurrently.
#include <vector>

#include "host/geometry/Index2.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Window2.h"
#include "host/grid2d/NodeValueGrid2.h"
#include "host/shapes/Oper.h"
#include "host/shapes/Surface.h"

class Points3;
class SimpleTriangles;
class ValGrid2;
class StatDesc;

class PosGrid2 : public Surface, public NodeValueGrid2 {
    CELLORIA_IDENTITY(PosGrid2, Surface)
public:
    // A grid of nodeCounts nodes (each at least 2), all values 0 and every node defined. Empty for
    // invalid counts or non-positive increments.
    static shared::Ptr<PosGrid2> create(const Index2& nodeCounts, const Vertex2& origin, double dx, double dy);
    // A deep copy of a PosGrid2; empty otherwise.
    static shared::Ptr<PosGrid2> duplicate(const Shared* object);
    // Throws CMemoryException* when memory runs out.
    Shared* duplicate() const override;

    // The node's position; undefined outside the lattice.
    Vertex2 getNodePosition(const Index2& node) const;
    // Appends two triangles, (0, 1, 2) and (0, 2, 3) of nodes (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1),
    // for every lattice cell of four defined nodes that overlaps the box in x and y (an undefined box: every
    // cell). True when one was appended.
    bool findTriangles(SimpleTriangles& triangles, const Window3& box) const;
    // The range of nodes whose positions lie inside the box (edges included). False, lo and hi untouched,
    // when the box is undefined or no node lies inside.
    bool findNodeRange(const Window2& box, Index2& lo, Index2& hi) const;
    // Node index i + ni * j; -1 outside.
    int getNodeIndex(const Index2& node) const { return Grid2::getNodeIndex(node); }

    // Offers every defined node value to the statistics (StatDesc::offer, so its log flag holds). True when
    // one was offered.
    bool findStatDesc(StatDesc& stats) const;

    // Node by node with the other grid's value as the constant, for nodes defined in both; a node defined
    // here but not in the other (or with an undefined result) becomes undefined. False, nothing changed,
    // for a null grid or one of other node counts.
    bool calculateBySurface(oper::AriOp op, const PosGrid2* other);
    // Node by node with a value grid of the same node counts (value op other), for nodes defined here; a
    // node the other leaves undefined keeps its value. The flag is accepted and unused. False, nothing
    // changed, for a null grid or one of other node counts.
    bool calculateBySurface(oper::AriOp op, const ValGrid2* other, bool flag);
    // Ties the grid to the points as ValGrid2::adjustInsideRadius does.
    bool adjustInsideRadius(const Points3* points, double radius);
    // Defined nodes whose value satisfies `value op constant` become undefined. True.
    bool eliminateByConstant(oper::LogOp op, double constant);
    // `passes` times: every undefined node with a defined node within `radius` nodes (square ring) becomes
    // defined with their mean value. `flags` is reserved (0). Returns whether a node was filled.
    bool extrapolate(int passes, int radius, int flags);
    // Grows the defined area by `rings` rings of nodes, each taking the mean of its defined neighbours.
    // `beyondLimit` is the host's switch for growing past the grid's window; this grid has no window
    // and ignores it. Returns whether a node was filled.
    bool expandAndExtrapolate(int rings, bool beyondLimit);
    // Refreshes the cached box after the values changed.
    void update();

    // Bilinear value at the point from the four nodes of its lattice cell (see above).
    double interpolate(const Vertex2& point, Index2* node, bool* inside) const override;

    // The value of the node nearest to the point (the first of equal distances); undefined when that node
    // is undefined, for an undefined point and for an empty grid. Unlike the Surface base, a point outside
    // the lattice takes the nearest edge node. The flag, node and inside are accepted and unused.
    double interpolateClosest(const Vertex2& point, bool flag, Index2* node, bool* inside) const override;
    // Fills every node from the points' (x, y) positions and z values and defines it: a node at a point's
    // position takes that point's value, any other node the inverse-squared-distance mean of the 8 nearest
    // points. Points with an undefined coordinate are left out. flags is reserved (0). False, nothing
    // changed, for a null or empty point set.
    virtual bool gridding(const Points3* points, int flags);

    // Box of the defined nodes (x, y and value); undefined without one.
    Window3 getLimit() const override { return limit_; }

protected:
    PosGrid2() = default;
    PosGrid2(const PosGrid2& other) = default;
    ~PosGrid2() override = default;

private:
    Vertex2 origin_{0.0, 0.0};
    double dx_ = 1.0;
    double dy_ = 1.0;
    Window3 limit_;
};
