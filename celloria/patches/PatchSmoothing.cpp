/*
 * Two forms of the same weighted neighbour average. The per-pair arithmetic lives in accumulate,
 * so both forms sum with the same operations in the same order. The grid form keys each point by
 * integer cell numbers (CellKey, hashed by CellHash) and visits only the 27 cells around a point.
 * It falls back to all pairs when the extent is not finite or too large for the cell numbers.
 */
#include "celloria/patches/PatchSmoothing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace patchsmoothing {

namespace {

// Adds point i's contribution to point m's sums; the one expression both forms share.
inline void accumulate(const Vertex3& pm, const Vertex3& pi, double offset, double radius, double& s, double& w) {
    const double dx = pm.x - pi.x, dy = pm.y - pi.y, dz = pm.z - pi.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A distance not below the radius, including NaN, adds nothing. Example: radius 10 and
    // distance 4 give weight 0.6.
    if (!(distance < radius)) return;
    const double weight = (radius - distance) / radius;
    s += weight * offset;
    w += weight;
}

// Integer cell numbers along x, y and z, counted from the lowest corner of the points' bounding
// box.
struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};
struct CellHash {
    // Mixes the three cell numbers into one hash value for the unordered map; equal keys always
    // hash alike.
    size_t operator()(const CellKey& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

}  // namespace

// Each point meets itself at distance 0 with weight 1, so w is at least 1 for finite coordinates
// and each result is a proper weighted mean.
std::vector<double> smoothedOffsetsAllPairs(const std::vector<Vertex3>& projected, const std::vector<double>& offsets,
                                            double radius) {
    const size_t n = projected.size();
    std::vector<double> result(n);
    for (size_t m = 0; m < n; ++m) {
        double s = 0.0, w = 0.0;
        for (size_t i = 0; i < n; ++i) accumulate(projected[m], projected[i], offsets[i], radius, s, w);
        result[m] = s / w;
    }
    return result;
}

std::vector<double> smoothedOffsets(const std::vector<Vertex3>& projected, const std::vector<double>& offsets,
                                    double radius) {
    const size_t n = projected.size();
    // Empty input gives an empty result before any bounding box is needed.
    if (n == 0) return {};
    Vertex3 lo = projected[0], hi = projected[0];
    for (const Vertex3& p : projected) {
        lo = Vertex3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vertex3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // Cells a little larger than the radius, so that rounding never puts two points closer than the radius
    // more than one cell apart. Extents the cell numbers cannot hold (or non-finite points) take every pair.
    const double cell = radius * (1.0 + 1e-9);
    const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // The ratio test is written negated so that NaN also takes the all-pairs form.
    if (!std::isfinite(extent) || !(extent / cell < 1e15)) return smoothedOffsetsAllPairs(projected, offsets, radius);

    const auto keyOf = [&](const Vertex3& p) {
        // Floor after subtracting lo keeps the cell numbers at zero or above. A point exactly one
        // cell from lo falls into cell 1.
        return CellKey{static_cast<int64_t>(std::floor((p.x - lo.x) / cell)),
                       static_cast<int64_t>(std::floor((p.y - lo.y) / cell)),
                       static_cast<int64_t>(std::floor((p.z - lo.z) / cell))};
    };
    // Each cell lists the indexes of the points in it. keys remembers each point's own cell, so
    // the search loop does not recompute it.
    std::unordered_map<CellKey, std::vector<uint32_t>, CellHash> cells;
    std::vector<CellKey> keys(n);
    for (size_t i = 0; i < n; ++i) {
        keys[i] = keyOf(projected[i]);
        cells[keys[i]].push_back(static_cast<uint32_t>(i));  // ascending within every cell
    }

    std::vector<double> result(n);
    std::vector<uint32_t> near;
    for (size_t m = 0; m < n; ++m) {
        near.clear();
        const CellKey& k = keys[m];
        // Any point closer than the radius lies at most one cell away on each axis, so these 27
        // cells hold every pair that can add weight.
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto it = cells.find(CellKey{k.x + dx, k.y + dy, k.z + dz});
                    if (it != cells.end()) near.insert(near.end(), it->second.begin(), it->second.end());
                }
        // Summing in ascending vertex order, as the all-pairs form does.
        std::sort(near.begin(), near.end());
        double s = 0.0, w = 0.0;
        for (uint32_t i : near) accumulate(projected[m], projected[i], offsets[i], radius, s, w);
        result[m] = s / w;
    }
    return result;
}

}  // namespace patchsmoothing
