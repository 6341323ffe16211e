#include "celloria/dataanalysis/DAVariogramAlgWells.h"

#include <algorithm>
#include <cmath>

#include "celloria/dataanalysis/DACellCenterBuffer.h"
#include "celloria/dataanalysis/DAVariogramSearchBody.h"
#include "celloria/properties/CellValues.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/geostat/VariogramFinder.h"
#include "host/grid2d/SortPosGrid2.h"
#include "host/pillargrid/PillarGrid2.h"

namespace {
bool isDefBox(const Window3& b) {
    return isDef(b.lo.x) && isDef(b.lo.y) && isDef(b.lo.z) && isDef(b.hi.x) && isDef(b.hi.y) && isDef(b.hi.z);
}
int noRecords(const LogsInCells* logs, int well) {
    const LogInCells* w = logs->getAt(well);
    return w ? w->getSize() : 0;
}
// The bounding box of the defined points; undefined without one.
struct BoxBuilder {
    Window3 box;
    bool any = false;
    void add(const Vertex3& p) {
        if (!isDef(p.x) || !isDef(p.y) || !isDef(p.z)) return;
        if (!any) {
            box = Window3(p, p);
            any = true;
            return;
        }
        box.lo = Vertex3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
        box.hi = Vertex3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
    }
};
}  // namespace

DAVariogramAlg_WellData::DAVariogramAlg_WellData(VariogramFinder* finder, const DAVariogramSearchBody* body,
                                                 const PropertyFilter* filter, const Property* property,
                                                 const LogsInCells* logs, const PillarGrid2* grid,
                                                 const IntVector& zoneOfLayer, bool insideZone)
    : DAVariogramAlg(finder, body, filter, property, grid, zoneOfLayer, insideZone), logs_(logs) {}

DAVariogramAlg_WellData::~DAVariogramAlg_WellData() = default;

bool DAVariogramAlg_WellData::isOk() const { return DAVariogramAlg::isOk() && logs_; }

bool DAVariogramAlg_WellData::prepare(Index& index, std::vector<Window3> wellBoxes,
                                      const std::vector<std::vector<double>>& recordLow,
                                      const std::vector<std::vector<double>>& recordHigh, CCriticalSection* cancelLock,
                                      bool* cancel) const {
    const size_t noWells = wellBoxes.size();
    // The well index over the union of the defined boxes, widened by 1 % of its extent.
    BoxBuilder all;
    for (const Window3& b : wellBoxes)
        if (isDefBox(b)) {
            all.add(b.lo);
            all.add(b.hi);
        }
    if (all.any) {
        const Vertex3 margin = (all.box.hi - all.box.lo) * 0.01;
        const Window2 extent(Vertex2(all.box.lo.x - margin.x, all.box.lo.y - margin.y),
                             Vertex2(all.box.hi.x + margin.x, all.box.hi.y + margin.y));
        index.wells = std::make_unique<SortPosGrid2>();
        index.wells->initialize(extent, 50, 50);
        for (size_t w = 0; w < noWells; ++w)
            if (isDefBox(wellBoxes[w]))
                index.wells->append(Window2(Vertex2(wellBoxes[w].lo.x, wellBoxes[w].lo.y),
                                            Vertex2(wellBoxes[w].hi.x, wellBoxes[w].hi.y)),
                                    static_cast<int>(w));
    }
    index.boxes = std::move(wellBoxes);

    // Running minimum of the lowest z from the first record, running maximum of the highest z to the last:
    // both never grow along the well, whatever its course, so that they can be searched by halving.
    index.lower.assign(noWells, {});
    index.upper.assign(noWells, {});
    index.whole.assign(noWells, true);
    for (size_t w = 0; w < noWells; ++w) {
        std::vector<double>& lower = index.lower[w];
        lower = recordLow[w];
        double running = UNDEF_DOUBLE;
        for (double& z : lower) {
            if (isCancelSet(cancelLock, cancel)) return false;
            if (!isDef(z)) continue;
            running = isDef(running) ? std::min(running, z) : z;
            z = running;
        }
    }
    for (size_t w = 0; w < noWells; ++w) {
        if (isCancelSet(cancelLock, cancel)) return false;
        std::vector<double>& upper = index.upper[w];
        upper = recordHigh[w];
        double running = UNDEF_DOUBLE;
        for (auto z = upper.rbegin(); z != upper.rend(); ++z) {
            if (!isDef(*z)) continue;
            running = isDef(running) ? std::max(running, *z) : *z;
            *z = running;
        }
        const std::vector<double>& lower = index.lower[w];
        const size_t n = lower.size();
        index.whole[w] =
            n < 2 || !isDef(lower.front()) || !isDef(lower.back()) || !isDef(upper.front()) || !isDef(upper.back());
        if (index.whole[w]) continue;
        // Fill undefined entries from their neighbours (lower forward, upper backward) so that the halving
        // lands on defined entries only.
        std::vector<double>& lowerFilled = index.lower[w];
        for (size_t r = 1; r < n; ++r)
            if (!isDef(lowerFilled[r])) lowerFilled[r] = lowerFilled[r - 1];
        for (size_t r = n - 1; r-- > 0;)
            if (!isDef(upper[r])) upper[r] = upper[r + 1];
    }
    return true;
}

