/*
 * Gives the patch base its copy, archive form and neutral geometry answers, and builds the
 * position and convexity tests on the virtual queries alone, so each one works for any concrete
 * patch. The vertex iterators read the patch as it is. The triangle and normal iterator factories
 * first call update() while the touched flag is set. The surface and polygon tests walk the
 * vertices from vertices_begin to vertices_end and then check the centre. The convexity test maps
 * the vertices into the patch's own plane frame and compares the turn direction at each corner.
 */
#include "celloria/patches/PatchBase.h"

#include "host/geometry/Span3.h"
#include "host/math/Undef.h"
#include "host/shapes/Polygons3.h"
#include "host/shapes/Surface.h"

CELLORIA_IDENTITY_ID(PatchBase, "PatchBase")

PatchBase::PatchBase(const PatchBase& other) : Storable(other), selected_(other.selected_) {}

shared::Ptr<PatchBase> PatchBase::duplicate(const Shared* object) {
    // Null objects and objects whose identity is not PatchBase give a null pointer before anything
    // is copied.
    if (!object || !object->isA(ID)) return shared::Ptr<PatchBase>();
    Shared* copy = object->duplicateLocal();
    PatchBase* patch = copy ? dynamic_cast<PatchBase*>(copy) : nullptr;
    shared::Ptr<Shared> holder(copy);  // frees a copy of another class
    return shared::Ptr<PatchBase>(patch);
}

// The version number, then the Storable data, then one selection byte; loading must read them in
// this same order. On load any nonzero byte counts as selected.
void PatchBase::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Storable::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(selected_ ? 1 : 0);
    } else {
        BYTE b = 0;
        ar >> b;
        selected_ = b != 0;
    }
}

// Only the selection is taken from the other patch. The touched flag is set, so the next triangle
// or normal iterator request runs update(). A null patch gives false and changes nothing.
bool PatchBase::initializeFromPatch(const PatchBase* patch) {
    if (!patch) return false;
    selected_ = patch->selected_;
    touch(true);
    return true;
}

// Neutral answers: no vertices, normals or triangles, so every base iterator pair starts and ends
// at index 0. Azimuth, dip and size give 0.0, while the internal angles, centre, axis and limits
// give undefined values.
Vertex3 PatchBase::getVertex(int) const { return Vertex3::undef(); }
Vertex3 PatchBase::getNormal(int) const { return Vertex3::undef(); }
Index3 PatchBase::getTriangle(int) const { return Index3(); }
int PatchBase::getVertexSize() const { return 0; }
int PatchBase::getNormalsSize() const { return 0; }
int PatchBase::getTrianglesSize() const { return 0; }
Vertex3 PatchBase::getSurfaceNormal() const { return Vertex3::undef(); }
Vertex3 PatchBase::getCenter() const { return Vertex3::undef(); }
Window3 PatchBase::getLimits() const { return Window3::undef(); }
std::pair<Vertex3, Vertex3> PatchBase::getAxis() const { return {Vertex3::undef(), Vertex3::undef()}; }
double PatchBase::getInternalAzimuth() const { return UNDEF_DOUBLE; }
double PatchBase::getInternalDip() const { return UNDEF_DOUBLE; }
double PatchBase::getAzimuth() const { return 0.0; }
double PatchBase::getDip() const { return 0.0; }
double PatchBase::getSize() const { return 0.0; }
Window1 PatchBase::getAttributeRange(int) const { return Window1::undef(); }
bool PatchBase::cut(double, double, const Surface*, const Surface*) { return false; }
bool PatchBase::findIntersection(const Plane3&, Polygon3*) const { return false; }
// The base patch never reports itself empty, so a collection's rebuild does not drop it.
bool PatchBase::isEmpty() const { return false; }

// Vertices are not derived data, so the vertex iterators never call update().
PatchBase::VerticesIterator PatchBase::vertices_begin() const { return VerticesIterator(*this, 0); }
PatchBase::VerticesIterator PatchBase::vertices_end() const { return VerticesIterator(*this, getVertexSize()); }
PatchBase::TriangleNormalsIterator PatchBase::normals_begin() const {
    // update() runs before the size is read, so begin and end both see the rebuilt triangle and
    // normal lists.
    if (isTouched()) update();
    return TriangleNormalsIterator(*this, 0);
}
PatchBase::TriangleNormalsIterator PatchBase::normals_end() const {
    if (isTouched()) update();
    return TriangleNormalsIterator(*this, getNormalsSize());
}
PatchBase::TrianglesIterator PatchBase::triangles_begin() const {
    if (isTouched()) update();
    return TrianglesIterator(*this, 0);
}
PatchBase::TrianglesIterator PatchBase::triangles_end() const {
    if (isTouched()) update();
    return TrianglesIterator(*this, getTrianglesSize());
}

namespace {
// The surface value at a point's x and y, rounded to float; UNDEF_DOUBLE where the surface is undefined.
double surfaceValue(const Surface& surface, const Vertex3& p) {
    const double z = surface.interpolate(Vertex2(p.x, p.y), nullptr, nullptr);
    // Rounding to float lets the surface's UNDEF_FLOAT marker compare equal. Infinite or NaN
    // values are treated as undefined too.
    const float f = static_cast<float>(z);
    return f == UNDEF_FLOAT || !std::isfinite(f) ? UNDEF_DOUBLE : double(f);
}
}  // namespace

