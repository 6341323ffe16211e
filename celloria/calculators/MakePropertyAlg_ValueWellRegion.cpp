/*
 * Builds well regions in three passes, each of which can be cancelled through its
 * AdaptiveProgressScope. execute first clears the property and takes the wells and their region
 * numbers from the settings. For each well it then collects the centres of the well's cells and an
 * x-y box around them. Next, for each cell the iterator yields, it picks the nearest well within
 * the region distance. Overlaps either merge region numbers through regionOf and the merged map,
 * resolved over all cells in a final pass, or are cut at the nearer well when overlapTruncate is
 * set.
 */
#include "celloria/calculators/MakePropertyAlg_ValueWellRegion.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/Property.h"
#include "host/base/DataLocator.h"
#include "host/grid3d/AllCellItr3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PolygonInCells.h"
#include "host/util/AdaptiveProgressScope.h"
#include "host/util/Messages.h"

namespace {

// The centres of one well's cells and the x-y box that covers them widened by the region distance.
struct WellRegionCentres {
    std::vector<Vertex3> centres;
    bool hasBox = false;
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;

    // The first centre sets the box and each later one widens it by r on all four sides. For
    // example, centre (10, 20) with r 5 gives x 5 to 15 and y 15 to 25.
    void add(const Vertex3& c, double r) {
        centres.push_back(c);
        if (!hasBox) {
            x0 = c.x - r, x1 = c.x + r, y0 = c.y - r, y1 = c.y + r;
            hasBox = true;
            return;
        }
        x0 = std::min(x0, c.x - r), x1 = std::max(x1, c.x + r);
        y0 = std::min(y0, c.y - r), y1 = std::max(y1, c.y + r);
    }
    // A well with no centres has no box, so it is never a candidate for any cell.
    bool boxHolds(const Vertex3& c) const { return hasBox && c.x >= x0 && c.x <= x1 && c.y >= y0 && c.y <= y1; }
};

}  // namespace

MakePropertyAlg_ValueWellRegion::~MakePropertyAlg_ValueWellRegion() = default;

bool MakePropertyAlg_ValueWellRegion::getDistance(const Vertex3& point, const std::vector<Vertex3>& centres,
                                                  double& result) {
    result = 0.0;
    for (size_t n = 0; n < centres.size(); ++n) {
        const double d = distance(point, centres[n]);
        // n == 0 seeds the minimum with the first distance; an empty list leaves the result at 0
        // and returns false.
        if (n == 0 || d < result) result = d;
    }
    return !centres.empty();
}

