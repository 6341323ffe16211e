/*
 * Draws facies bodies into a stamp grid and copies coded bodies into a facies property. The helper
 * form of makeBody turns the attributes into an angle (azimuth plus grid rotation) and a size. It
 * clears only the box the previous body used in the helper's shared stamp, then marks every cell
 * inside the object's plan and depth shape. The drawn box is stored back into helper.stampUsed, so
 * every body drawn through the helper must go through that same path. getLimitOf, getInsertionCell
 * and getThicknessAtPosition supply boxes, anchors and column runs; canInsertBody then checks each
 * shifted code with canSetCodeAt before insertBody writes them through setCodeAt.
 */
#include "celloria/facies/BodyKit.h"

#include "celloria/facies/DistValue.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/IndexBoxes.h"
#include "celloria/properties/IntProperty.h"
#include "host/geometry/FaciesObject.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/math/Round.h"

#include <algorithm>
#include <cmath>

namespace {

// Rejects NaN, infinities, the host's undefined double and the undefined float widened to double.
bool isBodyValueDef(double v) { return std::isfinite(v) && isDef(v) && v != double(UNDEF_FLOAT); }

bool isStampCellInside(const Index3& size, const Index3& c) {
    return c.i >= 0 && c.j >= 0 && c.k >= 0 && c.i < size.i && c.j < size.j && c.k < size.k;
}

// Scans the cell's column from box.lo.k to box.hi.k and stops at the first gap after a run. For
// example, a column defined at layers 3, 4 and 6 within box layers 2 .. 7 sets cell->k to 3 and
// answers 2. A null grid or cell, or an undefined box, answers 0.
template <class Grid>
int bodyKitThicknessIn(const Grid* grid, const Windex3& box, Index3* cell) {
    if (!grid || !cell || !box.isDefined()) return 0;
    const Index3 size = grid->getCell3Size();
    int count = 0;
    for (int k = box.lo.k; k <= box.hi.k; ++k) {
        const Index3 c(cell->i, cell->j, k);
        const bool counts = isStampCellInside(size, c) && grid->isCellDefAt(c);
        if (counts) {
            if (count == 0) cell->k = k;
            ++count;
        } else if (count > 0) {
            break;
        }
    }
    return count;
}

}  // namespace

void rotateVector(const Angle& angle, double& x, double& y) {
    const double c = angle.cos(), s = angle.sin();
    // Both results are computed from the old x and y before either is stored. For example, a 90
    // degree angle turns (1, 0) into (0, 1).
    const double rx = x * c - y * s;
    const double ry = x * s + y * c;
    x = rx;
    y = ry;
}

bool bodyKit::makeBody(const FaciesHelper& helper, const FaciesBodyStyle* style, const FaciesObject* object,
                       const BodyAttr& attr, Windex3* limit) {
    Angle angle;
    angle.setDegrees(attr.azimuth);
    angle += helper.gridRotation;
    // A relative thickness is a factor on the width: 0.05 with width 200 gives 10.
    const double thickness = style && style->isThicknessRel() ? attr.thickness * attr.width : attr.thickness;
    const Vertex3 size(attr.width, attr.width * attr.widthRelation, thickness);
    DefGrid3* stamp = helper.stampGrid;
    // Without a stamp this delegates to the plain form, which answers false with an undefined
    // limit.
    if (!stamp) return makeBody(stamp, limit, object, angle, size, helper.cellSize);
    // Only the box the last body used needs clearing: a full clear of a large stamp per attempt would cost
    // more than drawing the body.
    if (!helper.stampKnown) {
        // On the first use of the stamp its state is unknown, so all of it is cleared. An
        // undefined used box (the last draw hit nothing) leaves nothing to clear.
        stamp->setAllCellDefs(false);
    } else if (helper.stampUsed.isDefined()) {
        const Windex3& used = helper.stampUsed;
        for (int k = used.lo.k; k <= used.hi.k; ++k)
            for (int j = used.lo.j; j <= used.hi.j; ++j)
                for (int i = used.lo.i; i <= used.hi.i; ++i) stamp->setCellDefAt(Index3(i, j, k), false);
    }
    Windex3 drawn;
    const bool made =
        drawBodyInto(stamp, &drawn, object, angle, Vertex2(size.x / 2.0, size.y / 2.0), size.z, helper.cellSize);
    // The box is recorded even when it is undefined, so the next call clears nothing.
    helper.stampUsed = drawn;
    helper.stampKnown = true;
    if (limit) *limit = drawn;
    return made;
}

bool bodyKit::makeBody(DefGrid3* stamp, Windex3* limit, const FaciesObject* object, const Angle& angle,
                       const Vertex3& size, const Vertex3& cellSize) {
    return makeBody(stamp, limit, object, angle, Vertex2(size.x / 2.0, size.y / 2.0), size.z, cellSize);
}

bool bodyKit::makeBody(DefGrid3* stamp, Windex3* limit, const FaciesObject* object, const Angle& angle,
                       const Vertex2& halfSize, double thickness, const Vertex3& cellSize) {
    if (stamp) stamp->setAllCellDefs(false);
    return drawBodyInto(stamp, limit, object, angle, halfSize, thickness, cellSize);
}

