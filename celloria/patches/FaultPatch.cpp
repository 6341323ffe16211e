/*
 * Implements the fault patch. Its persistent attributes are registered once with an attribute
 * manager that resets, copies and serializes them. Every change to the geometry goes through
 * doTouch, which drops the derived vertices, triangles, normals, surface normal and index box.
 * Queries rebuild what they need on demand: the world vertices come from the index triples through
 * the span. Editing operations (cut, smooth, setLimits, merging) rewrite the index triples or the
 * limits and touch the patch. The limits are recomputed from the vertices only where updateLimits
 * is called.
 */
#include "celloria/patches/FaultPatch.h"

#include "celloria/patches/PatchSmoothing.h"
#include "celloria/patches/SurfacePatches.h"
#include "celloria/properties/CellValues.h"
#include "host/geometry/Plane3.h"
#include "host/math/Undef.h"
#include "host/shapes/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

IMPLEMENT_SERIAL(FaultPatch, Storable, 1)
CELLORIA_IDENTITY_ID(FaultPatch, "FaultPatch")

FaultPatch::AttrManager* FaultPatch::manager_ = nullptr;
std::once_flag FaultPatch::once_;

bool FaultPatch::initAttrManager() {
    // Registration runs once per process through once_, whichever constructor or static getter
    // arrives first.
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
    // Registration comes first, so callers never get the null that manager_ starts with.
    initAttrManager();
    return manager_;
}

FaultPatch::FaultPatch() {
    initAttrManager();
    // The manager resets the registered attributes before doTouch marks every derived cache stale.
    manager_->reset(this);
    doTouch();
}

// Only the base and the registered attributes are copied. The mutable derived caches start
// default-constructed, and doTouch marks them for rebuilding.
FaultPatch::FaultPatch(const FaultPatch& other) : PatchBase(other) {
    initAttrManager();
    manager_->copy(&other, this);
    doTouch();
}

shared::Ptr<FaultPatch> FaultPatch::duplicate(const Shared* object) {
    // Null for a null object or for one that narrow does not accept as a FaultPatch; otherwise a
    // new copy made by the copy constructor.
    const FaultPatch* patch = object ? narrow(static_cast<const Identifyable*>(object)) : nullptr;
    return patch ? shared::Ptr<FaultPatch>(new FaultPatch(*patch)) : shared::Ptr<FaultPatch>();
}

void FaultPatch::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, static_cast<int>(currentVersion));
    PatchBase::Serialize(ar);
    manager_->serialize(ar, static_cast<unsigned>(version), this);
    // Every load touches the patch, so no derived data from before the load survives. An archive
    // of version 0 also gets its limits recomputed from the vertices.
    if (ar.IsLoading()) {
        doTouch();
        if (version == 0) updateLimits();
    }
}

bool FaultPatch::initializeFromPatch(const PatchBase* patch) {
    if (!PatchBase::initializeFromPatch(patch)) return false;
    // The reset comes after the base accepts the patch, so a source of another kind leaves reset
    // attributes rather than this patch's earlier values.
    manager_->reset(this);
    const auto* object = static_cast<const Identifyable*>(patch);
    if (const FaultPatch* other = narrow(object)) {
        manager_->copy(other, this);
    } else if (const SurfacePatch* old = SurfacePatch::narrow(object)) {
        // The old patch's own "selected" stays behind: the selection is the one the base copied.
        copySurfacePatchAttributes(*old);
    }
    doTouch();
    return true;
}

void FaultPatch::copySurfacePatchAttributes(const SurfacePatch& patch) {
    // Fields are assigned directly, without a touch; both callers call doTouch afterwards.
    span_ = patch.span;
    setValues(patch.azimuth, patch.dip, patch.meanInput, patch.surfSize, patch.traceValue);
    limits_ = patch.limits;
    verticeIndexes_ = patch.verticeIndexes;
}

shared::Ptr<FaultPatch> FaultPatch::createFromSurfacePatch(const SurfacePatch* patch) {
    if (!patch) return nullptr;
    auto p = create();
    p->copySurfacePatchAttributes(*patch);
    p->setSelected(patch->selected);
    p->doTouch();
    return p;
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
        return std::isfinite(r) && r > double(INT32_MIN) && r < double(INT32_MAX) ? static_cast<int32_t>(r) : UNDEF_INT;
    };
    // For example, 2.4 becomes 2 and -1.6 becomes -1, because -1.1 truncates toward zero.
    return Index3(toInt(q.x), toInt(q.y), toInt(q.z));
}

void FaultPatch::doTouch() const {
    // The index box is set undefined so getLimitsAsWindex3 rebuilds it; the stored limits are an
    // attribute and stay.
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
    // Rebuilt only while touched: one world vertex per index triple, in the same order, so vertex
    // m belongs to verticeIndexes_[m].
    if (!verticesIsTouched()) return;
    vertices_.clear();
    vertices_.reserve(verticeIndexes_.size());
    for (const Index3& p : verticeIndexes_) vertices_.push_back(convertCoords(p.i, p.j, p.k));
    setVerticesTouched(false);
}

