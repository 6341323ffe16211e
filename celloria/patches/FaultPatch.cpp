#include "celloria/patches/FaultPatch.h"

#include "host/geometry/Plane3.h"
#include "host/shapes/Surface.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(FaultPatch, Storable, 1)
CELLORIA_IDENTITY_ID(FaultPatch, "FaultPatch")

FaultPatch::AttrManager* FaultPatch::manager_ = nullptr;
std::once_flag FaultPatch::once_;

bool FaultPatch::initAttrManager() {
    return attr::Manager<FaultPatch>::initOnce(manager_, once_, currentVersion, [](AttrManager& m) {
        m.add("span", &FaultPatch::span_, 0, Span3::undef());
        m.add("azimuth", &FaultPatch::azimuth_, 0, UNDEF_FLOAT);
        m.add("dip", &FaultPatch::dip_, 0, UNDEF_FLOAT);
        m.add("limits", &FaultPatch::limits_, 0, Window3::undef());
        m.add("meanInputDummy", &FaultPatch::meanInputDummy_, 0, UNDEF_FLOAT);
        m.add("surfSize", &FaultPatch::surfSize_, 0, UNDEF_FLOAT);
        m.add("traceValueDummy", &FaultPatch::traceValueDummy_, 0, UNDEF_FLOAT);
        m.add("vertice_indexes", &FaultPatch::verticeIndexes_, 0, BaseVector<Index3>());
    });
}

FaultPatch::AttrManager* FaultPatch::getAttrManagerStatic() {
    initAttrManager();
    return manager_;
}

FaultPatch::FaultPatch() {
    initAttrManager();
    manager_->reset(this);
    doTouch();
}

FaultPatch::FaultPatch(const FaultPatch& other) : PatchBase(other) {
    initAttrManager();
    manager_->copy(&other, this);
    doTouch();
}

shared::Ptr<FaultPatch> FaultPatch::duplicate(const Shared* object) {
    const FaultPatch* patch = object ? narrow(static_cast<const Identifyable*>(object)) : nullptr;
    return patch ? shared::Ptr<FaultPatch>(new FaultPatch(*patch)) : shared::Ptr<FaultPatch>();
}

void FaultPatch::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, static_cast<int>(currentVersion));
    PatchBase::Serialize(ar);
    manager_->serialize(ar, static_cast<unsigned>(version), this);
    if (ar.IsLoading()) {
        doTouch();
        if (version == 0) updateLimits();
    }
}

bool FaultPatch::initializeFromPatch(const PatchBase* patch) {
    if (!PatchBase::initializeFromPatch(patch)) return false;
    manager_->reset(this);
    if (const FaultPatch* other = narrow(static_cast<const Identifyable*>(patch))) manager_->copy(other, this);
    doTouch();
    return true;
}

void FaultPatch::setSpan(const Span3& span) {
    span_ = span;
    doTouch();
}

void FaultPatch::setVerticeIndexes(const BaseVector<Index3>& indexes) {
    verticeIndexes_ = indexes;
    doTouch();
}

void FaultPatch::setValues(float azimuth, float dip, float meanInput, float surfSize, float traceValue) {
    azimuth_ = azimuth;
    dip_ = dip;
    meanInputDummy_ = meanInput;
    surfSize_ = surfSize;
    traceValueDummy_ = traceValue;
}

Vertex3 FaultPatch::convertCoords(int i, int j, int k) const { return convertCoords(Vertex3(i, j, k)); }

Vertex3 FaultPatch::convertCoords(const Vertex3& p) const { return span_ == Span3::undef() ? p : span_.unmap(p); }

Index3 FaultPatch::toSpanCoords(const Vertex3& p) const {
    const Vertex3 q = span_ == Span3::undef() ? p : span_.map(p);
    // Adding 0.5 and truncating toward zero; a coordinate outside the int range is undefined.
    const auto toInt = [](double v) {
        const double r = v + 0.5;
        return std::isfinite(r) && r > -2147483648.0 && r < 2147483647.0 ? static_cast<int32_t>(r) : UNDEF_INT;
    };
    return Index3(toInt(q.x), toInt(q.y), toInt(q.z));
}

void FaultPatch::doTouch() const {
    touch(true);
    setVerticesTouched(true);
    vertices_.clear();
    normals_.clear();
    triangles_.clear();
    surfaceNormal_ = Vertex3::undef();
    normalsComputed_ = false;
    limitsIndexBox_ = Windex3::undef();
}

void FaultPatch::calculateVertices() const {
    if (!verticesIsTouched()) return;
    vertices_.clear();
    vertices_.reserve(verticeIndexes_.size());
    for (const Index3& p : verticeIndexes_) vertices_.push_back(convertCoords(p.i, p.j, p.k));
    setVerticesTouched(false);
}

void FaultPatch::update() const {
    calculateVertices();
    // Triangles, normals and the surface normal are rebuilt by the triangulation, which is not part of this
    // build yet: the patch stays without triangles.
    touch(false);
}

Vertex3 FaultPatch::getVertex(int index) const {
    calculateVertices();
    return index >= 0 && index < static_cast<int>(vertices_.size()) ? vertices_[index] : Vertex3::undef();
}
int FaultPatch::getVertexSize() const {
    calculateVertices();
    return static_cast<int>(vertices_.size());
}
Vertex3 FaultPatch::getNormal(int index) const {
    if (isTouched()) update();
    return index >= 0 && index < static_cast<int>(normals_.size()) ? normals_[index] : Vertex3::undef();
}
int FaultPatch::getNormalsSize() const {
    if (isTouched()) update();
    return static_cast<int>(normals_.size());
}
Index3 FaultPatch::getTriangle(int index) const {
    if (isTouched()) update();
    return index >= 0 && index < static_cast<int>(triangles_.size()) ? triangles_[index] : Index3();
}
int FaultPatch::getTrianglesSize() const {
    if (isTouched()) update();
    return static_cast<int>(triangles_.size());
}
Vertex3 FaultPatch::getSurfaceNormal() const {
    if (isTouched()) update();
    return surfaceNormal_;
}