bool DAVariogramAlg_WellData::findWells(const Index& index, const Window3& box, IntVector& wells) const {
    wells.clear();
    if (!index.wells) return false;
    return index.wells->findIndices(Window2(Vertex2(box.lo.x, box.lo.y), Vertex2(box.hi.x, box.hi.y)), wells, nullptr,
                                    true);
}

void DAVariogramAlg_WellData::findRecordRange(const Index& index, int well, double zlow, double zhigh, int& first,
                                              int& last) const {
    const std::vector<double>& lower = index.lower[static_cast<size_t>(well)];
    const std::vector<double>& upper = index.upper[static_cast<size_t>(well)];
    const int n = static_cast<int>(lower.size());
    if (index.whole[static_cast<size_t>(well)]) {
        first = 0;
        last = n - 1;
        return;
    }
    // Both arrays never grow: the records before `first` lie wholly above zhigh, those after `last` wholly
    // below zlow.
    first = static_cast<int>(std::partition_point(lower.begin(), lower.end(), [&](double z) { return z > zhigh; }) -
                             lower.begin());
    last = static_cast<int>(std::partition_point(upper.begin(), upper.end(), [&](double z) { return z >= zlow; }) -
                            upper.begin()) -
           1;
}

bool DAVariogramAlg_WellData::isEligible(const LogInCell& record) const {
    const int index = grid_->getCellIndex(record.getCell());
    if (index < 0) return false;
    return filter_->isInsideZone(record.getCell().k) && filter_->isFilterDef(index);
}

bool DAVariogramAlg_WellData::passesZone(const LogInCell& record, int z1) const {
    if (!insideZone_) return true;
    // A record outside the grid has no zone (and is no candidate).
    const int k = record.getCell().k;
    return k >= 0 && k < grid_->getNoCellsK() && zoneOf(k) == z1;
}

int DAVariogramAlg_WellData::datumZone(const LogInCell& record) const {
    return insideZone_ ? zoneOf(record.getCell().k) : 0;
}

bool DAVariogramAlg_WellData::isSameCell(const LogInCell& a, const LogInCell& b) const {
    return a.getCell() == b.getCell();
}

