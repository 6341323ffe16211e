// The triangulation of a fault patch: a Delaunay triangulation of the vertices in their least-squares plane,
// trimmed along the outline so that the mesh follows the patch rather than its convex hull.
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/QhullTriangulation.h"
#include "celloria/properties/CellValues.h"
#include "host/geometry/Angle.h"
#include "host/geometry/PlaneTransformation.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {


// The corner angle in degrees between the x-y parts of two edge vectors, signed as Vertex2::getAngle gives it.
float cornerAngle(const Vertex3& first, const Vertex3& second) {
    return static_cast<float>(Angle(Vertex2(first.x, first.y).getAngle(Vertex2(second.x, second.y))).getDegrees());
}

}  // namespace

void FaultPatch::triangulate() const {
    if (!isTouched()) return;
    const BaseVector<Vertex3>& v = getVertices();
    const int n = static_cast<int>(v.size());
    calculateSurfaceNormal();
    // Too few or degenerate vertices: no triangles; the touched flag stays set.
    if (!isAnyDef(surfaceNormal_)) return;

    const PlaneTransformation plane(surfaceNormal_, getCenter());
    std::vector<Vertex2> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) plane.findCoordinates(v[static_cast<size_t>(i)], &points[static_cast<size_t>(i)]);

    const QhullTriangulation mesh = QhullTriangulation::triangulate(points);
    // A failed triangulation is abandoned: no triangles, the touched flag stays set, the next query tries again.
    if (!mesh.ok()) return;
    const auto outside = [n](int number) { return number < 0 || number >= n; };
    if (!mesh.edges.empty() && outside(mesh.edges.front().first)) return;
    if (!mesh.triangles.empty() && outside(mesh.triangles.front().i)) return;
    // Every number is checked before it indexes anything.
    for (const auto& e : mesh.edges)
        if (outside(e.first) || outside(e.second)) return;
    for (const Index3& t : mesh.triangles)
        if (outside(t.i) || outside(t.j) || outside(t.k)) return;
    if (mesh.pointMarkers.size() != static_cast<size_t>(n) || mesh.edgeMarkers.size() != mesh.edges.size()) return;

    // Edge lengths in world coordinates: boundary edges longer than mean + 2.5 sd are trimmed.
    const size_t edgeCount = mesh.edges.size();
    double sum = 0.0;
    std::vector<double> lengths(edgeCount);
    for (size_t e = 0; e < edgeCount; ++e) {
        lengths[e] = length(v[static_cast<size_t>(mesh.edges[e].second)] - v[static_cast<size_t>(mesh.edges[e].first)]);
        sum += lengths[e];
    }
    const double mean = edgeCount > 0 ? sum / static_cast<double>(edgeCount) : 0.0;
    double squares = 0.0;
    for (double l : lengths) squares += (l - mean) * (l - mean);
    const double sd = std::sqrt(squares / static_cast<double>(edgeCount + 1));
    const double maxLen = mean + 2.5 * sd;

    std::set<std::pair<int, int>> boundary;
    for (size_t e = 0; e < edgeCount; ++e)
        if (mesh.edgeMarkers[e] == 1) boundary.insert(std::minmax(mesh.edges[e].first, mesh.edges[e].second));

    triangles_.clear();
    triangles_.reserve(mesh.triangles.size());
    for (const Index3& t : mesh.triangles) {
        const Vertex3 &a = v[static_cast<size_t>(t.i)], &b = v[static_cast<size_t>(t.j)],
                      &c = v[static_cast<size_t>(t.k)];
        const float smallest =
            std::min({cornerAngle(a - c, b - c), cornerAngle(a - b, c - b), cornerAngle(b - a, c - a)});
        bool drop = false;
        const int32_t edges[3][2] = {{t.i, t.j}, {t.j, t.k}, {t.k, t.i}};
        for (const auto& edge : edges) {
            if (mesh.pointMarkers[static_cast<size_t>(edge[0])] != 1 ||
                mesh.pointMarkers[static_cast<size_t>(edge[1])] != 1)
                continue;
            if (!boundary.count(std::minmax(edge[0], edge[1]))) continue;
            const Vertex3 d = v[static_cast<size_t>(edge[1])] - v[static_cast<size_t>(edge[0])];
            if (std::hypot(d.x, d.y) > maxLen || std::fabs(smallest) < 10.0f) {
                drop = true;
                break;
            }
        }
        if (!drop) triangles_.push_back(t);
    }
    calculateNormals();
    touch(false);
}