bool bodyKit::drawBodyInto(DefGrid3* stamp, Windex3* limit, const FaciesObject* object, const Angle& angle,
                           const Vertex2& halfSize, double thickness, const Vertex3& cellSize) {
    Windex3 box = Windex3::undef();
    if (limit) *limit = box;
    if (!stamp || !object) return false;
    const double dx = cellSize.x, dy = cellSize.y, dz = cellSize.z;
    if (!(dx > 0.0) || !(dy > 0.0) || !(dz > 0.0) || !std::isfinite(dx + dy + dz)) return false;
    // This is the thickness in layers. For example, thickness 4.8 with dz 2 gives tc = 2.4, and
    // below 0.5 the draw is refused. kmax is round(tc), capped at the last layer, so layers 0 ..
    // kmax are tested.
    const double tc = thickness / dz;
    if (!(tc >= 0.5) || !std::isfinite(tc)) return false;
    const double hx = halfSize.x, hy = halfSize.y;
    // r is the half diagonal, which bounds the turned body. For example, hx 150 and hy 200 give r
    // = 250; with dx 50 the reach is 5 columns on each side of the middle one, clipped to the
    // stamp.
    const double r = std::sqrt(hx * hx + hy * hy);
    if (!(hx > 0.0) || !(hy > 0.0) || !std::isfinite(r)) return false;
    const Index3 n = stamp->getCell3Size();
    if (stamp->getNoCells() <= 0 || n.i <= 0 || n.j <= 0 || n.k <= 0) return false;
    const int ci = n.i / 2, cj = n.j / 2;
    // The reach is cut to the stamp, so a huge body cannot overflow the column counts.
    const int ei = int(std::min(std::ceil(r / dx), double(n.i)));
    const int ej = int(std::min(std::ceil(r / dy), double(n.j)));
    const int kmax = std::min(std::max(n.k - 1, 0), std::min(math::round(tc), n.k));
    const bool turn = angle.getRadians() != 0.0;
    const int i0 = std::max(ci - ei, 0), i1 = std::min(ci + ei, n.i - 1);
    const int j0 = std::max(cj - ej, 0), j1 = std::min(cj + ej, n.j - 1);
    // Local coordinates from the middle column, a quarter cell off it; taken from the column itself, so a
    // body cut by the stamp's edge keeps its place.
    for (int i = i0; i <= i1; ++i) {
        const double x = (i - ci - 0.25) * dx;
        for (int j = j0; j <= j1; ++j) {
            const double y = (j - cj - 0.25) * dy;
            double px = x, py = y;
            if (turn) rotateVector(angle, px, py);
            // Plan coordinates are divided by the half sizes, so the object tests a unit shape.
            if (!object->isInsidePlan(Vertex2(px / hx, py / hy))) continue;
            for (int k = 0; k <= kmax; ++k) {
                // Layer k is tested at its middle depth, as a fraction of the thickness: -(k +
                // 0.5) / tc.
                if (!object->isInsideDepth(-(k + 0.5) / tc)) continue;
                const Index3 c(i, j, k);
                stamp->setCellDefAt(c, true);
                box.widen(c);
            }
        }
    }
    if (limit) *limit = box;
    // The answer is true only if at least one cell was marked.
    return box.isDefined();
}

Index3 bodyKit::getInsertionCell(const Windex3& box) {
    const int i = rnd::getUniformInt(box.lo.i, box.hi.i);
    const int j = rnd::getUniformInt(box.lo.j, box.hi.j);
    return Index3(i, j, box.lo.k);
}

int bodyKit::getThicknessAtPosition(const IntProperty* property, const Windex3& box, Index3* cell) {
    return bodyKitThicknessIn(property, box, cell);
}

int bodyKit::getThicknessAtPosition(const DefGrid3* grid, const Windex3& box, Index3* cell) {
    return bodyKitThicknessIn(grid, box, cell);
}

// A full scan of the property that skips undefined cells; code2 counts only when it is itself
// defined.
Windex3 bodyKit::getLimitOf(const IntProperty* property, int code1, int code2) {
    Windex3 box = Windex3::undef();
    if (!property) return box;
    const Index3 n = property->getCell3Size();
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const int c = property->getIntAt(Index3(i, j, k));
                if (!isIntDef(c)) continue;
                if (c == code1 || (isIntDef(code2) && c == code2)) box.widen(Index3(i, j, k));
            }
    return box;
}

bool bodyKit::canInsertBody(const IntProperty* target, const Windex3& targetLimit, const IntProperty* body,
                            const Windex3& bodyBox, const Index3& offset, const FaciesHelper& helper,
                            bool includeUndefined) {
    // Missing inputs or an empty box put nothing at risk, so the answer is true.
    if (!target || !body || !bodyBox.isDefined()) return true;
    const Index3 size = target->getCell3Size();
    for (int k = bodyBox.lo.k; k <= bodyBox.hi.k; ++k)
        for (int j = bodyBox.lo.j; j <= bodyBox.hi.j; ++j)
            for (int i = bodyBox.lo.i; i <= bodyBox.hi.i; ++i) {
                const int c = body->getIntAt(Index3(i, j, k));
                if (!isIntDef(c) && !includeUndefined) continue;
                const Index3 t(i + offset.i, j + offset.j, k + offset.k);
                // Shifted cells outside the target or its limit are not checked, so a body that
                // sticks out of the zone can still pass.
                if (isStampCellInside(size, t) && isInsideWindow(t, targetLimit) && !helper.canSetCodeAt(t, c))
                    return false;
            }
    return true;
}