bool DAVariogramAlg_Logs::execute(CCriticalSection* cancelLock, bool* cancel) {
    if (!hasValidInputs()) return false;
    const int noWells = logs_->getSize();
    std::vector<Window3> boxes(static_cast<size_t>(noWells));
    std::vector<std::vector<double>> low(static_cast<size_t>(noWells)), high(static_cast<size_t>(noWells));
    for (int w = 0; w < noWells; ++w) {
        const LogInCells* well = logs_->getAt(w);
        if (!well) continue;
        boxes[static_cast<size_t>(w)] = well->getLimit();
        for (int r = 0; r < well->getSize(); ++r) {
            const LogInCell& record = well->getAt(r);
            double lo = UNDEF_DOUBLE, hi = UNDEF_DOUBLE;
            for (int s = 0; s < record.getSize(); ++s) {
                const double z = record.getVertexAt(s).z;
                if (!isDef(z)) continue;
                lo = isDef(lo) ? std::min(lo, z) : z;
                hi = isDef(hi) ? std::max(hi, z) : z;
            }
            low[static_cast<size_t>(w)].push_back(lo);
            high[static_cast<size_t>(w)].push_back(hi);
        }
    }
    Index index;
    if (!prepare(index, std::move(boxes), low, high, cancelLock, cancel)) return false;
    reset();
    if (discrete_) {
        for (int w = 0; w < noWells; ++w)
            for (int r = 0; r < noRecords(logs_, w); ++r) {
                const LogInCell& record = logs_->getAt(w)->getAt(r);
                if (!isEligible(record)) continue;
                for (int s = 0; s < record.getSize(); ++s)
                    if (isDef(record.getValueAt(s))) {
                        CSingleLock lock(&finderLock_, TRUE);
                        finder_->addValue(record.getValueAt(s));
                    }
            }
    }

    IntVector wells;
    for (int i = 0; i < noWells; ++i) {
        const int nr = noRecords(logs_, i);
        for (int j = 0; j < nr; ++j) {
            const LogInCell& datum = logs_->getAt(i)->getAt(j);
            if (!isEligible(datum)) continue;
            const int z1 = datumZone(datum);
            const int ns = datum.getSize();
            for (int l = 0; l < ns; ++l) {
                const float a = datum.getValueAt(l);
                if (!isDef(a)) continue;
                const Vertex3 p1 = datum.getVertexAt(l);
                Window3 box;
                body_->findLimit(box, p1);
                if (!findWells(index, box, wells)) continue;
                setProgress(((static_cast<double>(l) / ns) / nr + static_cast<double>(j) / nr + i) / noWells);
                for (const int w : wells) {
                    int first, last;
                    findRecordRange(index, w, box.lo.z, box.hi.z, first, last);
                    for (int m = first; m <= last; ++m) {
                        const LogInCell& candidate = logs_->getAt(w)->getAt(m);
                        if (!passesZone(candidate, z1) || !isEligible(candidate)) continue;
                        if (isCancelSet(cancelLock, cancel)) return false;
                        CSingleLock lock(&finderLock_, TRUE);
                        for (int s = 0; s < candidate.getSize(); ++s) {
                            const float b = candidate.getValueAt(s);
                            if (!isDef(b)) continue;
                            const Vertex3 p2 = candidate.getVertexAt(s);
                            if (!body_->contains(p2, p1)) continue;
                            const double d = distance(p1, p2);
                            if (d != 0.0) finder_->addPair(b, a, &d);
                        }
                    }
                }
            }
        }
    }
    return true;
}

namespace {
// The well boxes and record z values from the buffer's kept centres.
void keptExtents(const LogsInCells* logs, const DACellCenterBuffer_Upscaled& buffer, std::vector<Window3>& boxes,
                 std::vector<std::vector<double>>& z) {
    const int noWells = logs->getSize();
    boxes.assign(static_cast<size_t>(noWells), Window3());
    z.assign(static_cast<size_t>(noWells), {});
    for (int w = 0; w < noWells; ++w) {
        BoxBuilder box;
        for (int r = 0; r < noRecords(logs, w); ++r) {
            const Vertex3& c = buffer.getKeptCenter(w, r);
            box.add(c);
            z[static_cast<size_t>(w)].push_back(isDef(c.z) ? c.z : UNDEF_DOUBLE);
        }
        if (box.any) boxes[static_cast<size_t>(w)] = box.box;
    }
}
}  // namespace