void FaultPatch::update() const {
    calculateVertices();
    triangulate();
}

const BaseVector<Vertex3>& FaultPatch::getVertices() const {
    calculateVertices();
    return vertices_;
}
const std::vector<Index3>& FaultPatch::getTriangles() const {
    triangulate();
    return triangles_;
}
const std::vector<Vertex3>& FaultPatch::getNormals() const {
    triangulate();
    return normals_;
}

namespace {
template <class T>
T itemOrUndef(const std::vector<T>& items, int index) {
    // An index outside 0 .. size - 1 gives a default-constructed T. Each getter below calls the
    // filling accessor first.
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : T();
}
}  // namespace

Vertex3 FaultPatch::getVertex(int index) const { return itemOrUndef<Vertex3>(getVertices(), index); }
int FaultPatch::getVertexSize() const { return static_cast<int>(getVertices().size()); }
Vertex3 FaultPatch::getNormal(int index) const { return itemOrUndef(getNormals(), index); }
int FaultPatch::getNormalsSize() const { return static_cast<int>(getNormals().size()); }
Index3 FaultPatch::getTriangle(int index) const { return itemOrUndef(getTriangles(), index); }
int FaultPatch::getTrianglesSize() const { return static_cast<int>(getTriangles().size()); }
Vertex3 FaultPatch::getSurfaceNormal() const {
    triangulate();
    return surfaceNormal_;
}

Windex3 FaultPatch::getLimitsAsWindex3() const {
    // A defined box stays cached until doTouch. With no index triples the box stays undefined and
    // is rebuilt on every call.
    if (limitsIndexBox_.isDefined()) return limitsIndexBox_;
    Windex3 box = Windex3::undef();
    for (const Index3& p : verticeIndexes_) box.widen(p);
    limitsIndexBox_ = box;
    return box;
}

Window1 FaultPatch::getAttributeRange(int attribute) const {
    // Only -6, -5 and -4 have a range, taken from the i, j and k extents of the index box. Any
    // other attribute, or a patch without indexes, gives undefined.
    if (attribute < -6 || attribute > -4) return Window1::undef();
    const Windex3 box = getLimitsAsWindex3();
    if (!box.isDefined()) return Window1::undef();
    // min and max order the window's ends, whatever order the box's ends come in.
    const auto lohi = [](int32_t a, int32_t b) { return Window1(std::min(a, b), std::max(a, b)); };
    if (attribute == -6) return lohi(box.lo.i, box.hi.i);
    if (attribute == -5) return lohi(box.lo.j, box.hi.j);
    return lohi(box.lo.k, box.hi.k);
}

namespace {
// Widens a box by a point; a coordinate of the box that is still undefined takes the point's value, an
// undefined coordinate of the point changes nothing.
void widenByPoint(Window3& box, const Vertex3& p) {
    const auto grow = [](double& lo, double& hi, double v) {
        if (!isDef(v)) return;
        if (!isDef(lo) || v < lo) lo = v;
        if (!isDef(hi) || v > hi) hi = v;
    };
    grow(box.lo.x, box.hi.x, p.x);
    grow(box.lo.y, box.hi.y, p.y);
    grow(box.lo.z, box.hi.z, p.z);
}
bool sameBox(const Window3& a, const Window3& b) { return a.lo == b.lo && a.hi == b.hi; }
}  // namespace

void FaultPatch::updateLimits() {
    Window3 box = Window3::undef();
    // The box is built from the world coordinates of the index triples; no triples leave it
    // undefined. The limits are replaced only when they differ, and the patch is not touched.
    for (const Index3& p : verticeIndexes_) widenByPoint(box, convertCoords(p.i, p.j, p.k));
    if (!sameBox(box, limits_)) limits_ = box;
}

void FaultPatch::setLimits(const Vertex3& a, const Vertex3& b) {
    const Window3 corners = makeWindow3(a, b);
    const Vertex3 &lo = corners.lo, &hi = corners.hi;
    Window3 box = Window3::undef();
    for (int c = 0; c < 8; ++c)
        widenByPoint(box, convertCoords(Vertex3(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z)));
    if (!sameBox(box, limits_)) limits_ = box;
    // Unlike updateLimits, setLimits touches the patch.
    doTouch();
}

Vertex3 FaultPatch::getCenter() const {
    // While the vertices are stale, the centre is the midpoint of the stored limits, so no
    // vertices are rebuilt. Limits with no defined coordinate at either corner give undefined.
    // Otherwise the centre is the mean of the world vertices.
    if (verticesIsTouched()) {
        if (!isAnyDef(limits_.lo) || !isAnyDef(limits_.hi)) return Vertex3::undef();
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
        // A vertex goes when its z is above upper or the upper surface, or below lower or the
        // lower surface. For example, upper = 100 drops z = 120 and keeps z = 100.
        const bool drop = (isDef(upper) && upper < p.z) || (isDef(lower) && lower > p.z) ||
                          (upperSurface && surfaceZ(upperSurface, p) < p.z) ||
                          (lowerSurface && surfaceZ(lowerSurface, p) > p.z);
        if (!drop) kept.push_back(idx);
    }
    // When nothing is removed there is no touch, and the result is false.
    if (kept.size() == verticeIndexes_.size()) return false;
    verticeIndexes_ = kept;
    doTouch();
    // The limits are recomputed from the kept triples; an empty patch ends with undefined limits.
    updateLimits();
    return true;
}

