#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/geometry/Angle.h"
#include "host/geometry/Cell3.h"

namespace {

constexpr int I_EDGES[4][2] = {{0, 3}, {1, 2}, {4, 7}, {5, 6}};
constexpr int J_EDGES[4][2] = {{0, 1}, {3, 2}, {4, 5}, {7, 6}};
constexpr int K_EDGES[4][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The mean of the unit vectors of four parallel edges, z scaled; the null vector when an edge has no length.
Vertex3 meanDirection(const Cell3& cell, const int (&edges)[4][2], double zFactor) {
    Vertex3 sum = Vertex3::null();
    for (const auto& e : edges) {
        Vertex3 d = cell.getCorner(e[1]) - cell.getCorner(e[0]);
        d.z *= zFactor;
        const double l = length(d);
        if (!(l > 0.0)) return Vertex3::null();
        sum += d / l;
    }
    return sum;
}

// Parametric position of corner c on the unit cube: u along I, v along J, w upward.
constexpr int U[8] = {0, 0, 1, 1, 0, 0, 1, 1};
constexpr int V[8] = {0, 1, 1, 0, 0, 1, 1, 0};
constexpr int W[8] = {0, 0, 0, 0, 1, 1, 1, 1};

}  // namespace

Angle Cell3::getPlaneAngle(compass::CellPlane plane, double zFactor) const {
    if (!isDef() || !std::isfinite(zFactor)) return Angle::undef();
    const Vertex3 a = meanDirection(*this, plane == compass::PLANE_JK ? J_EDGES : I_EDGES, zFactor);
    const Vertex3 b = meanDirection(*this, plane == compass::PLANE_IJ ? J_EDGES : K_EDGES, zFactor);
    const double la = length(a);
    const double lb = length(b);
    if (!(la > 0.0) || !(lb > 0.0)) return Angle::undef();
    const double c = std::clamp(dot(a, b) / (la * lb), -1.0, 1.0);
    return Angle(std::acos(c), Angle::MATH);
}

bool Cell3::getInsideOutMeasure(int si, int sj, int sk, double& minScaled, int& o1, int& o2, int& o3, int& o4) const {
    if (!isDef() || si < 1 || sj < 1 || sk < 1) return false;
    constexpr double DEGENERATE = 1e-9;
    int positive = 0;
    int negative = 0;
    int degenerate = 0;
    double smallest = 1.0;
    for (int a = 0; a < si; ++a) {
        const double u = (a + 0.5) / si;
        for (int b = 0; b < sj; ++b) {
            const double v = (b + 0.5) / sj;
            for (int c = 0; c < sk; ++c) {
                const double w = (c + 0.5) / sk;
                Vertex3 du = Vertex3::null(), dv = Vertex3::null(), dw = Vertex3::null();
                for (int n = 0; n < NO_CORNERS; ++n) {
                    const double fu = U[n] ? u : 1.0 - u, su = U[n] ? 1.0 : -1.0;
                    const double fv = V[n] ? v : 1.0 - v, sv = V[n] ? 1.0 : -1.0;
                    const double fw = W[n] ? w : 1.0 - w, sw = W[n] ? 1.0 : -1.0;
                    du += corners_[n] * (su * fv * fw);
                    dv += corners_[n] * (fu * sv * fw);
                    dw += corners_[n] * (fu * fv * sw);
                }
                const double det = du.x * (dv.y * dw.z - dv.z * dw.y) - du.y * (dv.x * dw.z - dv.z * dw.x) +
                                   du.z * (dv.x * dw.y - dv.y * dw.x);
                const double scale = length(du) * length(dv) * length(dw);
                const double scaled = scale > 0.0 ? det / scale : 0.0;
                smallest = std::min(smallest, scaled);
                if (std::fabs(scaled) <= DEGENERATE)
                    ++degenerate;
                else if (scaled > 0.0)
                    ++positive;
                else
                    ++negative;
            }
        }
    }
    minScaled = smallest;
    o1 = positive;
    o2 = negative;
    o3 = static_cast<int>(std::min<int64_t>(int64_t(si) * sj * sk, INT32_MAX));
    o4 = degenerate;
    return true;
}
