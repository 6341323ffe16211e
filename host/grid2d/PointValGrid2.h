#pragma once
// PointValGrid2: a value grid (ValGrid2) whose nodes each carry their own position in the map plane, for
// lattices that follow drawn lines rather than a regular spacing (e.g. a band of n x 2 nodes between two
// polylines). A new grid has every node defined with the value 0 at the undefined position; setNodePoint
// gives a node its position and value together.
//
// Shared and reference counted; create and duplicate throw CMemoryException* when memory runs out. Not
// thread-safe for writes; const members may run concurrently.
#include "host/grid2d/ValGrid2.h"

#include <vector>

class PointValGrid2 : public ValGrid2 {
    CELLORIA_IDENTITY(PointValGrid2, ValGrid2)
public:
    // Empty for fewer than 2 nodes along an axis.
    static shared::Ptr<PointValGrid2> create(const Index2& nodeCounts);
    // A deep copy of a PointValGrid2; empty otherwise.
    static shared::Ptr<PointValGrid2> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // Undefined outside the lattice or for a node not given a position yet.
    Vertex2 getNodePosition(const Index2& node) const override;
    // The node's position (x, y) and value (z); the node's flag is left as it is. Ignored outside the lattice.
    void setNodePoint(const Index2& node, const Vertex3& point) override;

protected:
    PointValGrid2() = default;
    PointValGrid2(const PointValGrid2& other) = default;
    ~PointValGrid2() override = default;

private:
    std::vector<Vertex2> positions_;  // node i + ni * j at index i + ni * j
};