void FaultPatch::smooth(double radius) {
    // vertices refers to the cached vertices_, which doTouch clears. Every doTouch below therefore
    // comes only after its last use.
    const BaseVector<Vertex3>& vertices = getVertices();
    if (vertices.empty()) return;
    // A radius that is not positive and finite leaves no weight to divide by: the indexes stay.
    if (!(radius > 0.0) || !std::isfinite(radius)) {
        doTouch();
        return;
    }
    const Plane3 plane = Plane3::createBestFitPlane(vertices);
    const Vertex3 n = plane.getNormal();
    std::vector<Vertex3> projected;
    std::vector<double> offsets;
    projected.reserve(vertices.size());
    offsets.reserve(vertices.size());
    for (const Vertex3& v : vertices) {
        double d = plane.getDistance(v, false);
        // The offset is negated for a vertex behind the plane, and v - n * d moves v by that
        // offset along the normal onto the plane.
        if (plane.isBehind(v)) d = -d;
        offsets.push_back(d);
        projected.push_back(v - n * d);
    }
    const std::vector<double> smoothed = patchsmoothing::smoothedOffsets(projected, offsets, radius);
    BaseVector<Index3> indexes;
    indexes.reserve(projected.size());
    for (size_t m = 0; m < projected.size(); ++m) {
        // Each point is rebuilt as its plane projection plus the smoothed offset along the normal,
        // then rounded back to an index triple.
        const Index3 q = toSpanCoords(projected[m] + n * smoothed[m]);
        // A point that leaves the index range keeps every index as it was.
        if (!q.isDef()) {
            doTouch();
            return;
        }
        indexes.push_back(q);
    }
    // Indexes are replaced only when some triple changed, but the patch is touched either way.
    if (indexes != verticeIndexes_) verticeIndexes_ = indexes;
    doTouch();
}

shared::Ptr<FaultPatch> FaultPatch::createMerged(std::vector<FaultPatch*> patches) {
    shared::Ptr<FaultPatch> merged = create();
    FaultPatch& m = *merged;
    // Sizes and mean inputs are summed in double over the selected patches and stored as float.
    double meanSum = 0.0, sizeSum = 0.0;
    for (FaultPatch* patch : patches) {
        if (!patch || !patch->isSelected()) continue;
        // Each selected patch overwrites the span, so the merged patch keeps the span of the last
        // selected patch.
        m.span_ = patch->span_;
        BaseVector<Index3> indexes = patch->verticeIndexes_;
        // The current patch's triples go before those already merged: for A then B, the order is
        // B's triples, then A's.
        indexes.insert(indexes.end(), m.verticeIndexes_.begin(), m.verticeIndexes_.end());
        m.verticeIndexes_.swap(indexes);
        Window3 limits = patch->limits_;
        // The merged limits are this patch's limits widened by the running box's corners. The
        // widening is skipped while the running box is still undefined.
        if (isAnyDef(m.limits_.lo)) widenByPoint(limits, m.limits_.lo);
        if (isAnyDef(m.limits_.hi)) widenByPoint(limits, m.limits_.hi);
        m.limits_ = limits;
        sizeSum += patch->surfSize_;
        meanSum += patch->meanInputDummy_;
    }
    m.surfSize_ = static_cast<float>(sizeSum);
    m.meanInputDummy_ = static_cast<float>(meanSum);
    // With sizes summing to 100 and mean inputs to 1, the trace value is 100 * 0.01 * 2 * 0.5 = 1.
    m.traceValueDummy_ = static_cast<float>(sizeSum * 0.01 * (meanSum + 1.0) * 0.5);
    // The touch makes smooth work on the merged vertices. With nothing selected there are none, so
    // smooth returns at once and the empty indexes give null.
    m.doTouch();
    m.smooth(80.0);
    if (m.verticeIndexes_.empty()) return shared::Ptr<FaultPatch>();
    BaseVector<Vertex3> points;
    points.reserve(m.verticeIndexes_.size());
    // The orientation is fitted to the raw index triples, with the span passed alongside.
    for (const Index3& p : m.verticeIndexes_) points.push_back(Vertex3(p.i, p.j, p.k));
    double azimuth = 0.0, dip = 0.0;
    if (!computeOrientation(points, m.span_, azimuth, dip)) return shared::Ptr<FaultPatch>();
    m.azimuth_ = static_cast<float>(azimuth);
    m.dip_ = static_cast<float>(dip);
    m.updateLimits();
    m.setSelected(true);
    // getSurfaceNormal triangulates the merged patch; a normal with no defined coordinate yields
    // null.
    return isAnyDef(m.getSurfaceNormal()) ? merged : shared::Ptr<FaultPatch>();
}