// state is 0 before any defined sample, 1 below and 2 above. A vertex exactly on the surface, a
// mix of below and above, or a mix of defined and undefined samples gives crossing at once.
// Example: vertices at z 10 and 12 over a surface at 5 give above. If the centre at z 11 is also
// over 5, the result is above.
PatchBase::GeomPosition PatchBase::getPositionRelativeTo(const Surface& surface) const {
    int state = 0;
    bool undefinedSeen = false;
    for (VerticesIterator it = vertices_begin(), end = vertices_end(); it != end; ++it) {
        const Vertex3 v = *it;
        const double zs = surfaceValue(surface, v);
        if (zs == UNDEF_DOUBLE) {
            if (state != 0) return GEOM_CROSSING;
            undefinedSeen = true;
            continue;
        }
        if (undefinedSeen) return GEOM_CROSSING;
        if (v.z > zs) {
            if (state == 1) return GEOM_CROSSING;
            state = 2;
        } else if (v.z < zs) {
            if (state == 2) return GEOM_CROSSING;
            state = 1;
        } else {
            return GEOM_CROSSING;
        }
    }
    const Vertex3 c = getCenter();
    const double zc = surfaceValue(surface, c);
    // The centre must agree with the vertices. An all-above patch whose centre lies below the
    // surface is crossing. With no defined vertex sample, only a centre exactly on the surface
    // gives undecided (0).
    if (zc == UNDEF_DOUBLE || (state != 2 && zc < c.z) || (state != 1 && zc > c.z)) return GEOM_CROSSING;
    return static_cast<GeomPosition>(state);
}

// state becomes 2 at the first inside vertex. An outside vertex after that lowers it to 1, and an
// inside vertex after any outside one returns partly inside at once. So 0 means no vertex was
// inside and 2 means all were.
PatchBase::HorizGeomPosition PatchBase::getHorizPositionRelativeTo(const Polygons3& polygons) const {
    int state = 0;
    bool outsideSeen = false;
    for (VerticesIterator it = vertices_begin(), end = vertices_end(); it != end; ++it) {
        const Vertex3 v = *it;
        if (polygons.contains(Vertex2(v.x, v.y))) {
            if (outsideSeen) return HORIZ_PARTLY_INSIDE;
            state = 2;
        } else {
            outsideSeen = true;
            if (state == 2) state = 1;
        }
    }
    if (state == 1) return HORIZ_PARTLY_INSIDE;
    const Vertex3 c = getCenter();
    if (polygons.contains(Vertex2(c.x, c.y)))
        return state == 0 ? HORIZ_PARTLY_INSIDE : static_cast<HorizGeomPosition>(state);
    // Here the centre is outside: all-inside vertices become partly inside, and all-outside
    // vertices (or none) give outside.
    return state == 2 ? HORIZ_PARTLY_INSIDE : static_cast<HorizGeomPosition>(state);
}

namespace {
// The patch's local frame: centre, the two in-plane axes and the surface normal.
Span3 fractureFrame(const PatchBase& patch) {
    const auto axis = patch.getAxis();
    // The frame is rebuilt from the virtual queries at each call, so it follows the patch's
    // current centre, axes and normal.
    return Span3(patch.getCenter(), axis.first, axis.second, patch.getSurfaceNormal(), Vertex3::unit());
}
Vertex2 planeCoordinates(const Span3& frame, const Vertex3& point) {
    const Vertex3 q = frame.map(point);
    return Vertex2(q.x, q.y);
}
}  // namespace

void PatchBase::convertToFractureCoord(const Vertex3& point, Vertex2& out) const {
    out = planeCoordinates(fractureFrame(*this), point);
}

void PatchBase::convertTo3dCoord(const Vertex2& point, Vertex3& out) const {
    const auto axis = getAxis();
    // The point is rebuilt as centre + x times the first axis + y times the second; the normal
    // direction is not used.
    out = getCenter() + axis.first * point.x + axis.second * point.y;
}

int PatchBase::localDetSignTest(const Vertex2& a, const Vertex2& b, const Vertex2& c) {
    // Twice the signed area of triangle a, b, c. Example: a (0,0), b (1,0), c (0,1) gives 1, so
    // +1. A negative value so small that it rounds to -0.0 in float also compares >= 0 and counts
    // as +1.
    const double d = (b.y - c.y) * a.x + (c.y - a.y) * b.x + (a.y - b.y) * c.x;
    return static_cast<float>(d) >= 0.0f ? 1 : -1;
}

// s is the turn at P0, between P(n-1) and P1. Each inner corner Pj must match it, and so must the
// fan triangles from P0. Example: the square (0,0), (1,0), (1,1), (0,1) gives +1 at every test and
// is convex. A triangle is always accepted, even a degenerate one.
bool PatchBase::isConvex(const BaseVector<Vertex2>& points) {
    const int n = static_cast<int>(points.size());
    if (n < 3) return false;
    if (n == 3) return true;
    const auto& P = points;
    const int s = localDetSignTest(P[0], P[1], P[n - 1]);
    for (int j = 2; j < n - 2; ++j) {
        if (localDetSignTest(P[j], P[j + 1], P[j - 1]) != s || localDetSignTest(P[0], P[j - 1], P[j]) != s ||
            localDetSignTest(P[0], P[1], P[j]) != s)
            return false;
    }
    // The corners at P1 and P(n-2) are compared too, so that a crossed outline is not taken for convex.
    if (localDetSignTest(P[1], P[2], P[0]) != s || localDetSignTest(P[n - 2], P[n - 1], P[n - 3]) != s) return false;
    return localDetSignTest(P[n - 2], P[n - 1], P[0]) == s;
}

bool PatchBase::isNonConvexOrHasInternalPoints() const {
    // Empty patches are reported as non-convex without projecting anything.
    if (isEmpty()) return true;
    // One frame for all vertices: the axes come from a fit over the whole patch.
    const Span3 frame = fractureFrame(*this);
    BaseVector<Vertex2> points;
    for (VerticesIterator it = vertices_begin(), end = vertices_end(); it != end; ++it)
        points.push_back(planeCoordinates(frame, *it));
    return !isConvex(points);
}
