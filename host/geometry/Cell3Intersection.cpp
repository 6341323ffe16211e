// Shared volume of two cells by clipping their tetrahedra against each other. Every clipped piece is kept
// as tetrahedra in a stack buffer: one cut turns a tetrahedron into at most three, so the four planes of
// a tetrahedron leave at most 3^4 pieces and the buffer never runs out.
#include <algorithm>
#include <array>
#include <cmath>

#include "host/geometry/Cell3.h"

namespace {

using Tetra = std::array<Vertex3, 4>;
constexpr int MAX_PIECES = 81;

double volumeOf(const Tetra& t) { return Cell3::getTetraVolume(t[0], t[1], t[2], t[3]); }

// The pieces of `in` behind the plane n . (x - p) <= 0, written to `out`; returns their number.
// Only the pieces' absolute volumes are used, so their orientation does not matter.
int clip(const Tetra* in, int count, Tetra* out, const Vertex3& n, const Vertex3& p) {
    int made = 0;
    // A prism with triangles (p0, p1, p2) and (q0, q1, q2), side edges pm - qm, as three tetrahedra.
    auto prism = [&](const Vertex3& p0, const Vertex3& p1, const Vertex3& p2, const Vertex3& q0, const Vertex3& q1,
                     const Vertex3& q2) {
        out[made++] = Tetra{p0, p1, p2, q0};
        out[made++] = Tetra{p1, p2, q0, q1};
        out[made++] = Tetra{p2, q0, q1, q2};
    };
    for (int n0 = 0; n0 < count; ++n0) {
        const Tetra& t = in[n0];
        double d[4];
        int inside[4], outside[4], noIn = 0, noOut = 0;
        for (int v = 0; v < 4; ++v) {
            d[v] = dot(n, t[v] - p);
            if (d[v] <= 0.0)
                inside[noIn++] = v;
            else
                outside[noOut++] = v;
        }
        // The point where the edge from inside vertex a to outside vertex w meets the plane.
        auto at = [&](int a, int w) {
            double s = d[a] / (d[a] - d[w]);
            s = s >= 0.0 ? std::min(s, 1.0) : 0.0;
            return t[a] + (t[w] - t[a]) * s;
        };
        switch (noOut) {
        case 0: out[made++] = t; break;
        case 1: {
            const int a = inside[0], b = inside[1], c = inside[2], w = outside[0];
            prism(t[a], t[b], t[c], at(a, w), at(b, w), at(c, w));
            break;
        }
        case 2: {
            const int a = inside[0], b = inside[1], w0 = outside[0], w1 = outside[1];
            prism(t[a], at(a, w0), at(a, w1), t[b], at(b, w0), at(b, w1));
            break;
        }
        case 3: {
            const int a = inside[0];
            out[made++] = Tetra{t[a], at(a, outside[0]), at(a, outside[1]), at(a, outside[2])};
            break;
        }
        default: break;
        }
    }
    return made;
}

bool boxesOverlap(const Tetra& a, const Tetra& b) {
    for (int axis = 0; axis < 3; ++axis) {
        auto coord = [axis](const Vertex3& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
        double aLo = coord(a[0]), aHi = aLo, bLo = coord(b[0]), bHi = bLo;
        for (int v = 1; v < 4; ++v) {
            aLo = std::min(aLo, coord(a[v]));
            aHi = std::max(aHi, coord(a[v]));
            bLo = std::min(bLo, coord(b[v]));
            bHi = std::max(bHi, coord(b[v]));
        }
        if (aHi <= bLo || bHi <= aLo) return false;
    }
    return true;
}

// Unsigned volume of a inside b.
double sharedVolume(const Tetra& a, const Tetra& b) {
    Tetra bufferA[MAX_PIECES], bufferB[MAX_PIECES];
    Tetra* pieces = bufferA;
    Tetra* next = bufferB;
    pieces[0] = a;
    int count = 1;
    constexpr int FACES[4][4] = {{1, 2, 3, 0}, {0, 3, 2, 1}, {0, 1, 3, 2}, {0, 2, 1, 3}};
    for (const auto& face : FACES) {
        // The face opposite vertex face[3], its normal turned away from that vertex.
        const Vertex3& p = b[face[0]];
        Vertex3 n = cross(b[face[1]] - p, b[face[2]] - p);
        if (dot(n, b[face[3]] - p) > 0.0) n = n * -1.0;
        count = clip(pieces, count, next, n, p);
        std::swap(pieces, next);
        if (count == 0) return 0.0;
    }
    double volume = 0.0;
    for (int n = 0; n < count; ++n) volume += std::fabs(volumeOf(pieces[n]));
    return volume;
}

// A strict order of cells (corners, then flag), so that both orders of a pair are computed alike.
bool precedes(const Cell3& a, const Cell3& b) {
    for (int c = 0; c < Cell3::NO_CORNERS; ++c) {
        const Vertex3 &p = a.getCorners()[c], &q = b.getCorners()[c];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        if (p.z != q.z) return p.z < q.z;
    }
    return a.getDecompositionFlag() < b.getDecompositionFlag();
}

}  // namespace

double Cell3::getIntersectionVolume(const Cell3& first, const Cell3& second) {
    if (!first.isDef() || !second.isDef() || first.hasNoVolume() || second.hasNoVolume()) return 0.0;
    const bool swapped = precedes(second, first);
    const Cell3& a = swapped ? second : first;
    const Cell3& b = swapped ? first : second;
    // A local origin keeps map coordinates far from the origin precise.
    const Vertex3 origin = a.corners_[0];
    Tetra ta[NO_TETRAS], tb[NO_TETRAS];
    // Signed volumes; 0 for a flat tetrahedron, whose face planes would clip at random.
    double va[NO_TETRAS], vb[NO_TETRAS];
    double volumeA = 0.0, volumeB = 0.0;
    for (int t = 0; t < NO_TETRAS; ++t) {
        for (int v = 0; v < 4; ++v) {
            ta[t][v] = a.corners_[a.getTetra(t)[v]] - origin;
            tb[t][v] = b.corners_[b.getTetra(t)[v]] - origin;
        }
        va[t] = isFlatTetra(ta[t][0], ta[t][1], ta[t][2], ta[t][3]) ? 0.0 : volumeOf(ta[t]);
        vb[t] = isFlatTetra(tb[t][0], tb[t][1], tb[t][2], tb[t][3]) ? 0.0 : volumeOf(tb[t]);
        volumeA += va[t];
        volumeB += vb[t];
    }
    double volume = 0.0;
    for (int s = 0; s < NO_TETRAS; ++s) {
        if (va[s] == 0.0) continue;
        for (int t = 0; t < NO_TETRAS; ++t) {
            if (vb[t] == 0.0 || !boxesOverlap(ta[s], tb[t])) continue;
            const double shared = std::min(sharedVolume(ta[s], tb[t]), std::min(std::fabs(va[s]), std::fabs(vb[t])));
            volume += (va[s] > 0.0) == (vb[t] > 0.0) ? shared : -shared;
        }
    }
    // A cell inside out as a whole covers its space all the same.
    if ((volumeA < 0.0) != (volumeB < 0.0)) volume = -volume;
    return std::clamp(volume, 0.0, std::min(std::fabs(volumeA), std::fabs(volumeB)));
}
