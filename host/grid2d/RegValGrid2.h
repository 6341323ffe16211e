#pragma once
// RegValGrid2: a value grid (ValGrid2) on a regular lattice: node (i, j) lies at
// origin + R * (i * dx, j * dy), R the lattice's rotation about its origin. A matrix (createMatrix) is the
// unit lattice at (0, 0) without rotation, used as a table of values by (i, j).
//
// Shared and reference counted; create and duplicate throw CMemoryException* when memory runs out. Not
// thread-safe for writes; const members may run concurrently.
#include "host/geometry/Angle.h"
#include "host/geometry/Window2.h"
#include "host/grid2d/ValGrid2.h"

#include <cmath>

class RegValGrid2 : public ValGrid2 {
    CELLORIA_IDENTITY(RegValGrid2, ValGrid2)
public:
    // nodeCounts nodes spread over the window, the first node at its lower corner and, unrotated, the last
    // at its upper corner; the lattice is then turned about the lower corner by `rotation` (counter-clockwise
    // for a mathematical angle, clockwise for a compass one). Every node defined with the value 0. Empty for
    // fewer than 2 nodes along an axis, a window that is undefined or has no extent along an axis, or an
    // undefined rotation.
    static shared::Ptr<RegValGrid2> create(const Index2& nodeCounts, const Window2& window, const Angle& rotation);
    // A table of nodeCounts nodes at the integer positions (i, j); every node defined with the value 0.
    // Empty for fewer than 2 nodes along an axis.
    static shared::Ptr<RegValGrid2> createMatrix(const Index2& nodeCounts);
    // A deep copy of a RegValGrid2; empty otherwise.
    static shared::Ptr<RegValGrid2> duplicate(const Shared* object);
    Shared* duplicate() const override;

    Vertex2 getNodePosition(const Index2& node) const override;
    // The lattice cell (between nodes (i, j) and (i + 1, j + 1)) holding the point: (floor(u), floor(v)) of
    // the point's lattice coordinates (u, v); a point on the last node row or column lies in the last cell.
    // False, cell untouched, for a point outside the lattice or undefined.
    bool findCellFast(double x, double y, Index2& cell) const;
    // Moves the lattice by (shift.x, shift.y) and adds shift.z to every defined node value (a shift.z of 0
    // leaves the values alone). An undefined shift does nothing.
    void translate(const Vertex3& shift);
    // The host's finishing pass over a computed grid (smoothing and trimming modes). This grid keeps its
    // nodes as they are: the call does nothing, whatever the arguments, but hands them to the recorder when
    // one is set (a test hook, process-wide, not thread-safe).
    void postProcess(int mode, bool flag1, bool flag2);
    using PostProcessRecorder = void (*)(const RegValGrid2* grid, int mode, bool flag1, bool flag2);
    // Sets the recorder (null: none); returns the one it replaced.
    static PostProcessRecorder setPostProcessRecorder(PostProcessRecorder recorder);
    // Bilinear value at a map point from the four nodes of its lattice cell (findCellFast); undefined outside
    // the lattice, for an undefined point and where one of those nodes is undefined.
    double interpolate(const Vertex2& point) const;
    Vertex2 getOrigin() const { return origin_; }
    double getDx() const { return dx_; }
    double getDy() const { return dy_; }
    // The rotation of the lattice's I axis, as a mathematical (counter-clockwise) angle.
    Angle getRotation() const { return Angle(std::atan2(axisI_.y, axisI_.x), Angle::MATH); }

protected:
    RegValGrid2() = default;
    RegValGrid2(const RegValGrid2& other) = default;
    ~RegValGrid2() override = default;

private:
    Vertex2 origin_{0.0, 0.0};
    double dx_ = 1.0;
    double dy_ = 1.0;
    // Unit vectors of the lattice's I and J axes in the map plane.
    Vertex2 axisI_{1.0, 0.0};
    Vertex2 axisJ_{0.0, 1.0};
};