void bodyKit::insertBody(const IntProperty* target, const Windex3& targetLimit, const IntProperty* body,
                         const Windex3& bodyBox, const Index3& offset, const FaciesHelper& helper) {
    if (!target || !body || !bodyBox.isDefined()) return;
    const Index3 size = target->getCell3Size();
    for (int k = bodyBox.lo.k; k <= bodyBox.hi.k; ++k)
        for (int j = bodyBox.lo.j; j <= bodyBox.hi.j; ++j)
            for (int i = bodyBox.lo.i; i <= bodyBox.hi.i; ++i) {
                const int c = body->getIntAt(Index3(i, j, k));
                // Undefined body cells are never written, whatever includeUndefined was in the
                // check.
                if (!isIntDef(c)) continue;
                const Index3 t(i + offset.i, j + offset.j, k + offset.k);
                if (isStampCellInside(size, t) && isInsideWindow(t, targetLimit))
                    helper.setCodeAt(t, c, 0.0, 0, 0, 0, 0);
            }
}

bool drawBodyAttributes(const FaciesHelper& helper, const Vertex2& position, BodyAttr* attr,
                        const FaciesBodyStyle* style, const Index2& column) {
    if (!attr || !style) return false;
    // A flow-direction grid replaces the style's direction, and a column outside its nodes refuses
    // the draw. The draw order fixes how the random stream is consumed. On a false answer, the
    // fields drawn before the failure stay set.
    if (helper.flowDirection) {
        const Index2 nodes = helper.flowDirection->getNodeCounts();
        if (column.i < 0 || column.j < 0 || column.i >= nodes.i || column.j >= nodes.j) return false;
        attr->azimuth = helper.flowDirection->getDefValueAt(column);
    } else {
        attr->azimuth = style->getDirection().getValue(position);
    }
    if (!isBodyValueDef(attr->azimuth)) return false;
    attr->width = style->getWidth().getValue(position);
    if (!isBodyValueDef(attr->width)) return false;
    attr->widthRelation = style->getWidthRelation().getValue(position);
    if (!isBodyValueDef(attr->widthRelation)) return false;
    attr->thickness = style->getThickness().getValue(position);
    return isBodyValueDef(attr->thickness);
}

bool isBodyAttrAlmostEqual(const FaciesHelper& helper, const Index2& column, double tolerance,
                           const FaciesBodyStyle* style, const BodyAttr& attr, const Vertex2& position) {
    if (!style) return false;
    if (helper.flowDirection) {
        const Index2 nodes = helper.flowDirection->getNodeCounts();
        if (column.i < 0 || column.j < 0 || column.i >= nodes.i || column.j >= nodes.j) return false;
        const double v = helper.flowDirection->getDefValueAt(column);
        // With a flow direction, the azimuth must lie within tolerance * 90 degrees of the node:
        // 0.1 allows 9 degrees.
        if (!isBodyValueDef(v) || !(std::abs(attr.azimuth - v) < tolerance * 90.0)) return false;
    } else if (!style->getDirection().isDirAlmostEqual(position, attr.azimuth, tolerance)) {
        return false;
    }
    return style->getWidth().isAlmostEqual(position, attr.width, tolerance) &&
           style->getWidthRelation().isAlmostEqual(position, attr.widthRelation, tolerance) &&
           style->getThickness().isAlmostEqual(position, attr.thickness, tolerance);
}

// The style must not be null. The margins are the footprint of a rectangle of width w and length r
// * w, turned by theta, projected on the axes and divided by the x cell size. For example, w =
// 100, r = 2, theta = 0 and dx = 50 give a = 2 and b = 4.
void getBodyEdgeMargins(const FaciesBodyStyle* style, const FaciesHelper& helper, double* a, double* b) {
    const double w = style->getWidth().getParam2().get();
    const double r = style->getWidthRelation().getParam2().get();
    Angle theta;
    theta.setDegrees(style->getDirection().getParam2().get());
    theta -= helper.gridRotation;
    const double sinT = std::abs(theta.sin()), cosT = std::abs(theta.cos());
    const double dx = helper.cellSize.x;
    if (a) *a = (r * w * sinT + w * cosT) / dx;
    if (b) *b = (w * sinT + r * w * cosT) / dx;
}

double getThicknessInCells(const BodyAttr& attr, const FaciesHelper& helper) {
    // Uses the helper's relative flag rather than the style's. For example, 0.05 relative, width
    // 200 and dz 2 give 5 layers.
    const double t = helper.thicknessRelative ? attr.thickness * attr.width : attr.thickness;
    return t / helper.cellSize.z;
}
