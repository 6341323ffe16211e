#pragma once
// The two-dimensional Delaunay triangulation of points in a plane, computed by Qhull (libqhull_r): the mesh a
// fault patch is built from once its vertices are projected onto their plane.
//
// Output, in the numbering of the input points (from 0):
// - triangles: three point numbers each, counter-clockwise in (u, v); triangles of zero area are left out;
// - edges: every edge of those triangles once, as (smaller, larger) point number, with edge marker 1 when
//   the edge bounds the mesh (belongs to one triangle only), else 0;
// - point markers: 1 for a point at an end of a boundary edge, else 0 (also 0 for a point in no triangle).
// Points at exactly the same (u, v) are one point: the first of them (lowest number) is used, the later
// copies stay out of every triangle and edge. Points closer than Qhull's precision may also stay out.
//
// Failures: a coordinate that is not finite or beyond ±1e150, fewer than 3 distinct points, all points on
// one line (no point off it by more than 1e-12 of its length plus the largest coordinate), a non-zero Qhull
// exit code or no triangle left give an empty result with a status other than ok; Qhull's own error text,
// when it wrote one, is kept in `message`. Nothing is printed, nothing ends the process and
// every Qhull allocation is released on every path.
//
// Threads: each call runs on a Qhull context of its own, so calls on several threads are independent. The
// test hook is process-wide; set it only while no triangulation runs.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"

struct CELLORIA_API QhullTriangulation {
    enum class Status { ok, invalidPoint, tooFewPoints, collinear, qhullFailed, noTriangles };

    Status status = Status::qhullFailed;
    std::vector<Index3> triangles;
    std::vector<std::pair<int, int>> edges;
    std::vector<int> edgeMarkers;   // one per edge
    std::vector<int> pointMarkers;  // one per input point; empty on failure
    int exitCode = 0;               // Qhull's exit code, 0 unless Qhull failed
    std::string message;            // Qhull's error text on a Qhull failure

    bool ok() const { return status == Status::ok; }

    // Triangulates `points` (u, v). Never throws for bad points; std::bad_alloc may pass.
    static QhullTriangulation triangulate(std::span<const Vertex2> points);

    // Test hook: while set, triangulate() calls it instead of Qhull (to count calls or inject a failure).
    // Returns the hook it replaces; null restores Qhull.
    using Function = QhullTriangulation (*)(std::span<const Vertex2> points);
    static Function setTestHook(Function hook);
    // The triangulation by Qhull itself, bypassing the hook.
    static QhullTriangulation triangulateWithQhull(std::span<const Vertex2> points);

private:
    friend struct QhullTriangulationTestAccess;
    // With Qhull's options given: tests reach Qhull's own failure path with options it rejects.
    static QhullTriangulation triangulateWithQhull(std::span<const Vertex2> points, const char* options);
};