bool MakePropertyAlg_ValueWellRegion::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    for (int n = 0; n < property->getNoCells(); ++n) property->setVirtualAt(n, UNDEF_FLOAT);
    std::vector<MakePropertyStyle::WellRegionParam> wells;
    if (!settings->findWellRegionParams(getProjectDataLocator(&getGrid()), wells)) return false;
    const PillarGrid2& grid = getGrid();
    const int count = static_cast<int>(wells.size());
    // regionDistance is unsigned. At 0 the strict test r > d fails for every cell, so all cells
    // stay undefined.
    const double r = static_cast<double>(settings->regionDistance.get());
    const bool truncate = settings->overlapTruncate();
    const bool sectionsOnly = settings->connectedSectionsOnly();

    std::vector<WellRegionCentres> centres(static_cast<size_t>(count));
    {
        AdaptiveProgressScope scope(count, 0.2, 2.0, true, CString("Analyzing Wells..."), false, false);
        for (int i = 0; i < count; ++i) {
            const MakePropertyStyle::WellRegionParam& well = wells[static_cast<size_t>(i)];
            std::vector<Index3> cells;
            // Section cells replace the trace only when the well has them; otherwise the trace is
            // cut into cells as for any other well.
            if (sectionsOnly && well.hasSectionCells) {
                cells.assign(well.sectionCells.begin(), well.sectionCells.end());
            } else {
                shared::Ptr<PolygonInCells> pieces = PolygonInCells::create();
                if (pieces->makePolygonInCell(domain_, well.polygon.get(), false, &grid))
                    for (int p = 0; p < pieces->getSize(); ++p) {
                        const PolygonInCell* piece = pieces->getAt(p);
                        if (piece->isTrace() && piece->getCell().isDef()) cells.push_back(piece->getCell());
                    }
            }
            Cell3 geometry;
            for (const Index3& cell : cells)
                if (grid.findCell3(cell, geometry, true)) centres[static_cast<size_t>(i)].add(geometry.getCenter(), r);
            // A cancel here returns before any cell has been written beyond the clearing.
            if (!scope.progress()) return false;
        }
    }

    // The current region number of each well, and the numbers merged away (old -> the one that replaced it).
    std::vector<int> regionOf(static_cast<size_t>(count));
    // Each well starts with its own number. Merges rewrite these entries, so cells visited later
    // see the surviving number directly.
    for (int i = 0; i < count; ++i) regionOf[static_cast<size_t>(i)] = wells[static_cast<size_t>(i)].regionNumber;
    std::map<int, int> merged;
    const DefGrid3* cells = grid.getDefCellGrid();  // none: no cell is walked
    const Index3 size = grid.getCell3Size();
    const int total = size.i * size.j * size.k;
    {
        AdaptiveProgressScope scope(total, 0.2, 2.0, true, CString("Creating Well region property..."), false, false);
        std::vector<std::pair<double, int>> candidates;
        Cell3 geometry;
        Index3 cell;
        for (AllCellItr3 it(cells, false); it.next(cell);) {
            if (grid.findCell3(cell, geometry, true)) {
                const Vertex3 c = geometry.getCenter();
                candidates.clear();
                for (int n = 0; n < count; ++n) {
                    const WellRegionCentres& well = centres[static_cast<size_t>(n)];
                    double d = 0.0;
                    if (well.boxHolds(c) && getDistance(c, well.centres, d)) candidates.emplace_back(d, n);
                }
                // stable_sort keeps the list order among equal distances, so a tie goes to the
                // well listed first.
                std::stable_sort(candidates.begin(), candidates.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                // Only the nearest well writes the cell. Example: with r 100 and distances 40 to
                // well A (number 1) and 70 to well B (number 2), the cell gets 1, and without
                // truncation 2 is merged into 1.
                if (!candidates.empty() && r > candidates.front().first) {
                    const int f = regionOf[static_cast<size_t>(candidates.front().second)];
                    property->setAtCell(cell, static_cast<float>(f));
                    if (!truncate)
                        for (size_t m = 1; m < candidates.size() && r > candidates[m].first; ++m) {
                            const int g = regionOf[static_cast<size_t>(candidates[m].second)];
                            if (g == f) continue;
                            // Every well still carrying g is renumbered to f. Cells written with g
                            // before this point are corrected by the final pass.
                            merged[g] = f;
                            for (int& number : regionOf)
                                if (number == g) number = f;
                        }
                }
            }
            if (!scope.progress()) return false;
        }
    }

    if (!truncate) {
        AdaptiveProgressScope scope(total, 0.2, 2.0, true, CString("Merging regions..."), false, false);
        Index3 cell;
        for (AllCellItr3 it(cells, false); it.next(cell);) {
            const float value = property->getAtCell(cell);
            if (isDef(value)) {
                // Cells hold region numbers written as floats, so the cast recovers the integer.
                const int old = static_cast<int>(value);
                int v = old;
                // A number is merged away once, into one that still exists then: the chain ends.
                for (size_t steps = 0; steps <= merged.size(); ++steps) {
                    const auto next = merged.find(v);
                    if (next == merged.end()) break;
                    v = next->second;
                }
                if (v != old) property->setAtCell(cell, static_cast<float>(v));
            }
            if (!scope.progress()) return false;
        }
    }
    ms::progress(CString("Create Well region property...Done"));
    ms::progress(100, 100);
    return true;
}