Windex3 FaultPatch::getLimitsAsWindex3() const {
    if (limitsIndexBox_.isDefined()) return limitsIndexBox_;
    Windex3 box = Windex3::undef();
    for (const Index3& p : verticeIndexes_) box.widen(p);
    limitsIndexBox_ = box;
    return box;
}

Window1 FaultPatch::getAttributeRange(int attribute) const {
    if (attribute < -6 || attribute > -4) return Window1::undef();
    const Windex3 box = getLimitsAsWindex3();
    if (!box.isDefined()) return Window1::undef();
    const auto lohi = [](int32_t a, int32_t b) { return Window1(std::min(a, b), std::max(a, b)); };
    if (attribute == -6) return lohi(box.lo.i, box.hi.i);
    if (attribute == -5) return lohi(box.lo.j, box.hi.j);
    return lohi(box.lo.k, box.hi.k);
}

namespace {
// Widens a box by a point; a coordinate of the box that is still undefined takes the point's value.
void widen(Window3& box, const Vertex3& p) {
    const auto grow = [](double& lo, double& hi, double v) {
        if (!isDef(lo) || v < lo) lo = v;
        if (!isDef(hi) || v > hi) hi = v;
    };
    grow(box.lo.x, box.hi.x, p.x);
    grow(box.lo.y, box.hi.y, p.y);
    grow(box.lo.z, box.hi.z, p.z);
}
bool sameBox(const Window3& a, const Window3& b) { return a.lo == b.lo && a.hi == b.hi; }
bool anyDef(const Vertex3& p) { return isDef(p.x) || isDef(p.y) || isDef(p.z); }
}  // namespace

void FaultPatch::updateLimits() {
    Window3 box = Window3::undef();
    for (const Index3& p : verticeIndexes_) widen(box, convertCoords(p.i, p.j, p.k));
    if (!sameBox(box, limits_)) limits_ = box;
}

void FaultPatch::setLimits(const Vertex3& a, const Vertex3& b) {
    Window3 box = Window3::undef();
    for (int c = 0; c < 8; ++c)
        widen(box, convertCoords(Vertex3(c & 1 ? b.x : a.x, c & 2 ? b.y : a.y, c & 4 ? b.z : a.z)));
    if (!sameBox(box, limits_)) limits_ = box;
    doTouch();
}

Vertex3 FaultPatch::getCenter() const {
    if (verticesIsTouched()) {
        if (!anyDef(limits_.lo) || !anyDef(limits_.hi)) return Vertex3::undef();
        return (limits_.lo + limits_.hi) * 0.5;
    }
    const int n = getVertexSize();
    if (n == 0) return Vertex3::undef();
    Vertex3 sum = Vertex3::null();
    for (VerticesIterator it = vertices_begin(), end = vertices_end(); it != end; ++it) sum += *it;
    return sum / n;
}

bool FaultPatch::cut(double upper, double lower, const Surface* upperSurface, const Surface* lowerSurface) {
    // An undefined limit or surface value, or a comparison with NaN, keeps the vertex.
    const auto surfaceZ = [](const Surface* s, const Vertex3& p) {
        const double z = s->interpolate(Vertex2(p.x, p.y), nullptr, nullptr);
        return isDef(z) ? z : std::nan("");
    };
    BaseVector<Index3> kept;
    for (const Index3& idx : verticeIndexes_) {
        const Vertex3 p = convertCoords(idx.i, idx.j, idx.k);
        const bool drop = (isDef(upper) && upper < p.z) || (isDef(lower) && lower > p.z) ||
                          (upperSurface && surfaceZ(upperSurface, p) < p.z) ||
                          (lowerSurface && surfaceZ(lowerSurface, p) > p.z);
        if (!drop) kept.push_back(idx);
    }
    if (kept.size() == verticeIndexes_.size()) return false;
    verticeIndexes_ = kept;
    doTouch();
    updateLimits();
    return true;
}

bool FaultPatch::computeOrientation(const BaseVector<Vertex3>& points, const Span3& span, double& azimuth,
                                    double& dip) {
    constexpr double pi = 3.14159265358979323846;
    constexpr double tiny = static_cast<double>(1e-6f);
    const bool rh = span.isRightHanded();
    const Vertex3 n = Plane3::createBestFitPlane(points).getNormal();
    const double a = n.x, b = n.y, c = n.z;
    double D = std::sqrt(b * b + c * c);
    if ((b < 0) != (c < 0)) D = -D;
    const double a1 = a == 0 ? tiny : a;
    const double c1 = c == 0 ? c + tiny : c;
    const double theta = std::acos(std::fabs(b / D));
    if (c1 < 0)
        azimuth = b >= 0 ? (rh ? 2 * pi - theta : theta + pi) : (rh ? theta + pi : 2 * pi - theta);
    else
        azimuth = b < 0 ? (rh ? pi - theta : theta) : (rh ? theta : pi - theta);
    dip = rh ? std::atan(D / a1) : std::atan(std::fabs(D) / a1);
    if (a1 > 0) azimuth = azimuth + pi < 2 * pi ? azimuth + pi : azimuth - pi;
    dip = std::fabs(dip);
    return dip != 0;
}
