/*
 * Labels regions in two passes over the filter's cell range. The first pass flood-fills from each
 * unvisited cell with a defined input. It gives every cell of the region the linear index of its
 * start cell, sums the region's volume and records the seed test. Kept regions go into parallel
 * vectors of volume and label. The regions are then ranked by volume, and the second pass replaces
 * each label by its rank or by UNDEF_INT. Both passes share one progress scope, and a cancel ends
 * the run at once.
 */
#include "celloria/calculators/MakePropertyAlg_ValueConnectedVolumes.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/IntProperty.h"
#include "host/geometry/Line3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Polygons3.h"
#include "host/util/AdaptiveProgressScope.h"
#include "host/util/Messages.h"

namespace {

// Boxes overlap when their intersection is not empty on any axis; touching boxes overlap.
bool boxesOverlap(const Window3& a, const Window3& b) {
    // An undefined bound on any axis counts as no overlap.
    const double lo[3] = {std::max(a.lo.x, b.lo.x), std::max(a.lo.y, b.lo.y), std::max(a.lo.z, b.lo.z)};
    const double hi[3] = {std::min(a.hi.x, b.hi.x), std::min(a.hi.y, b.hi.y), std::min(a.hi.z, b.hi.z)};
    for (int n = 0; n < 3; ++n)
        if (!isDef(lo[n]) || !isDef(hi[n]) || hi[n] < lo[n]) return false;
    return true;
}

Window3 segmentBox(const Vertex3& a, const Vertex3& b) {
    return Window3(Vertex3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                   Vertex3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
}

// The seed polylines with their boxes, for the test whether a polyline segment crosses a cell.
struct ConnectedSeeds {
    const Polygons3* polygons = nullptr;
    Window3 box;
    std::vector<Window3> boxes;

    // Runs three tests of rising cost: against the box of all polylines, then each polyline's box,
    // then each segment's box before the exact line test. The boxes vector must match the
    // polylines by index.
    bool crosses(const Cell3& cell) const {
        const Window3 cellBox = cell.getLimit3();
        if (!boxesOverlap(cellBox, box)) return false;
        for (int n = 0; n < polygons->getSize(); ++n) {
            const shared::Ptr<Polygon3> polygon = polygons->getAt(n);
            // A polyline of fewer than two points has no segment.
            if (!boxesOverlap(boxes[static_cast<size_t>(n)], cellBox) || polygon->getSize() < 2) continue;
            for (int s = 0; s + 1 < polygon->getSize(); ++s) {
                const Vertex3 a = polygon->getAt(s), b = polygon->getAt(s + 1);
                if (boxesOverlap(segmentBox(a, b), cellBox) && cell.intersect(Line3(a, b))) return true;
            }
        }
        return false;
    }
};

}  // namespace

MakePropertyAlg_ValueConnectedVolumes::MakePropertyAlg_ValueConnectedVolumes(const PillarGrid2& grid,
                                                                             const DefGrid3* cellDefs,
                                                                             const IntVector& zones)
    : MakePropertyAlg(grid), filter_(nullptr), zones_(&zones) {
    // The filter is built empty and then given the cell definitions; execute refuses an output of
    // another size.
    filter_.setFilterGrid(cellDefs);
}

MakePropertyAlg_ValueConnectedVolumes::~MakePropertyAlg_ValueConnectedVolumes() = default;

bool MakePropertyAlg_ValueConnectedVolumes::execute(const MakePropertyStyle* settings, Property* property) {
    IntProperty* output = property && property->isA(IntProperty::ID) ? IntProperty::narrow(property) : nullptr;
    if (!settings || !output || !filter_.hasSameSize(output)) return false;

    // UNDEF_INT means that every code forms regions.
    const int faciesCode = settings->useFaciesCode() ? settings->faciesCode.get() : UNDEF_INT;
    const bool crossZones = settings->crossZones(), crossFaults = settings->crossFaults();
    const bool useNumberLimit = settings->useNumberLimit(), useSizeLimit = settings->useSizeLimit();
    const bool useFilter = settings->useFilter(), useSeeds = settings->useSeeds();
    const bool indexConnected = settings->indexConnected();
    const int numberLimit = static_cast<int>(settings->numberLimit.get());
    const double sizeLimit = settings->sizeLimit.get();
    // The input is read at the output's linear indices.
    const VirtualProperty* input = settings->getProperty();
    if (!input || input->getNoCells() < output->getNoCells()) return false;

    ConnectedSeeds seeds;
    if (useSeeds) {
        seeds.polygons = Polygons3::narrow(settings->getObject());
        if (!seeds.polygons) {
            ms::warning(CString("Not found polygon"), false);
            return false;
        }
        seeds.box = seeds.polygons->getLimit();
        for (int n = 0; n < seeds.polygons->getSize(); ++n) seeds.boxes.push_back(seeds.polygons->getAt(n)->getLimit());
    }

    const PillarGrid2& grid = getGrid();
    const Index3 size = output->getCell3Size();
    int ni = 0, nj = 0, kFirst = 0, kLast = -1;
    // If the call leaves them unchanged, kFirst 0 and kLast -1 make both passes empty.
    filter_.findCellLimit(output, &ni, &nj, &kFirst, &kLast, nullptr);
    // Zones are compared only when regions stop at zone boundaries; the vector must then cover the layers.
    if (!crossZones && kFirst <= kLast && static_cast<int64_t>(zones_->size()) <= kLast) return false;

    shared::Ptr<DefGrid3> visited = DefGrid3::create(size);
    // The mask marks cells already put into a region; within a run it is only ever set, never
    // cleared.
    visited->setAllCellDefs(false);
    AdaptiveProgressScope scope(2 * filter_.getNoDefCells(output), 0.2, 2.0, true,
                                CString("Making connected volumes..."), false, false);

    const int64_t layerSize = int64_t(size.i) * size.j;
    // Cancel is polled every interval fill steps; a grid of 250000 cells polls every 250 steps.
    const int64_t interval = std::max<int64_t>(1, output->getNoCells() / 1000);
    int64_t steps = 0;
    std::vector<int> stack;
    std::vector<Index3> neighbours;
    std::vector<double> volumes;
    std::vector<int> labels;
    Cell3 geometry;
    // The lambda reuses one Cell3 buffer. Once hit is true the seed test is skipped, and a missing
    // or undefined volume adds 0.
    const auto cellVolume = [&](const Index3& cell, bool& hit) {
        if (!grid.findCell3(cell, geometry, false)) return 0.0;
        if (useSeeds && !hit) hit = seeds.crosses(geometry);
        const double v = geometry.getVolume();
        return isDef(v) ? v : 0.0;
    };

    for (int i = 0; i < ni; ++i)
        for (int j = 0; j < nj; ++j)
            for (int k = kFirst; k <= kLast; ++k) {
                if (!scope.progress()) return false;
                const Index3 start(i, j, k);
                const int c = output->getCellIndex(start);
                if (visited->isCellDefAt(c) || (useFilter && !filter_.isFilterDef(c))) continue;
                const int v = input->getVirtualIntAt(c);
                if (v == UNDEF_INT) continue;
                if (faciesCode != UNDEF_INT && v != faciesCode) {
                    // Such a cell is not marked visited, so the second pass leaves its UNDEF_INT
                    // in place.
                    output->setIntAt(c, UNDEF_INT);
                    continue;
                }
                const int zone = crossZones ? 0 : (*zones_)[static_cast<size_t>(k)];
                visited->setCellDefAt(c, true);
                bool hit = false;
                double volume = cellVolume(start, hit);
                // The region's label is the start cell's linear index, which is unique per region
                // because each start is a fresh cell.
                output->setIntAt(c, c);
                stack.assign(1, c);
                Index3 current = start;
                // The walk is depth-first: current moves to the first eligible neighbour, which is
                // pushed. When no neighbour is left, the top is popped and the walk resumes at the
                // new top.
                while (!stack.empty()) {
                    if (steps++ % interval == 0 && scope.isStarted()) {
                        ms::progressWorking();
                        if (scope.isCancelRequested()) return false;
                    }
                    grid.findConnectedCells(current, neighbours, crossFaults, true);
                    bool accepted = false;
                    for (const Index3& n : neighbours) {
                        if (n.i < 0 || n.j < 0 || n.k < 0 || n.i >= size.i || n.j >= size.j || n.k >= size.k) continue;
                        // Neighbours in layers beyond the zone vector are excluded, as are those
                        // in another zone.
                        if (!crossZones &&
                            (n.k >= static_cast<int>(zones_->size()) || (*zones_)[static_cast<size_t>(n.k)] != zone))
                            continue;
                        const int u = output->getCellIndex(n);
                        // A neighbour joins the region only when it has exactly the start cell's
                        // input value.
                        if (visited->isCellDefAt(u) || (useFilter && !filter_.isFilterDef(u)) ||
                            input->getVirtualIntAt(u) != v)
                            continue;
                        visited->setCellDefAt(u, true);
                        volume += cellVolume(n, hit);
                        output->setIntAt(u, c);
                        stack.push_back(u);
                        current = n;
                        accepted = true;
                        break;
                    }
                    if (accepted) continue;
                    stack.pop_back();
                    if (!stack.empty()) {
                        const int64_t top = stack.back();
                        // Decodes the linear index as i + size.i * (j + size.j * k); with a size
                        // of 10 by 20, index 2345 gives i 5, j 14 and k 11.
                        current = Index3(static_cast<int>(top % size.i), static_cast<int>((top % layerSize) / size.i),
                                         static_cast<int>(top / layerSize));
                    }
                }
                // Without seeds every region is kept; with seeds a region is kept when its
                // crossing result matches indexConnected. A region that is not kept stays labelled
                // and becomes UNDEF_INT in the second pass.
                if (!useSeeds || hit == indexConnected) {
                    volumes.push_back(volume);
                    labels.push_back(c);
                }
            }

    // Largest first: a stable ascending sort reversed, so that of equal volumes the later region comes first.
    std::vector<size_t> order(labels.size());
    // Example: volumes 5, 8 and 5 for regions 0, 1 and 2 sort ascending to 0, 2, 1 and reverse to
    // 1, 2, 0. So region 1 gets number 0, region 2 number 1 and region 0 number 2.
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return volumes[a] < volumes[b]; });
    std::reverse(order.begin(), order.end());
    std::unordered_map<int, size_t> position;
    for (size_t p = 0; p < order.size(); ++p) position.emplace(labels[order[p]], p);

    for (int i = 0; i < ni; ++i)
        for (int j = 0; j < nj; ++j)
            for (int k = kFirst; k <= kLast; ++k) {
                if (!scope.progress()) return false;
                const int c = output->getCellIndex(Index3(i, j, k));
                // Only the cells of a region are rewritten; all other cells keep their values.
                if (!visited->isCellDefAt(c)) continue;
                const auto found = position.find(output->getIntAt(c));
                int number = UNDEF_INT;
                if (found != position.end()) {
                    const size_t p = found->second;
                    // Example: a number limit of 3 keeps numbers 0 to 2. A region below the size
                    // limit is dropped, while one equal to it is kept.
                    const bool dropped = (useNumberLimit && static_cast<int64_t>(p) >= numberLimit) ||
                                         (useSizeLimit && volumes[order[p]] < sizeLimit);
                    if (!dropped) number = static_cast<int>(p);
                }
                output->setIntAt(c, number);
            }
    // The run's result is the answer of a final progress report, since the loops treat a false
    // report as a cancel.
    return scope.progress(0);
}