bool DAVariogramAlg_LogsSimbox::execute(CCriticalSection* cancelLock, bool* cancel) {
    if (!hasValidInputs()) return false;
    const int noWells = logs_->getSize();
    DACellCenterBuffer_Upscaled buffer(filter_, grid_, logs_, true, zoneOfLayer_);
    std::vector<Window3> boxes;
    std::vector<std::vector<double>> z;
    keptExtents(logs_, buffer, boxes, z);
    Index index;
    if (!prepare(index, std::move(boxes), z, z, cancelLock, cancel)) return false;
    reset();

    // The centre of an eligible record's cell; undefined otherwise.
    auto centreOf = [&](const LogInCell& record) {
        if (!isEligible(record)) return Vertex3::undef();
        return *buffer.getCenter(grid_->getCellIndex(record.getCell()), record.getCell(), grid_);
    };
    IntVector wells;
    if (discrete_) {
        for (int w = 0; w < noWells; ++w)
            for (int r = 0; r < noRecords(logs_, w); ++r) {
                const LogInCell& record = logs_->getAt(w)->getAt(r);
                const Vertex3 p = centreOf(record);
                if (!isAnyDef(p)) continue;
                Window3 box;
                body_->findLimit(box, p);
                if (!findWells(index, box, wells)) continue;
                buffer.reset();
                for (int s = 0; s < record.getSize(); ++s)
                    if (isDef(record.getValueAt(s))) {
                        CSingleLock lock(&finderLock_, TRUE);
                        finder_->addValue(record.getValueAt(s));
                    }
            }
    }

    for (int i = 0; i < noWells; ++i) {
        const int nr = noRecords(logs_, i);
        for (int j = 0; j < nr; ++j) {
            const LogInCell& datum = logs_->getAt(i)->getAt(j);
            const Vertex3 p1 = centreOf(datum);
            if (!isAnyDef(p1)) continue;
            Window3 box;
            body_->findLimit(box, p1);
            if (!findWells(index, box, wells)) continue;
            const int z1 = datumZone(datum);
            buffer.reset();
            const int ns = datum.getSize();
            for (int m = 0; m < ns; ++m) {
                const float a = datum.getValueAt(m);
                if (!isDef(a)) continue;
                setProgress(((static_cast<double>(m) / ns) / nr + static_cast<double>(j) / nr + i) / noWells);
                for (const int w : wells) {
                    int first, last;
                    findRecordRange(index, w, box.lo.z, box.hi.z, first, last);
                    for (int r = first; r <= last; ++r) {
                        const LogInCell& candidate = logs_->getAt(w)->getAt(r);
                        if (!passesZone(candidate, z1) || isSameCell(candidate, datum)) continue;
                        const Vertex3 p2 = centreOf(candidate);
                        if (!isAnyDef(p2) || !body_->contains(p2, p1)) continue;
                        const double d = distance(p1, p2);
                        if (isCancelSet(cancelLock, cancel)) return false;
                        CSingleLock lock(&finderLock_, TRUE);
                        for (int s = 0; s < candidate.getSize(); ++s) {
                            const float b = candidate.getValueAt(s);
                            if (isDef(b)) finder_->addPair(b, a, &d);
                        }
                    }
                }
            }
        }
    }
    return true;
}

bool DAVariogramAlg_Upscaled::execute(CCriticalSection* cancelLock, bool* cancel) {
    if (!hasValidInputs()) return false;
    const int noWells = logs_->getSize();
    DACellCenterBuffer_Upscaled buffer(filter_, grid_, logs_, isSimbox(), zoneOfLayer_);
    std::vector<Window3> boxes;
    std::vector<std::vector<double>> z;
    keptExtents(logs_, buffer, boxes, z);
    Index index;
    if (!prepare(index, std::move(boxes), z, z, cancelLock, cancel)) return false;
    reset();

    // The property value of an eligible record's cell; undefined otherwise.
    auto valueOf = [&](const LogInCell& record) {
        if (!isEligible(record)) return UNDEF_FLOAT;
        const float v = property_->getVirtualAt(grid_->getCellIndex(record.getCell()));
        return isDef(v) ? v : UNDEF_FLOAT;
    };
    if (discrete_) {
        for (int w = 0; w < noWells; ++w)
            for (int r = 0; r < noRecords(logs_, w); ++r) {
                const float v = valueOf(logs_->getAt(w)->getAt(r));
                if (!isDef(v)) continue;
                CSingleLock lock(&finderLock_, TRUE);
                finder_->addValue(v);
            }
    }

    IntVector wells;
    for (int i = 0; i < noWells; ++i) {
        const int nr = noRecords(logs_, i);
        for (int j = 0; j < nr; ++j) {
            const LogInCell& datum = logs_->getAt(i)->getAt(j);
            const float a = valueOf(datum);
            if (!isDef(a)) continue;
            const Vertex3 p1 = buffer.getKeptCenter(i, j);
            if (!isAnyDef(p1)) continue;
            Window3 box;
            body_->findLimit(box, p1);
            if (!findWells(index, box, wells)) continue;
            setProgress((static_cast<double>(j) / nr + i) / noWells);
            buffer.reset();
            const int z1 = datumZone(datum);
            for (const int w : wells) {
                if (isCancelSet(cancelLock, cancel)) return false;
                int first, last;
                findRecordRange(index, w, box.lo.z, box.hi.z, first, last);
                CSingleLock lock(&finderLock_, TRUE);
                for (int r = first; r <= last; ++r) {
                    const LogInCell& candidate = logs_->getAt(w)->getAt(r);
                    if (!passesZone(candidate, z1) || isSameCell(candidate, datum)) continue;
                    const float b = valueOf(candidate);
                    if (!isDef(b)) continue;
                    const Vertex3& p2 = buffer.getKeptCenter(w, r);
                    if (!isAnyDef(p2) || !body_->contains(p2, p1)) continue;
                    const double d = distance(p1, p2);
                    finder_->addPair(b, a, &d);
                }
            }
        }
    }
    return true;
}
