#include "host/pillargrid/RegZoneGrids.h"

#include <cmath>

#include "host/pillargrid/PillarGrid2.h"

RegZoneGrids::RegZoneGrids(const Index3& cells, double dx, double dy, std::vector<double> top,
                           std::vector<double> bottom)
    : cells_(cells), dx_(dx), dy_(dy) {
    // Only the centre of each layer is kept, so tops and bottoms are not available after
    // construction.
    centreZ_.resize(top.size());
    for (size_t k = 0; k < top.size(); ++k) centreZ_[k] = 0.5 * (top[k] + bottom[k]);
}

Vertex3 RegZoneGrids::getCellCenter(const Index3& cell) const {
    if (!cell.isDef() || cell.i < 0 || cell.j < 0 || cell.k < 0 || cell.i >= cells_.i || cell.j >= cells_.j ||
        cell.k >= cells_.k)
        return Vertex3::undef();
    return Vertex3((cell.i + 0.5) * dx_, (cell.j + 0.5) * dy_, centreZ_[static_cast<size_t>(cell.k)]);
}

bool RegZoneGrids::findCellIndexLimit(const Window3& box, Index3& lo, Index3& hi) const {
    lo = hi = Index3();
    const Vertex3& a = box.lo;
    const Vertex3& b = box.hi;
    if (!isDef(a.x) || !isDef(a.y) || !isDef(a.z) || !isDef(b.x) || !isDef(b.y) || !isDef(b.z)) return false;
    if (cells_.i <= 0 || cells_.j <= 0 || cells_.k <= 0) return false;
    // Centres (n + 0.5) * size inside [from, to]: n from ceil(from / size - 0.5) to floor(to / size - 0.5),
    // clamped to the grid in floating point before the conversion.
    auto range = [](double from, double to, double size, int count, int& n0, int& n1) {
        // Example: from 12, to 38, size 10 gives ceil(0.7) = 1 and floor(3.3) = 3, so columns 1..3
        // with centres 15, 25 and 35; a box lying between two centres yields f0 > f1.
        const double f0 = std::max(std::ceil(from / size - 0.5), 0.0);
        const double f1 = std::min(std::floor(to / size - 0.5), static_cast<double>(count - 1));
        // Written negated so that a NaN bound also gives no range.
        if (!(f0 <= f1)) return false;
        n0 = static_cast<int>(f0);
        n1 = static_cast<int>(f1);
        return true;
    };
    int i0, i1, j0, j1;
    if (!range(a.x, b.x, dx_, cells_.i, i0, i1) || !range(a.y, b.y, dy_, cells_.j, j0, j1)) return false;
    int k0 = -1, k1 = -1;
    // Layer centres are not evenly spaced, so depth is a scan: k0 is the first and k1 the last
    // layer whose centre lies in [a.z, b.z].
    for (int k = 0; k < cells_.k; ++k) {
        const double z = centreZ_[static_cast<size_t>(k)];
        if (z < a.z || z > b.z) continue;
        if (k0 < 0) k0 = k;
        k1 = k;
    }
    if (k0 < 0) return false;
    lo = Index3(i0, j0, k0);
    hi = Index3(i1, j1, k1);
    return true;
}

std::shared_ptr<const RegZoneGrids> PillarGrid2::createRegularZoneGrids(const IntVector& zoneOfLayer) const {
    const Index3 cells = getCell3Size();
    if (cells.i <= 0 || cells.j <= 0 || cells.k <= 0) return nullptr;
    if (zoneOfLayer.size() < static_cast<size_t>(cells.k)) return nullptr;
    const Vertex3 mean = getAverageXYZInc();
    // The mean column size becomes dx and dy, so both must be defined and positive.
    if (!isDef(mean.x) || !isDef(mean.y) || !(mean.x > 0.0) || !(mean.y > 0.0)) return nullptr;

    // Mean thickness of each layer over its cells with volume.
    std::vector<double> thickness(static_cast<size_t>(cells.k), 0.0);
    for (int k = 0; k < cells.k; ++k) {
        double sum = 0.0;
        long count = 0;
        for (int j = 0; j < cells.j; ++j)
            for (int i = 0; i < cells.i; ++i) {
                const Index3 cell(i, j, k);
                if (!getVolumeGrid()->isCellDefAt(cell)) continue;
                double t = 0.0;
                // Averages the four vertical corner differences, corner c + 4 lying above corner
                // c.
                for (int c = 0; c < 4; ++c) t += getCornerZ(cell, c + 4) - getCornerZ(cell, c);
                sum += 0.25 * t;
                ++count;
            }
        // A layer with no cell of volume gets thickness 0.
        thickness[static_cast<size_t>(k)] = count > 0 ? sum / count : 0.0;
    }
    // Each run of equal zone gets its mean thickness spread evenly over its layers; stacked from the bottom.
    std::vector<double> layerThickness(static_cast<size_t>(cells.k), 0.0);
    for (int k0 = 0; k0 < cells.k;) {
        int k1 = k0;
        double sum = 0.0;
        // Example: zones [1, 1, 2] with thicknesses [2, 4, 3] give layers 0 and 1 a thickness of 3
        // each and layer 2 a thickness of 3.
        while (k1 < cells.k && zoneOfLayer[static_cast<size_t>(k1)] == zoneOfLayer[static_cast<size_t>(k0)])
            sum += thickness[static_cast<size_t>(k1++)];
        for (int k = k0; k < k1; ++k) layerThickness[static_cast<size_t>(k)] = sum / (k1 - k0);
        k0 = k1;
    }
    std::vector<double> top(static_cast<size_t>(cells.k)), bottom(static_cast<size_t>(cells.k));
    double z = 0.0;
    // Continuing the example: layer 2 spans 0..3, layer 1 spans 3..6 and layer 0 spans 6..9, so
    // layer 0 ends on top.
    for (int k = cells.k - 1; k >= 0; --k) {
        bottom[static_cast<size_t>(k)] = z;
        z += layerThickness[static_cast<size_t>(k)];
        top[static_cast<size_t>(k)] = z;
    }
    return std::make_shared<const RegZoneGrids>(cells, mean.x, mean.y, std::move(top), std::move(bottom));
}
