#include "celloria/patches/QhullTriangulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>

extern "C" {
#include <libqhull_r/libqhull_r.h>
}

namespace {

std::atomic<QhullTriangulation::Function> testHook{nullptr};

// Delaunay ("d") of the lifted points with cocircular input accepted (a point at infinity, "Qz"; the last
// coordinate scaled, "Qbb"), coplanar points kept with their facets ("Qc") and triangulated output ("Qt").
constexpr const char* qhullCommand = "qhull d Qt Qbb Qc Qz";

// A triangle whose doubled area is at most this fraction of its longest edge times (that edge plus the largest
// coordinate) has no area: the degenerate triangles that triangulated output may hold for cocircular points.
constexpr double zeroAreaTolerance = 1e-12;
// All points count as one line when no point lies further from it than this fraction of the line's length plus
// the largest coordinate (rounding of large coordinates moves points off a line by about 1e-16 of them).
constexpr double collinearTolerance = 1e-12;
// Beyond this magnitude squared distances overflow.
constexpr double largestCoordinate = 1e150;

double cross(const Vertex2& o, const Vertex2& a, const Vertex2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double squaredDistance(const Vertex2& a, const Vertex2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// The text Qhull writes goes to a memory stream, so nothing is printed and a failure can name its cause.
struct ErrorStream {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);

    ~ErrorStream() {
        if (file) std::fclose(file);
        std::free(buffer);
    }
    std::string text() {
        if (!file) return {};
        std::fflush(file);
        return std::string(buffer, size);
    }
};

// One Qhull context, released on every way out.
struct QhullContext {
    qhT qh;
    explicit QhullContext(FILE* errors) { qh_zero(&qh, errors); }
    ~QhullContext() {
        qh_freeqhull(&qh, !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(&qh, &curlong, &totlong);
    }
    QhullContext(const QhullContext&) = delete;
    QhullContext& operator=(const QhullContext&) = delete;
};

QhullTriangulation failure(QhullTriangulation::Status status) {
    QhullTriangulation result;
    result.status = status;
    return result;
}

// Fills the edges, edge markers and point markers from the triangles.
void collectEdges(QhullTriangulation& result, int pointCount) {
    struct Edge {
        int a, b;
        auto operator<=>(const Edge&) const = default;
    };
    std::vector<Edge> all;
    all.reserve(result.triangles.size() * 3);
    for (const Index3& t : result.triangles) {
        const int c[3] = {t.i, t.j, t.k};
        for (int e = 0; e < 3; ++e) {
            const int p = c[e], q = c[(e + 1) % 3];
            all.push_back({std::min(p, q), std::max(p, q)});
        }
    }
    std::sort(all.begin(), all.end());
    result.pointMarkers.assign(pointCount, 0);
    result.edges.reserve(all.size() / 2 + 2);
    result.edgeMarkers.reserve(all.size() / 2 + 2);
    for (size_t i = 0; i < all.size();) {
        size_t j = i + 1;
        while (j < all.size() && all[j] == all[i]) ++j;
        // An edge of one triangle only bounds the mesh.
        const bool boundary = j - i == 1;
        result.edges.emplace_back(all[i].a, all[i].b);
        result.edgeMarkers.push_back(boundary ? 1 : 0);
        if (boundary) result.pointMarkers[all[i].a] = result.pointMarkers[all[i].b] = 1;
        i = j;
    }
}

}  // namespace

QhullTriangulation::Function QhullTriangulation::setTestHook(Function hook) { return testHook.exchange(hook); }

QhullTriangulation QhullTriangulation::triangulate(std::span<const Vertex2> points) {
    if (const Function hook = testHook.load()) return hook(points);
    return triangulateWithQhull(points);
}

QhullTriangulation QhullTriangulation::triangulateWithQhull(std::span<const Vertex2> points) {
    return triangulateWithQhull(points, qhullCommand);
}

QhullTriangulation QhullTriangulation::triangulateWithQhull(std::span<const Vertex2> points, const char* options) {
    double magnitude = 0.0;
    for (const Vertex2& p : points) {
        if (!(std::abs(p.x) <= largestCoordinate && std::abs(p.y) <= largestCoordinate))
            return failure(Status::invalidPoint);
        magnitude = std::max({magnitude, std::abs(p.x), std::abs(p.y)});
    }
    if (points.size() < 3) return failure(Status::tooFewPoints);
    if (points.size() > size_t(std::numeric_limits<int>::max() / 2)) return failure(Status::qhullFailed);
    const int n = int(points.size());

    // Coincident points: the first of each group goes to Qhull, the later copies stay out.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return points[a].x < points[b].x || (points[a].x == points[b].x && points[a].y < points[b].y);
    });
    std::vector<int> unique;  // input numbers of the distinct points, in input order
    unique.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Vertex2& p = points[order[i]];
        if (i > 0 && p == points[order[i - 1]]) continue;
        unique.push_back(order[i]);
    }
    std::sort(unique.begin(), unique.end());
    if (unique.size() < 3) return failure(Status::tooFewPoints);

    // All on one line: no point off the line from the first point to the one furthest from it.
    const Vertex2& first = points[unique[0]];
    int far = unique[0];
    for (int u : unique)
        if (squaredDistance(first, points[u]) > squaredDistance(first, points[far])) far = u;
    const double length = std::sqrt(squaredDistance(first, points[far]));
    double offLine = 0.0;
    for (int u : unique) offLine = std::max(offLine, std::abs(cross(first, points[far], points[u])) / length);
    if (!(offLine > collinearTolerance * (length + magnitude))) return failure(Status::collinear);

    // Qhull works best near the origin: coordinates relative to the first point.
    std::vector<coordT> coordinates(unique.size() * 2);
    for (size_t u = 0; u < unique.size(); ++u) {
        coordinates[2 * u] = points[unique[u]].x - first.x;
        coordinates[2 * u + 1] = points[unique[u]].y - first.y;
    }

    QhullTriangulation result;
    ErrorStream errors;
    if (!errors.file) return failure(Status::qhullFailed);
    {
        auto context = std::make_unique<QhullContext>(errors.file);
        qhT* qh = &context->qh;
        std::string command(options);  // Qhull takes its command as a writable string
        result.exitCode =
            qh_new_qhull(qh, 2, int(unique.size()), coordinates.data(), False, command.data(), nullptr, errors.file);
        if (result.exitCode != 0) {
            result.status = Status::qhullFailed;
            result.message = errors.text();
            return result;
        }
        facetT* facet;
        FORALLfacets {
            if (facet->upperdelaunay || qh_setsize(qh, facet->vertices) != 3) continue;
            int corner[3];
            int c = 0;
            bool inside = true;
            vertexT *vertex, **vertexp;
            FOREACHvertex_(facet->vertices) {
                const int id = qh_pointid(qh, vertex->point);
                // The point at infinity and anything not from the input belong to no triangle.
                if (id < 0 || id >= int(unique.size()))
                    inside = false;
                else
                    corner[c] = unique[id];
                ++c;
            }
            if (!inside) continue;
            const Vertex2 &a = points[corner[0]], &b = points[corner[1]], &d = points[corner[2]];
            const double area2 = cross(a, b, d);
            const double longest =
                std::sqrt(std::max({squaredDistance(a, b), squaredDistance(b, d), squaredDistance(d, a)}));
            if (!(std::abs(area2) > zeroAreaTolerance * longest * (longest + magnitude))) continue;
            if (area2 > 0)
                result.triangles.emplace_back(corner[0], corner[1], corner[2]);
            else
                result.triangles.emplace_back(corner[0], corner[2], corner[1]);
        }
    }
    if (result.triangles.empty()) return failure(Status::noTriangles);
    collectEdges(result, n);
    result.status = Status::ok;
    return result;
}
