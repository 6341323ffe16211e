#pragma once
// A surface given by values on the nodes of a regular, axis-aligned lattice in the map plane: node (i, j)
// lies at origin + (i * dx, j * dy), i = 0 .. ni - 1, j = 0 .. nj - 1. Node values are doubles; an
// undefined node holds UNDEF_DOUBLE.
//
// `interpolate` is bilinear inside the lattice cell holding the point. It gives UNDEF_DOUBLE outside the
// lattice (edges included in it), for an undefined point, and when one of the four nodes of that cell is
// undefined. Archive record (Serialize): int32 version 0, the shape part, origin x and y, dx and dy
// (doubles), ni and nj (int32), then ni * nj node values (doubles, i fastest). Loading checks the counts
// against the bytes left before allocating and replaces the lattice only after the whole record was read.
// Not thread-safe for writes; concurrent reads are safe.
//
// PosGrid2 (host/grid2d) is a Surface too: it overrides `interpolate` on its own node lattice, undefined
// where a node it needs is undefined, and leaves this class's lattice empty.
#include "host/geometry/Index2.h"
#include "host/geometry/Vertex2.h"
#include "host/shapes/Shape.h"

#include <vector>

class Surface : public Shape {
    DECLARE_SERIAL(Surface)
    CELLORIA_IDENTITY(Surface, Shape)
public:
    // A lattice of ni x nj undefined nodes; counts below 1 give an empty surface, which is undefined
    // everywhere, as do a step that is not positive and finite.
    static shared::Ptr<Surface> create(const Vertex2& origin, double dx, double dy, int ni, int nj);
    static shared::Ptr<Surface> duplicate(const Shared* object);
    Shared* duplicate() const override { return new Surface(*this); }

    int getNoNodesI() const { return ni_; }
    int getNoNodesJ() const { return nj_; }
    // Node value; UNDEF_DOUBLE for a node outside the lattice. setAt ignores such a node.
    double getAt(int i, int j) const;
    void setAt(int i, int j, double value);
    Vertex2 getNodePosition(int i, int j) const;

    // The value at `point`. `node`, when given, receives the lower-left node of the lattice cell used (an
    // undefined index outside the lattice); `inside`, when given, whether the point lies on the lattice.
    virtual double interpolate(const Vertex2& point, Index2* node, bool* inside) const;
    // The value of the node nearest to `point` (the lower index on a tie); UNDEF_DOUBLE outside the lattice
    // (edges included in it), for an undefined point and at an undefined node. `node`, when given, receives
    // that node (undefined outside); `inside` whether the point lies on the lattice. The flag is the host's
    // and changes nothing here.
    virtual double interpolateClosest(const Vertex2& point, bool flag, Index2* node, bool* inside) const;

    // A draw against the surface as a probability map: rnd::getUnit() <= interpolate at `point`; false where
    // the value is undefined. The flag is the host's and changes nothing here.
    bool isProbabilityTrue(const Vertex2& point, bool flag) const;

    // The lattice extent in x and y and the range of the defined node values in z.
    Window3 getLimit() const override;

    void Serialize(CArchive& ar) override;

protected:
    Surface() = default;
    Surface(const Surface& other) = default;
    ~Surface() override = default;

private:
    bool isLatticeValid() const;

    Vertex2 origin_{0.0, 0.0};
    double dx_ = 1.0;
    double dy_ = 1.0;
    int ni_ = 0;
    int nj_ = 0;
    std::vector<double> values_;
};
