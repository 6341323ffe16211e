/*
 * Computes per-cell azimuth corrections. The constructor fixes the reference cell's centred map
 * corners once. Each getAtCell read fetches the cell's geometry from the grid and either measures
 * its plane angle against the stored direction or fits its centred corners to the reference
 * corners. The result is then negated or not by the angle type and turned into float degrees.
 */
#include "celloria/properties/SimboxLVACorrection.h"

#include "host/geometry/Angle.h"
#include "host/geometry/Cell3.h"
#include "host/geometry/GeometryAlgos2.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/pillargrid/PillarGrid2.h"

CELLORIA_IDENTITY_ID(SimboxLVACorrection, "SimboxLVACorrection")

namespace {

// Cell3 corners in the order of the reference nodes (0,0,0), (1,0,0), (0,1,0), (1,1,0), (0,0,1), (1,0,1),
// (0,1,1), (1,1,1).
constexpr int CORNER_ORDER[Cell3::NO_CORNERS] = {0, 3, 1, 2, 4, 7, 5, 6};
// Node offsets of one cell, listed in the order that CORNER_ORDER picks the cell's corners, so
// corner c of a real cell is matched with reference node c.
constexpr Index3 REFERENCE_NODES[Cell3::NO_CORNERS] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                                       {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

}  // namespace

SimboxLVACorrection::SimboxLVACorrection(const PillarGrid2* grid, bool useRegularGridNodes, AngleType type,
                                         AngleMethod method, const Vertex2& direction)
    : grid_(grid), type_(type), method_(method), direction_(direction) {
    // The stored direction is normalised for the plane angle, while the check below tests the
    // direction as it was given.
    direction_.normalize();
    // The constructor dereferences grid, so only create, which refuses a null grid, calls it.
    setNodeSize(grid->getNode3Size());
    if (method_ != CORNER_ROTATION && !isDef(direction.x) && !isDef(direction.y)) method_ = CORNER_ROTATION;

    const MyRegGrid3* regular = grid->getRegularGrid();
    referenceCorners_.resize(Cell3::NO_CORNERS);
    for (int c = 0; c < Cell3::NO_CORNERS; ++c) {
        const Index3& node = REFERENCE_NODES[c];
        if (useRegularGridNodes && regular) {
            const Vertex3 p = regular->getNodePosition(node);
            referenceCorners_[size_t(c)] = Vertex2(p.x, p.y);
        } else {
            // For example, dx 50 and dy 100 place the reference nodes at (0,0), (50,0), (0,100)
            // and (50,100), with both layers on the same map positions. Centring then moves them
            // to (-25,-50) through (25,50).
            const double dx = regular ? regular->getDx() : 1.0;
            const double dy = regular ? regular->getDy() : 1.0;
            referenceCorners_[size_t(c)] = Vertex2(node.i * dx, node.j * dy);
        }
    }
    // Centring both corner sets removes the translation, so the rotation fit measures only how far
    // the cell turns about its own centre.
    GeometryAlgos2::centrate(referenceCorners_);
}

shared::Ptr<SimboxLVACorrection> SimboxLVACorrection::create(const PillarGrid2* grid, bool useRegularGridNodes,
                                                             AngleType type, AngleMethod method,
                                                             const Vertex2& direction) {
    if (!grid) return {};
    return shared::Ptr<SimboxLVACorrection>(
        new SimboxLVACorrection(grid, useRegularGridNodes, type, method, direction));
}

shared::Ptr<SimboxLVACorrection> SimboxLVACorrection::duplicate(const Shared* object) {
    return shared::duplicateAs<SimboxLVACorrection>(object);
}

float SimboxLVACorrection::getAtCell(const Index3& cell) const {
    Cell3 geometry;
    // A cell without geometry reads 0.0, meaning no correction, not undefined.
    if (!grid_->findCell3(cell, geometry, false)) return 0.0f;
    Angle a = Angle::undef();
    bool negate = false;
    // There is no default branch: a method outside the three leaves the angle undefined, so the
    // read answers UNDEF_FLOAT.
    switch (method_) {
    case PLANE_ANGLE:
    case PLANE_ANGLE_WEIGHTED:
        a = geometry.getZPlaneAngleWeighted(direction_, method_ == PLANE_ANGLE_WEIGHTED);
        negate = type_ != ANGLE_TYPE_1;
        break;
    case CORNER_ROTATION: {
        // The cell's corners are put in reference node order and reduced to map coordinates before
        // centring.
        BaseVector<Vertex2> corners(Cell3::NO_CORNERS);
        for (int c = 0; c < Cell3::NO_CORNERS; ++c) {
            const Vertex3 p = geometry.getCorner(CORNER_ORDER[c]);
            corners[size_t(c)] = Vertex2(p.x, p.y);
        }
        GeometryAlgos2::centrate(corners);
        a = GeometryAlgos2::findRotationAngle(referenceCorners_, corners);
        negate = type_ != ANGLE_TYPE_0;
        break;
    }
    }
    // Negating the undefined marker would turn it into a number.
    const double degrees = a.getDegrees();
    if (!isDef(degrees)) return UNDEF_FLOAT;
    return doubleToFloat(negate ? -degrees : degrees);
}
