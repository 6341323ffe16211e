/*
 * Pair searches over well data: raw log samples, upscaled cell values of well records in grid or
 * simbox coordinates, and log samples placed at simbox cell centres. The record searches keep one
 * centre per record in a DACellCenterBuffer_Upscaled. From these they derive well boxes and record
 * z values, and prepare an Index. findWells and findRecordRange use it to narrow each datum's
 * candidates to overlapping wells and a contiguous record range. The raw-log search instead
 * buckets every sample in a LogSampleIndex. Each search clears the finder after its preparation,
 * adds values when discrete, then polls cancel and adds pairs under the finder lock once per
 * datum.
 */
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
// A box counts only if all six of its coordinates are defined; wells without such a box are left
// out of the well index.
bool isDefBox(const Window3& b) {
    return isDef(b.lo.x) && isDef(b.lo.y) && isDef(b.lo.z) && isDef(b.hi.x) && isDef(b.hi.y) && isDef(b.hi.z);
}
// A null well counts as having no records, so every loop over its records is skipped.
int noRecords(const LogsInCells* logs, int well) {
    const LogInCells* w = logs->getAt(well);
    return w ? w->getSize() : 0;
}
// The bounding box of the defined points; undefined without one.
struct BoxBuilder {
    // The box is meaningful only once any is true; before that it holds its default.
    Window3 box;
    bool any = false;
    void add(const Vertex3& p) {
        // A point with any undefined coordinate does not enter the box.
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
    // The boxes are taken by value so that they can be moved into the index at the end.
    const size_t noWells = wellBoxes.size();
    // The well index over the union of the defined boxes, widened by 1 % of its extent.
    BoxBuilder all;
    for (const Window3& b : wellBoxes)
        if (isDefBox(b)) {
            all.add(b.lo);
            all.add(b.hi);
        }
    if (all.any) {
        // With boxes spanning x from 1000 to 3000, the margin is 20 and the index covers 980 to
        // 3020. If every box is one point, the margin is zero.
        const Vertex3 margin = (all.box.hi - all.box.lo) * 0.01;
        const Window2 extent(Vertex2(all.box.lo.x - margin.x, all.box.lo.y - margin.y),
                             Vertex2(all.box.hi.x + margin.x, all.box.hi.y + margin.y));
        index.wells = std::make_unique<SortPosGrid2>();
        // The 2D well index has 50 x 50 bins over the widened extent, and each well's x-y box is
        // stored under its well number.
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
    // Every well starts as whole, meaning findRecordRange returns all of its records.
    index.whole.assign(noWells, true);
    for (size_t w = 0; w < noWells; ++w) {
        std::vector<double>& lower = index.lower[w];
        lower = recordLow[w];
        double running = UNDEF_DOUBLE;
        for (double& z : lower) {
            // The lower pass polls cancel once per record and the upper pass once per well; a
            // cancel returns false with the index half built.
            if (isCancelSet(cancelLock, cancel)) return false;
            // Undefined entries stay undefined here and are filled below once the well is known to
            // have defined ends.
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
        // A well with fewer than 2 records, or with an undefined first or last entry in either
        // array, stays whole. Halving could land on undefined values there.
        index.whole[w] =
            n < 2 || !isDef(lower.front()) || !isDef(lower.back()) || !isDef(upper.front()) || !isDef(upper.back());
        if (index.whole[w]) continue;
        // Fill undefined entries from their neighbours (lower forward, upper backward) so that the halving
        // lands on defined entries only.
        std::vector<double>& lowerFilled = index.lower[w];
        // The forward fill copies the previous entry, so with a defined first entry every entry
        // becomes defined and the array still never increases.
        for (size_t r = 1; r < n; ++r)
            if (!isDef(lowerFilled[r])) lowerFilled[r] = lowerFilled[r - 1];
        // The loop runs r from n - 2 down to 0, copying the entry after it, so a defined last
        // entry fills every gap before it.
        for (size_t r = n - 1; r-- > 0;)
            if (!isDef(upper[r])) upper[r] = upper[r + 1];
    }
    return true;
}

bool DAVariogramAlg_WellData::findWells(const Index& index, const Window3& box, IntVector& wells) const {
    wells.clear();
    if (!index.wells) return false;
    // Wells are matched by their x-y boxes only; z is narrowed per record by findRecordRange.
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

// A cell index below 0 marks an undefined or outside cell, which is never eligible; this check
// comes before the filter is asked.
bool DAVariogramAlg_WellData::isEligible(const LogInCell& record) const {
    const int index = grid_->getCellIndex(record.getCell());
    if (index < 0) return false;
    return filter_->isInsideZone(record.getCell().k) && filter_->isFilterDef(index);
}

// Without inside zone every record passes. With it, the candidate's layer must lie in the grid and
// share the datum's zone.
bool DAVariogramAlg_WellData::passesZone(const LogInCell& record, int z1) const {
    if (!insideZone_) return true;
    // A record outside the grid has no zone (and is no candidate).
    const int k = record.getCell().k;
    return k >= 0 && k < grid_->getNoCellsK() && zoneOf(k) == z1;
}

// Without inside zone every datum has zone 0, so zone comparisons always match. The callers here
// reach this only for eligible records.
int DAVariogramAlg_WellData::datumZone(const LogInCell& record) const {
    return insideZone_ ? zoneOf(record.getCell().k) : 0;
}

// Two records of the same cell never form a pair, even from different wells.
bool DAVariogramAlg_WellData::isSameCell(const LogInCell& a, const LogInCell& b) const {
    return a.getCell() == b.getCell();
}

namespace {

// The samples of a raw-log search: every defined value at a defined position of an eligible record (the
// data), kept in buckets over x and y, each bucket in increasing z, for the candidates of a search box.
class LogSampleIndex {
public:
    // One log sample with its position, its value and the zone of its record, so zone and
    // eligibility need no lookup per pair.
    struct Sample {
        Vertex3 p;
        float value;
        int zone;  // the zone of the record's layer with inside zone, else 0
    };

    // The caller fills this vector; build consumes it and leaves it empty.
    std::vector<Sample> data;

    // Buckets about a quarter of the search box wide, at most about two for each sample.
    void build(const Window3& bodyLimit) {
        // With no samples nothing is built, sorted_ stays empty and forEachCandidate returns at
        // once.
        if (data.empty()) return;
        Window2 extent(Vertex2(data[0].p.x, data[0].p.y), Vertex2(data[0].p.x, data[0].p.y));
        for (const Sample& s : data) {
            extent.lo = Vertex2(std::min(extent.lo.x, s.p.x), std::min(extent.lo.y, s.p.y));
            extent.hi = Vertex2(std::max(extent.hi.x, s.p.x), std::max(extent.hi.y, s.p.y));
        }
        origin_ = extent.lo;
        const double spanX = extent.hi.x - extent.lo.x, spanY = extent.hi.y - extent.lo.y;
        const double boxX = std::fabs(bodyLimit.hi.x - bodyLimit.lo.x),
                     boxY = std::fabs(bodyLimit.hi.y - bodyLimit.lo.y);
        // A zero, undefined or infinite box width falls back to the whole span, which gives one
        // bucket. A zero span then gives size 0, which clampBucket maps to bucket 0.
        sizeX_ = boxX > 0.0 && std::isfinite(boxX) ? boxX / 4.0 : spanX;
        sizeY_ = boxY > 0.0 && std::isfinite(boxY) ? boxY / 4.0 : spanY;
        // The bucket count is capped: 1000 samples allow 2016 buckets. A 10000 x 10000 span with a
        // 400-wide box starts at size 100, giving 101 x 101 buckets. Doubling to 200 gives 51 x 51
        // = 2601, still too many, so size 400 gives 26 x 26 = 676.
        const double most = 2.0 * static_cast<double>(data.size()) + 16.0;
        for (;;) {
            const double ni = sizeX_ > 0.0 ? std::floor(spanX / sizeX_) + 1.0 : 1.0;
            const double nj = sizeY_ > 0.0 ? std::floor(spanY / sizeY_) + 1.0 : 1.0;
            if (ni * nj <= most) {
                nbi_ = static_cast<int>(ni);
                nbj_ = static_cast<int>(nj);
                break;
            }
            sizeX_ *= 2.0;
            sizeY_ *= 2.0;
        }
        std::vector<int> bucket(data.size());
        // This is a counting sort: each bucket's count goes into the slot after it, and the prefix
        // sum turns counts into start offsets. That is why the vector has one more entry than
        // there are buckets.
        start_.assign(static_cast<size_t>(nbi_) * static_cast<size_t>(nbj_) + 1, 0);
        for (size_t n = 0; n < data.size(); ++n) {
            bucket[n] = bucketI(data[n].p.x) + nbi_ * bucketJ(data[n].p.y);
            ++start_[static_cast<size_t>(bucket[n]) + 1];
        }
        for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
        std::vector<int> order(data.size());
        // next holds each bucket's write cursor, starting at the bucket's start offset.
        std::vector<int> next(start_.begin(), start_.end() - 1);
        for (size_t n = 0; n < data.size(); ++n)
            order[static_cast<size_t>(next[static_cast<size_t>(bucket[n])]++)] = static_cast<int>(n);
        for (size_t b = 0; b + 1 < start_.size(); ++b)
            std::sort(order.begin() + start_[b], order.begin() + start_[b + 1], [&](int u, int v) {
                const double zu = data[static_cast<size_t>(u)].p.z, zv = data[static_cast<size_t>(v)].p.z;
                return zu < zv || (zu == zv && u < v);
            });
        sorted_.resize(data.size());
        z_.resize(data.size());
        for (size_t n = 0; n < order.size(); ++n) {
            sorted_[n] = data[static_cast<size_t>(order[n])];
            z_[n] = sorted_[n].p.z;
        }
        // The unsorted samples are released here; only sorted_ and z_ are used after build.
        data = std::vector<Sample>();
    }

    // The samples bucket by bucket, each bucket in increasing z: neighbours in space are neighbours here.
    const std::vector<Sample>& getSorted() const { return sorted_; }

    // Visits every sample whose bucket overlaps the box and whose z lies in the box's z range.
    template <class Visit>
    void forEachCandidate(const Window3& box, Visit visit) const {
        if (sorted_.empty()) return;
        // Box corners beyond the extent clamp to the edge buckets. Visited samples may therefore
        // lie outside the box in x or y, and the caller rechecks.
        const int i0 = bucketI(box.lo.x), i1 = bucketI(box.hi.x);
        const int j0 = bucketJ(box.lo.y), j1 = bucketJ(box.hi.y);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const size_t b = static_cast<size_t>(j) * static_cast<size_t>(nbi_) + static_cast<size_t>(i);
                const auto first = z_.begin() + start_[b], last = z_.begin() + start_[b + 1];
                // The two bounds select the samples whose z lies in [lo.z, hi.z], ends included,
                // from the bucket's z-sorted slice.
                const auto from = std::lower_bound(first, last, box.lo.z);
                const auto to = std::upper_bound(from, last, box.hi.z);
                for (auto n = from - z_.begin(); n < to - z_.begin(); ++n) visit(sorted_[static_cast<size_t>(n)]);
            }
    }

private:
    static int clampBucket(double offset, double size, int count) {
        // A non-positive or NaN bucket size puts everything in bucket 0.
        if (!(size > 0.0)) return 0;
        const double cell = std::floor(offset / size);
        if (!(cell >= 0.0)) return 0;  // also NaN
        // Offsets past the last bucket clamp to it, so any x or y maps to a valid bucket.
        return cell >= count - 1 ? count - 1 : static_cast<int>(cell);
    }
    int bucketI(double x) const { return clampBucket(x - origin_.x, sizeX_, nbi_); }
    int bucketJ(double y) const { return clampBucket(y - origin_.y, sizeY_, nbj_); }

    Vertex2 origin_{0.0, 0.0};
    double sizeX_ = 0.0;
    double sizeY_ = 0.0;
    int nbi_ = 1;
    int nbj_ = 1;
    std::vector<int> start_;
    std::vector<Sample> sorted_;
    std::vector<double> z_;
};

}  // namespace

bool DAVariogramAlg_Logs::execute(CCriticalSection* cancelLock, bool* cancel) {
    if (!hasValidInputs()) return false;
    const int noWells = logs_->getSize();
    // Eligibility, zone and position are settled once per record and sample here, not per pair.
    LogSampleIndex index;
    for (int w = 0; w < noWells; ++w) {
        if (isCancelSet(cancelLock, cancel)) return false;
        const int nr = noRecords(logs_, w);
        for (int r = 0; r < nr; ++r) {
            const LogInCell& record = logs_->getAt(w)->getAt(r);
            // Ineligible records contribute no samples, so every sample in the index is both a
            // possible datum and a possible candidate.
            if (!isEligible(record)) continue;
            const int zone = datumZone(record);
            const int ns = record.getSize();
            for (int s = 0; s < ns; ++s) {
                const float value = record.getValueAt(s);
                const Vertex3 p = record.getVertexAt(s);
                if (!isDef(value) || !isDef(p.x) || !isDef(p.y) || !isDef(p.z)) continue;
                index.data.push_back(LogSampleIndex::Sample{p, value, zone});
            }
        }
    }
    // The body's limit window sets the bucket size, so one search box spans about four buckets in
    // each direction.
    index.build(body_->getLimit());
    // The finder is cleared only after the samples are gathered; a cancel during gathering leaves
    // the previous results.
    reset();
    if (discrete_) {
        // Discrete values come from every defined value of an eligible record, taking the lock
        // once for all of them. This includes samples at undefined positions, which are not in the
        // index.
        CSingleLock lock(&finderLock_, TRUE);
        for (int w = 0; w < noWells; ++w)
            for (int r = 0; r < noRecords(logs_, w); ++r) {
                const LogInCell& record = logs_->getAt(w)->getAt(r);
                if (!isEligible(record)) continue;
                for (int s = 0; s < record.getSize(); ++s)
                    if (isDef(record.getValueAt(s))) finder_->addValue(record.getValueAt(s));
            }
    }

    // The data in bucket order: the candidates of one datum are mostly those of the one before, still in
    // the cache.
    const std::vector<LogSampleIndex::Sample>& data = index.getSorted();
    // The loop runs over the samples in bucket order, polling cancel once per datum.
    for (size_t n = 0; n < data.size(); ++n) {
        if (isCancelSet(cancelLock, cancel)) return false;
        const LogSampleIndex::Sample& datum = data[n];
        const Vertex3& p1 = datum.p;
        Window3 box;
        body_->findLimit(box, p1);
        setProgress(static_cast<double>(n) / static_cast<double>(data.size()));
        CSingleLock lock(&finderLock_, TRUE);
        index.forEachCandidate(box, [&](const LogSampleIndex::Sample& candidate) {
            const Vertex3& p2 = candidate.p;
            // Buckets are wider than the box, so x and y are rechecked before the body's exact
            // test; samples of another zone are skipped first.
            if (candidate.zone != datum.zone || p2.x < box.lo.x || p2.x > box.hi.x || p2.y < box.lo.y ||
                p2.y > box.hi.y || !body_->contains(p2, p1))
                return;
            const double d = distance(p1, p2);
            // A zero distance skips the datum itself and any sample at the same position.
            if (d != 0.0) finder_->addPair(candidate.value, datum.value, &d);
        });
    }
    return true;
}

namespace {
// The well boxes and record z values from the buffer's kept centres.
void keptExtents(const LogsInCells* logs, const DACellCenterBuffer_Upscaled& buffer, std::vector<Window3>& boxes,
                 std::vector<std::vector<double>>& z) {
    // The z array holds one entry per record: the z of its kept centre, or undefined. A well's box
    // is set only if at least one centre is defined.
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
    // Simbox mode is fixed here, so the kept centres and candidate centres are regular zone-grid
    // centres.
    DACellCenterBuffer_Upscaled buffer(filter_, grid_, logs_, true, zoneOfLayer_);
    std::vector<Window3> boxes;
    std::vector<std::vector<double>> z;
    keptExtents(logs_, buffer, boxes, z);
    Index index;
    // The same z array serves as both low and high bounds, since each record has a single centre
    // point.
    if (!prepare(index, std::move(boxes), z, z, cancelLock, cancel)) return false;
    reset();

    // The centre of an eligible record's cell; undefined otherwise.
    auto centreOf = [&](const LogInCell& record) {
        if (!isEligible(record)) return Vertex3::undef();
        return *buffer.getCenter(grid_->getCellIndex(record.getCell()), record.getCell(), grid_);
    };
    IntVector wells;
    // Discrete values come only from records with a defined centre whose box finds at least one
    // well, taking the finder lock per value.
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
            // The upscaled buffer keeps the base reset, which does nothing, so centres are
            // recomputed for each candidate.
            buffer.reset();
            if (isCancelSet(cancelLock, cancel)) return false;
            CSingleLock lock(&finderLock_, TRUE);
            const int ns = datum.getSize();
            for (int m = 0; m < ns; ++m) {
                const float a = datum.getValueAt(m);
                if (!isDef(a)) continue;
                // With 4 wells, i = 1, 10 records, j = 5, 2 samples and m = 1, progress is ((0.5 /
                // 10) + 0.5 + 1) / 4 = 0.3875.
                setProgress(((static_cast<double>(m) / ns) / nr + static_cast<double>(j) / nr + i) / noWells);
                for (const int w : wells) {
                    int first, last;
                    // The record range depends only on the well and the box, so it is the same for
                    // every sample of the datum.
                    findRecordRange(index, w, box.lo.z, box.hi.z, first, last);
                    for (int r = first; r <= last; ++r) {
                        const LogInCell& candidate = logs_->getAt(w)->getAt(r);
                        if (!passesZone(candidate, z1) || isSameCell(candidate, datum)) continue;
                        const Vertex3 p2 = centreOf(candidate);
                        // The last argument of contains tells the body whether the candidate
                        // follows the datum in (well, record) order.
                        if (!isAnyDef(p2) || !body_->contains(p2, p1, w > i || (w == i && r > j))) continue;
                        const double d = distance(p1, p2);
                        // Each defined sample of the candidate pairs with the datum's sample at
                        // the distance between the two cell centres.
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
    // isSimbox() chooses whether the kept centres are zone-grid or grid centres.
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
            // The datum's position is its kept centre, not a centre computed again.
            const Vertex3 p1 = buffer.getKeptCenter(i, j);
            if (!isAnyDef(p1)) continue;
            Window3 box;
            body_->findLimit(box, p1);
            if (!findWells(index, box, wells)) continue;
            // Progress counts records within wells: with 4 wells, i = 2, 20 records and j = 10, it
            // reports (0.5 + 2) / 4 = 0.625.
            setProgress((static_cast<double>(j) / nr + i) / noWells);
            buffer.reset();
            // The zone is read only for a datum that reached here, which needs a defined value and
            // therefore an eligible record.
            const int z1 = datumZone(datum);
            if (isCancelSet(cancelLock, cancel)) return false;
            CSingleLock lock(&finderLock_, TRUE);
            for (const int w : wells) {
                int first, last;
                findRecordRange(index, w, box.lo.z, box.hi.z, first, last);
                for (int r = first; r <= last; ++r) {
                    const LogInCell& candidate = logs_->getAt(w)->getAt(r);
                    if (!passesZone(candidate, z1) || isSameCell(candidate, datum)) continue;
                    const float b = valueOf(candidate);
                    if (!isDef(b)) continue;
                    // The candidate's kept centre is read by reference, and it stays valid for the
                    // buffer's life.
                    const Vertex3& p2 = buffer.getKeptCenter(w, r);
                    if (!isAnyDef(p2) || !body_->contains(p2, p1, w > i || (w == i && r > j))) continue;
                    const double d = distance(p1, p2);
                    finder_->addPair(b, a, &d);
                }
            }
        }
    }
    return true;
}
