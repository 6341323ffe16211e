/*
 * Stores a regular lattice of ni × nj values row by row with i fastest, with node (i, j) at origin
 * + (i·dx, j·dy). Reads and writes outside the lattice give undefined or do nothing. Interpolation
 * needs a valid lattice (positive, defined spacing and a defined origin) and a point within the
 * span of the nodes. create with a non-positive ni or nj leaves the lattice empty.
 */
#include "host/shapes/Surface.h"

#include "host/math/Random.h"
#include "platform/mfc/CException.h"

#include <algorithm>
#include <cmath>
#include <new>

IMPLEMENT_SERIAL(Surface, Shape, 1)
CELLORIA_IDENTITY_ID(Surface, "Surface")

shared::Ptr<Surface> Surface::create(const Vertex2& origin, double dx, double dy, int ni, int nj) {
    shared::Ptr<Surface> surface(new Surface());
    surface->origin_ = origin;
    surface->dx_ = dx;
    surface->dy_ = dy;
    if (ni > 0 && nj > 0) {
        surface->ni_ = ni;
        surface->nj_ = nj;
        surface->values_.assign(static_cast<size_t>(ni) * static_cast<size_t>(nj), UNDEF_DOUBLE);
    }
    return surface;
}

shared::Ptr<Surface> Surface::duplicate(const Shared* object) { return shared::duplicateAs<Surface>(object); }

double Surface::getAt(int i, int j) const {
    if (i < 0 || j < 0 || i >= ni_ || j >= nj_) return UNDEF_DOUBLE;
    return values_[static_cast<size_t>(j) * static_cast<size_t>(ni_) + static_cast<size_t>(i)];
}

void Surface::setAt(int i, int j, double value) {
    if (i < 0 || j < 0 || i >= ni_ || j >= nj_) return;
    values_[static_cast<size_t>(j) * static_cast<size_t>(ni_) + static_cast<size_t>(i)] = value;
}

Vertex2 Surface::getNodePosition(int i, int j) const { return Vertex2(origin_.x + i * dx_, origin_.y + j * dy_); }

bool Surface::isLatticeValid() const {
    return ni_ > 0 && nj_ > 0 && isDef(origin_.x) && isDef(origin_.y) && isDef(dx_) && isDef(dy_) && dx_ > 0.0 &&
           dy_ > 0.0;
}

// Bilinear interpolation: u and v are lattice coordinates, and s and t are the fractions within
// the cell; any undefined corner gives undefined. Example: ni = 3 and u = 2.0 give i = 1 and s =
// 1, so the result is the value of node 2. With ni = 1 only u = 0 passes, and i1 stays 0.
double Surface::interpolate(const Vertex2& point, Index2* node, bool* inside) const {
    if (node) *node = Index2();
    if (inside) *inside = false;
    if (!isLatticeValid() || !isDef(point.x) || !isDef(point.y)) return UNDEF_DOUBLE;
    const double u = (point.x - origin_.x) / dx_;
    const double v = (point.y - origin_.y) / dy_;
    if (!(u >= 0.0 && v >= 0.0 && u <= ni_ - 1 && v <= nj_ - 1)) return UNDEF_DOUBLE;
    if (inside) *inside = true;
    // Lower-left node of the cell; a point on the last row or column uses the cell before it.
    const int i = std::min(static_cast<int>(u), std::max(ni_ - 2, 0));
    const int j = std::min(static_cast<int>(v), std::max(nj_ - 2, 0));
    if (node) *node = Index2(i, j);
    const double s = u - i;
    const double t = v - j;
    const int i1 = std::min(i + 1, ni_ - 1);
    const int j1 = std::min(j + 1, nj_ - 1);
    const double z00 = getAt(i, j), z10 = getAt(i1, j), z01 = getAt(i, j1), z11 = getAt(i1, j1);
    if (!isDef(z00) || !isDef(z10) || !isDef(z01) || !isDef(z11)) return UNDEF_DOUBLE;
    const double z = (1 - s) * (1 - t) * z00 + s * (1 - t) * z10 + (1 - s) * t * z01 + s * t * z11;
    return isDef(z) ? z : UNDEF_DOUBLE;
}

// Compares a draw from rnd::getUnit with the interpolated value; returns false where that value is
// undefined.
bool Surface::isProbabilityTrue(const Vertex2& point, bool) const {
    const double value = interpolate(point, nullptr, nullptr);
    if (!isDef(value)) return false;
    return rnd::getUnit() <= value;
}

double Surface::interpolateClosest(const Vertex2& point, bool, Index2* node, bool* inside) const {
    if (node) *node = Index2();
    if (inside) *inside = false;
    if (!isLatticeValid() || !isDef(point.x) || !isDef(point.y)) return UNDEF_DOUBLE;
    const double u = (point.x - origin_.x) / dx_;
    const double v = (point.y - origin_.y) / dy_;
    if (!(u >= 0.0 && v >= 0.0 && u <= ni_ - 1 && v <= nj_ - 1)) return UNDEF_DOUBLE;
    if (inside) *inside = true;
    // Halfway between two nodes goes to the lower one.
    const int i = static_cast<int>(std::ceil(u - 0.5));
    const int j = static_cast<int>(std::ceil(v - 0.5));
    if (node) *node = Index2(i, j);
    const double z = getAt(i, j);
    return isDef(z) ? z : UNDEF_DOUBLE;
}

// x and y span the lattice nodes; z is the range of the defined values and stays undefined when
// there are none.
Window3 Surface::getLimit() const {
    if (!isLatticeValid()) return Window3::undef();
    Window3 box(Vertex3(origin_.x, origin_.y, UNDEF_DOUBLE),
                Vertex3(origin_.x + (ni_ - 1) * dx_, origin_.y + (nj_ - 1) * dy_, UNDEF_DOUBLE));
    bool any = false;
    for (double z : values_) {
        if (!isDef(z)) continue;
        box.lo.z = any ? std::min(box.lo.z, z) : z;
        box.hi.z = any ? std::max(box.hi.z, z) : z;
        any = true;
    }
    return box;
}

// Storing writes the version, the Shape part, origin, dx, dy, ni, nj and then the values. Loading
// reads into locals and assigns the members only after every value has been read.
void Surface::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Shape::Serialize(ar);
    if (ar.IsStoring()) {
        ar << origin_.x << origin_.y << dx_ << dy_ << static_cast<int32_t>(ni_) << static_cast<int32_t>(nj_);
        for (double z : values_) ar << z;
        return;
    }
    Vertex2 origin;
    double dx = 0.0, dy = 0.0;
    int32_t ni = 0, nj = 0;
    ar >> origin.x >> origin.y >> dx >> dy >> ni >> nj;
    // Rejects a negative dimension, and a lattice where exactly one dimension is zero.
    if (ni < 0 || nj < 0 || (ni == 0) != (nj == 0))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    const ULONGLONG count = static_cast<ULONGLONG>(ni) * static_cast<ULONGLONG>(nj);
    ar.checkCount(count, sizeof(double));
    std::vector<double> values;
    try {
        values.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
    for (double& z : values) ar >> z;
    origin_ = origin;
    dx_ = dx;
    dy_ = dy;
    ni_ = ni;
    nj_ = nj;
    values_.swap(values);
}
