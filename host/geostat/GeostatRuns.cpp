// The kriging and simulation runs of the engine over plain arrays (GeostatCore.h).
#include "host/geostat/GeostatCore.h"

#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/util/NumberText.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <numeric>

namespace Qmk::Geostat::core {

namespace {

// An empty keyout array keys in every node. Otherwise node n is computed only where its keyout
// byte is non-zero. Indexing is only sound because checkGrid has already matched the keyout size
// to the grid.
bool keyedIn(const RunInput& in, size_t n) { return in.keyout.empty() || in.keyout[n] != 0; }

// Trimming applies only when tmin < tmax. Then a value below tmin, or at or above tmax, is
// dropped: with tmin 0 and tmax 10, the values 0 and 9.9 stay and 10 goes. With tmin >= tmax
// nothing is trimmed.
bool trimmed(const GsLibParams& p, double v) { return p.tmin < p.tmax && (v < p.tmin || v >= p.tmax); }

// A negative node (a datum off the grid) or an index past the array reads as UNDEF_FLOAT. This
// lets an empty optional grid read as undefined everywhere, with no separate presence test.
float valueAt(const std::vector<float>& values, long long n) {
    return n >= 0 && size_t(n) < values.size() ? values[size_t(n)] : UNDEF_FLOAT;
}

// The `!(radius > 0)` form rejects NaN as well as zero and negative radii. The size test on keyout
// is what makes the unchecked indexing in keyedIn sound.
bool checkGrid(const GsLibParams& p, const RunInput& in, std::string& error) {
    if (in.grid.nx <= 0 || in.grid.ny <= 0 || in.grid.nz <= 0) {
        error = "The grid has no nodes";
        return false;
    }
    if (!in.keyout.empty() && in.keyout.size() != in.grid.size()) {
        error = "The keyout array does not match the grid";
        return false;
    }
    if (!(p.radius > 0) || !std::isfinite(p.radius)) {
        error = "The search radius must be positive";
        return false;
    }
    return true;
}

// Only ktype 0, 1, 2 and 4 pass. For 2 and 4 the secondary needs exactly one value per node. For 4
// the secondary variance must be positive, because its square root later divides the secondary.
bool checkKtype(const GsLibParams& p, const RunInput& in, std::string& error) {
    if (p.ktype != 0 && p.ktype != 1 && p.ktype != 2 && p.ktype != 4) {
        error = "Kriging type " + std::to_string(p.ktype) + " is not supported (no drift terms)";
        return false;
    }
    if ((p.ktype == 2 || p.ktype == 4) && in.secondary.size() != in.grid.size()) {
        error = p.ktype == 2 ? "Kriging with a locally varying mean needs the mean grid"
                             : "Collocated cokriging needs the secondary grid";
        return false;
    }
    if (p.ktype == 4 && !(p.secVariance > 0)) {
        error = "Collocated cokriging needs a positive secondary variance";
        return false;
    }
    return true;
}

// A search asking for more points than a kriging system may hold ends the run before anything is computed.
bool checkSystemSize(const GsLibParams& p, bool simulation, std::string& error) {
    // The excess check receives the search's counts, whether this is a simulation, and whether
    // sstrat 1 leaves the data out of the search. An empty reply means the system fits.
    const std::string why = krigingSystemExcess({p.ndmin, p.ndmax, p.ncnode, simulation, p.sstrat == 1});
    if (why.empty()) return true;
    error = "The search is out of range: " + why;
    return false;
}

// The bivariate transform splits the secondary into at most MAX_BT_CLASSES classes (a cut file gives its own).
bool checkClassCount(const GsLibParams& p, const RunInput& in, std::string& error) {
    // The check is passed when no bivariate transform is asked for (itrans not 2), when a
    // non-empty cut file supplies the limits, or when ncuts is within MAX_BT_CLASSES.
    if (p.itrans != 2 || (p.cutsFromFile == 1 && !in.cuts.empty()) || p.ncuts <= MAX_BT_CLASSES) return true;
    error = "The bivariate transform's class count (ncuts) is out of range: at most " + std::to_string(MAX_BT_CLASSES) +
            " classes, not " + std::to_string(p.ncuts);
    return false;
}

// The nearest node of a datum (-1 outside the grid) and its layer.
void locate(const GridDef& grid, Datum& d) {
    // A datum that already carries a valid node index keeps it and only takes that node's layer;
    // its coordinates are not compared with the node.
    if (d.node >= 0 && size_t(d.node) < grid.size()) {
        int i, j, k;
        grid.ijk(size_t(d.node), i, j, k);
        d.layer = k;
        return;
    }
    // Otherwise the nearest index is found by rounding along each axis, which needs regular
    // spacing. On an irregular grid the datum stays off the grid. Example: xmin 0, xinc 10, x 14
    // gives i = round(1.4) = 1.
    d.node = -1;
    if (!grid.regular()) return;
    const long long i = std::llround((d.x - grid.xmin) / grid.xinc);
    const long long j = std::llround((d.y - grid.ymin) / grid.yinc);
    // A single-layer grid puts every datum in layer 0 whatever its z, so zinc is never divided by
    // there.
    const long long k = grid.nz == 1 ? 0 : std::llround((d.z - grid.zmin) / grid.zinc);
    // A datum rounding outside the grid keeps node -1 and its layer untouched.
    if (i < 0 || j < 0 || k < 0 || i >= grid.nx || j >= grid.ny || k >= grid.nz) return;
    d.node = static_cast<long long>(grid.index(int(i), int(j), int(k)));
    d.layer = int(k);
}

// Gives the squared distance from the datum to its node's position. Callers test d.node before
// comparing the result, so the undefined return is never measured against ZERO_LAG2.
double distanceToNode2(const GridDef& grid, const Datum& d) {
    if (d.node < 0) return UNDEF_DOUBLE;
    double p[3];
    grid.position(size_t(d.node), p);
    return (d.x - p[0]) * (d.x - p[0]) + (d.y - p[1]) * (d.y - p[1]) + (d.z - p[2]) * (d.z - p[2]);
}

// Defined, untrimmed data, located on the grid; two-dimensional runs flatten z.
std::vector<Datum> prepareData(const GsLibParams& p, const RunInput& in, bool flat) {
    // Each datum is copied, so locate can set its node and layer without touching the input. Data
    // with any undefined coordinate or value, or a trimmed value, are left out.
    std::vector<Datum> data;
    data.reserve(in.data.size());
    for (Datum d : in.data) {
        if (!isDef(d.value) || !isDef(d.x) || !isDef(d.y) || !isDef(d.z) || trimmed(p, d.value)) continue;
        locate(in.grid, d);
        data.push_back(d);
    }
    // Data sharing one place are merged by mergeColocated before any search or placement sees
    // them.
    data = mergeColocated(data);
    // Flattening comes after locating, so node and layer still come from the true z while the
    // search and the covariances see a 2-D layout.
    if (flat)
        for (Datum& d : data) d.z = 0.0;
    return data;
}

// Which nodes hold a value, one bit per node: the lookup walks test many nodes around each one, and the bits of
// a large grid stay in cache where bytes would not.
class NodeBits {
public:
    // The word count rounds up, so 65 nodes take 2 words. Bit n lives in word n >> 6 at position n
    // & 63.
    explicit NodeBits(const std::vector<uint8_t>& set) : words_((set.size() + 63) / 64, 0) {
        for (size_t n = 0; n < set.size(); ++n)
            if (set[n]) mark(n);
    }
    // No bounds check is made; callers pass node indices inside the grid.
    bool operator[](size_t n) const { return (words_[n >> 6] >> (n & 63)) & 1u; }
    void mark(size_t n) { words_[n >> 6] |= uint64_t(1) << (n & 63); }

private:
    std::vector<uint64_t> words_;
};

// The lookup template's offsets with their linear index steps and their reach along each axis.
struct LookupSteps {
    // The template offsets (di, dj, dk), kept in template order.
    std::vector<std::array<int, 3>> offsets;
    // For each offset, the change of the linear node index.
    std::vector<long long> steps;
    // The largest absolute offset along each axis, used to detect nodes whose whole template lies
    // inside the grid.
    int reach[3] = {0, 0, 0};

    LookupSteps(const GridDef& grid, std::vector<std::array<int, 3>> from) : offsets(std::move(from)) {
        steps.reserve(offsets.size());
        for (const auto& o : offsets) {
            // The node index runs i fastest, then j, then k, so the step is (dk·ny + dj)·nx + di.
            // Example: nx 10, ny 5 and offset (1, -1, 2) give (2·5 - 1)·10 + 1 = 91.
            steps.push_back((static_cast<long long>(o[2]) * grid.ny + o[1]) * grid.nx + o[0]);
            for (int a = 0; a < 3; ++a) reach[a] = std::max(reach[a], std::abs(o[size_t(a)]));
        }
    }
};

// Visits the simulated nodes around node (i, j, k) in template order (decreasing covariance) until `take` has accepted
// `count` of them; take(m, ii, jj, kk) answers whether node m at (ii, jj, kk) was used.
template <class Take>
void forEachSimulatedNeighbour(const GridDef& grid, const LookupSteps& lookup, const NodeBits& done, int count, int i,
                               int j, int k, Take take) {
    // Only neighbours that `take` accepts count toward `count`, so a rejected neighbour does not
    // use up the ncnode allowance.
    int taken = 0;
    const size_t size = lookup.offsets.size();
    // When the node lies at least `reach` from every face, every offset lands inside the grid. The
    // precomputed linear steps then replace the bounds tests and the index arithmetic.
    if (i >= lookup.reach[0] && i + lookup.reach[0] < grid.nx && j >= lookup.reach[1] &&
        j + lookup.reach[1] < grid.ny && k >= lookup.reach[2] && k + lookup.reach[2] < grid.nz) {
        // Every offset lies inside the grid.
        const long long n = static_cast<long long>(grid.index(i, j, k));
        for (size_t t = 0; t < size && taken < count; ++t) {
            const size_t m = size_t(n + lookup.steps[t]);
            if (!done[m]) continue;
            const auto& o = lookup.offsets[t];
            if (take(m, i + o[0], j + o[1], k + o[2])) ++taken;
        }
        return;
    }
    // Near a face each offset is bounds-checked and its index recomputed. The visiting order is
    // the same template order as in the fast path, so results do not depend on which path ran.
    for (size_t t = 0; t < size && taken < count; ++t) {
        const auto& o = lookup.offsets[t];
        const int ii = i + o[0], jj = j + o[1], kk = k + o[2];
        if (ii < 0 || jj < 0 || kk < 0 || ii >= grid.nx || jj >= grid.ny || kk >= grid.nz) continue;
        const size_t m = grid.index(ii, jj, kk);
        if (done[m] && take(m, ii, jj, kk)) ++taken;
    }
}

// Puts data on their nodes: every datum under sstrat 1, otherwise only data at a node's position; the closest
// datum keeps a node. Marks the nodes taken in `fixed`, calls place(node, n) whenever datum n takes a node (a
// closer datum later takes it over and calls again) and returns the data left for the search, in their order.
template <class Place>
std::vector<Datum> placeDataOnNodes(const GsLibParams& p, const GridDef& grid, const std::vector<Datum>& data,
                                    std::vector<uint8_t>& fixed, Place place) {
    // `fixed` marks nodes holding a datum. `bestDistance` is the squared distance of a node's
    // current owner. `assigned` says per datum whether it still holds a node. `owner` holds each
    // node's datum index.
    const size_t total = grid.size();
    fixed.assign(total, 0);
    std::vector<double> bestDistance(total, UNDEF_DOUBLE);
    std::vector<char> assigned(data.size(), 0);
    std::vector<long long> owner(total, -1);
    for (size_t n = 0; n < data.size(); ++n) {
        const Datum& d = data[n];
        if (d.node < 0) continue;
        const double h2 = distanceToNode2(grid, d);
        // Outside sstrat 1, only a datum within ZERO_LAG2 of its node's position is placed; the
        // rest stay for the search.
        if (p.sstrat != 1 && !(h2 < ZERO_LAG2)) continue;
        const size_t node = size_t(d.node);
        // A taken node changes hands only to a strictly closer datum, so at equal distance the
        // earlier datum keeps it.
        if (fixed[node] && !(h2 < bestDistance[node])) continue;
        // The displaced datum loses its assignment. Outside sstrat 1 it then returns to the search
        // data below.
        if (owner[node] >= 0) assigned[size_t(owner[node])] = 0;
        fixed[node] = 1;
        owner[node] = static_cast<long long>(n);
        bestDistance[node] = h2;
        place(node, n);
        assigned[n] = 1;
    }
    std::vector<Datum> searchData;
    // Under sstrat 1 the search data stay empty: data act only through their nodes, and a datum
    // that lost its node to a closer one takes no part at all.
    if (p.sstrat != 1)
        for (size_t n = 0; n < data.size(); ++n)
            if (!assigned[n]) searchData.push_back(data[n]);
    return searchData;
}


// With `flat`, z and the layer index are zeroed, so a 2-D run's targets match its flattened data
// and the single-layer covariance table.
KrigingPoint nodePoint(const GridDef& grid, size_t n, bool flat) {
    KrigingPoint q;
    grid.position(n, q.p);
    grid.ijk(n, q.ijk[0], q.ijk[1], q.ijk[2]);
    if (flat) {
        q.p[2] = 0.0;
        q.ijk[2] = 0;
    }
    q.onNode = true;
    return q;
}

// nodePoint of node m at (i, j, k), without dividing its index.
KrigingPoint nodePointAt(const GridDef& grid, size_t m, int i, int j, int k) {
    // On a regular grid the position comes straight from the minimum and the increments. On an
    // irregular grid it falls back to grid.position of node m.
    KrigingPoint q;
    if (grid.regular()) {
        q.p[0] = grid.xmin + i * grid.xinc;
        q.p[1] = grid.ymin + j * grid.yinc;
        q.p[2] = grid.zmin + k * grid.zinc;
    } else {
        grid.position(m, q.p);
    }
    q.ijk[0] = i;
    q.ijk[1] = j;
    q.ijk[2] = k;
    q.onNode = true;
    return q;
}

// The datum's secondary becomes the point's mean. The point is marked on a node, with that node's
// indices, only on a regular grid and within ZERO_LAG2 of the node's position. IndicatorKriger
// reads the node's prior through those indices. `flat` zeroes only the layer index, since
// prepareData has already zeroed z.
KrigingPoint datumPoint(const GridDef& grid, const Datum& d, bool flat) {
    KrigingPoint q;
    q.p[0] = d.x;
    q.p[1] = d.y;
    q.p[2] = d.z;
    q.value = d.value;
    q.mean = d.secondary;
    if (d.node >= 0 && distanceToNode2(grid, d) < ZERO_LAG2 && grid.regular()) {
        q.onNode = true;
        grid.ijk(size_t(d.node), q.ijk[0], q.ijk[1], q.ijk[2]);
        if (flat) q.ijk[2] = 0;
    }
    return q;
}

// The simulations' search step: the nearest original data of a node (at most ndmax, by octants, in layer k) join
// its points as kriging points, each taken when `take` accepts it (and adjusts it); nothing without data.
template <class Take>
void mergeSearchedData(const GsLibParams& p, const GridDef& grid, const DataSearch& search,
                       const std::vector<Datum>& data, const KrigingPoint& target, int k, int ndmax,
                       std::vector<int>& found, std::vector<KrigingPoint>& points, Take take) {
    // Nothing is added when there are no data or ndmax is not positive; `found` is then left as it
    // was.
    if (data.empty() || ndmax <= 0) return;
    search.find(target.p, k, ndmax, p.noct, found);
    for (int id : found) {
        // Simulations are three-dimensional, so data points keep their own z and layer index.
        KrigingPoint q = datumPoint(grid, data[size_t(id)], false);
        if (take(q)) points.push_back(q);
    }
}

// Half the table size of the block (nxctx = 2·h + 1); a size below 1 asks for the whole grid.
int tableHalfWidth(double size, int nodes) {
    // A size below 1, or NaN, gives nodes - 1 and covers every offset in the grid. Otherwise the
    // size is capped at 2·nodes, then 1 is taken off and the result halved with truncation. nxctx
    // 11 gives 5, nxctx 12 also gives 5, and size 100 on 4 nodes gives min(100, 8) = 8, (8 - 1) /
    // 2 = 3.
    if (!(size >= 1)) return std::max(nodes - 1, 0);
    return static_cast<int>(std::min<double>(size, 2.0 * nodes) - 1) / 2;
}

void buildTable(CovarianceTable& table, const Covariance& cov, const GsLibParams& p, const GridDef& grid, bool flat) {
    // A flat run builds a single-layer table (z half-width 0), as its points all have layer index
    // 0.
    table.build(cov, grid, tableHalfWidth(p.nxctx, grid.nx), tableHalfWidth(p.nyctx, grid.ny),
                flat ? 0 : tableHalfWidth(p.nzctx, grid.nz));
}

// Offsets of previously simulated nodes to look at, in decreasing covariance, inside the search ellipsoid.
std::vector<std::array<int, 3>> makeTemplate(const GsLibParams& p, const GridDef& grid, const Covariance& cov,
                                             const CovarianceTable* table) {
    const SearchMetric metric = SearchMetric::fromParams(p);
    // The box of candidate offsets spans the largest of the three radii, so it encloses the search
    // ellipsoid whatever its orientation; the metric then keeps the offsets inside it.
    const double reach = std::max({p.radius, p.radius1, p.radius2});
    auto extent = [&](double inc, int n) {
        // A zero or undefined increment gives no offsets along that axis. Example: reach 100, inc
        // 30 and 50 nodes give min(49, ceil(3.33)) = 4.
        if (!(inc > 0)) return 0;
        return static_cast<int>(std::min<double>(n - 1, std::ceil(reach / inc)));
    };
    // The template stays inside the covariance table's extent, as the table sizes of the block ask.
    const int hx = std::min(extent(grid.xinc, grid.nx), tableHalfWidth(p.nxctx, grid.nx));
    const int hy = std::min(extent(grid.yinc, grid.ny), tableHalfWidth(p.nyctx, grid.ny));
    const int hz = std::min(extent(grid.zinc, grid.nz), tableHalfWidth(p.nzctx, grid.nz));
    struct Entry {
        std::array<int, 3> d;
        double c, h2;
    };
    std::vector<Entry> entries;
    const double limit = metric.limit2();
    for (int dk = -hz; dk <= hz; ++dk)
        for (int dj = -hy; dj <= hy; ++dj)
            for (int di = -hx; di <= hx; ++di) {
                // The zero offset is the node being simulated itself.
                if (di == 0 && dj == 0 && dk == 0) continue;
                // With layerSearch only offsets in the node's own layer are kept.
                if (p.layerSearch && dk != 0) continue;
                const double dx = di * grid.xinc, dy = dj * grid.yinc, dz = dk * grid.zinc;
                const double h2 = metric.distance2(dx, dy, dz);
                if (h2 > limit) continue;
                // Uses the table covariance where the table covers the offset, and computes the
                // covariance directly otherwise or when no table is given.
                const double c = table && table->covers(di, dj, dk) ? table->at(di, dj, dk) : cov(dx, dy, dz);
                entries.push_back({{di, dj, dk}, c, h2});
            }
    // Sorts by decreasing covariance, breaking ties by smaller distance and then by the offset
    // itself. The order is therefore fully determined, and equal for every run.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.c != b.c) return a.c > b.c;
        if (a.h2 != b.h2) return a.h2 < b.h2;
        return a.d < b.d;
    });
    std::vector<std::array<int, 3>> offsets;
    offsets.reserve(entries.size());
    for (const Entry& e : entries) offsets.push_back(e.d);
    return offsets;
}

// Normal-score transform of a simulation: one table, or one per class of the bivariate secondary.
struct Transform {
    // Values other than 1 and 2 in itrans leave the mode at 0, so the data are simulated in their
    // own units.
    int mode = 0;  // 0 none, 1 normal score, 2 per secondary class
    ScoreTable global;
    // With limits L, there are L.size() + 1 classes.
    std::vector<double> limits;  // class limits (ascending), mode 2
    std::vector<ScoreTable> classes;

    // The class is the number of limits at or below the secondary. With limits {1, 5}: 0.5 gives
    // 0, 1 gives 1, 5 gives 2 and 7 gives 2. An undefined secondary gives -1.
    int classOf(double secondary) const {
        if (!isDef(secondary)) return -1;
        return static_cast<int>(std::upper_bound(limits.begin(), limits.end(), secondary) - limits.begin());
    }
    // Falls back to the global table outside mode 2, for an undefined secondary, or when the class
    // table is missing or empty.
    const ScoreTable& table(double secondary) const {
        const int c = mode == 2 ? classOf(secondary) : -1;
        if (c >= 0 && size_t(c) < classes.size() && !classes[size_t(c)].empty()) return classes[size_t(c)];
        return global;
    }
};

void buildTransform(const GsLibParams& p, const RunInput& in, const std::vector<Datum>& data, Transform& t) {
    t.mode = p.itrans == 1 || p.itrans == 2 ? p.itrans : 0;
    if (t.mode == 0) return;
    std::vector<double> values, weights, secondaries;
    // With ismooth 1 and a non-empty reference, the tables come from the reference columns.
    // Otherwise they come from the prepared data values, each paired with the bivariate secondary
    // at its node (undefined off the grid).
    if (p.ismooth == 1 && !in.refValues.empty()) {
        values = in.refValues;
        weights = in.refWeights;
        secondaries = in.refSecondary;
    } else {
        for (const Datum& d : data) {
            values.push_back(d.value);
            secondaries.push_back(valueAt(in.btSecondary, d.node));
        }
    }
    if (t.mode == 2) {
        // The secondary of a pair carries no weight in the class tables.
        weights.assign(values.size(), 1.0);
    }
    // When the global table cannot be built, the transform is switched off and the run goes on in
    // the data's own units.
    if (!t.global.build(values, weights)) {
        t.mode = 0;
        return;
    }
    if (t.mode != 2) return;
    // Limits from a cut file are sorted. Otherwise ncuts - 1 quantiles of the defined secondaries
    // are used: with 10 sorted values and ncuts 4, the limits are at indices 10·1/4 = 2, 5 and 7.
    if (p.cutsFromFile == 1 && !in.cuts.empty()) {
        t.limits = in.cuts;
        std::sort(t.limits.begin(), t.limits.end());
    } else {
        std::vector<double> sorted;
        for (double s : secondaries)
            if (isDef(s)) sorted.push_back(s);
        std::sort(sorted.begin(), sorted.end());
        const int classes = std::max(p.ncuts, 1);
        for (int c = 1; c < classes && !sorted.empty(); ++c)
            t.limits.push_back(sorted[std::min(sorted.size() - 1, sorted.size() * size_t(c) / size_t(classes))]);
    }
    // Values are sorted into classes by their secondary. Pairs with an undefined secondary join no
    // class, and the loop stops at the shorter of the two columns.
    std::vector<std::vector<double>> classValues(t.limits.size() + 1);
    for (size_t n = 0; n < values.size() && n < secondaries.size(); ++n) {
        const int c = t.classOf(secondaries[n]);
        if (c >= 0) classValues[size_t(c)].push_back(values[n]);
    }
    t.classes.resize(classValues.size());
    // Class tables are unweighted; a class that comes out empty is passed over by table() in
    // favour of the global one.
    for (size_t c = 0; c < classValues.size(); ++c) t.classes[c].build(classValues[c], {});
}

// The locally varying mean (ktype 2) in the units the simulation runs in, by the trend transform option (itrt):
// 0 as given; 1 through the data's transform, node by node as the data go (the class table of the node's
// bivariate secondary), values beyond the table on the back transform's tails, and as given when the data are
// not transformed; 2 through the normal scores of its own values at the keyed-in nodes (equal values sharing
// one score).
struct TrendScores {
    // Set only for itrt 1; score then goes through the data's own tables.
    const Transform* dataTransform = nullptr;  // itrt 1
    // Built only for itrt 2, from the keyed-in defined means.
    ScoreTable own;                            // itrt 2
    // The back-transform tails lent to the forward score, so means beyond the data's range still
    // get a score.
    double tailMin = 0.0, tailMax = 0.0;
    std::vector<float> values;  // by node; empty when the mean is taken as given

    // Scoring is in effect only when prepareTrend has filled `values`. Otherwise the mean grid is
    // read as given.
    bool active() const { return !values.empty(); }
    // An undefined mean stays undefined. itrt 1 uses the class table of the node's bivariate
    // secondary, with the tails. itrt 2 uses the mean's own table.
    double score(const RunInput& in, double mean, long long node) const {
        if (!isDef(mean)) return UNDEF_DOUBLE;
        if (dataTransform) return dataTransform->table(valueAt(in.btSecondary, node)).forward(mean, tailMin, tailMax);
        return own.forward(mean);
    }
};

bool prepareTrend(const GsLibParams& p, const RunInput& in, const Transform& transform, TrendScores& trend,
                  std::string& error) {
    // Only ktype 2 has a locally varying mean to score.
    if (p.ktype != 2) return true;
    if (p.itrt < 0 || p.itrt > 2) {
        error = "The trend transform option (itrt) must be 0, 1 or 2, not " + std::to_string(p.itrt);
        return false;
    }
    // For itrt 0, or itrt 1 on untransformed data, `values` stays empty and the mean is used as
    // given.
    if (p.itrt == 0 || (p.itrt == 1 && transform.mode == 0)) return true;
    if (p.itrt == 1) {
        trend.dataTransform = &transform;
        trend.tailMin = p.tailMin;
        trend.tailMax = p.tailMax;
    } else {
        std::vector<double> own;
        // The own table is built from keyed-in, defined means only. Keyed-out nodes do not shape
        // the scores.
        for (size_t n = 0; n < in.secondary.size(); ++n)
            if (keyedIn(in, n) && isDef(in.secondary[n])) own.push_back(in.secondary[n]);
        if (!trend.own.build(own, {}, true)) return true;  // no defined mean at all: nothing to score
    }
    // Every node is scored, keyed out or not, so `values` lines up with the secondary grid.
    trend.values.resize(in.secondary.size());
    for (size_t n = 0; n < in.secondary.size(); ++n)
        trend.values[n] = doubleToFloat(trend.score(in, in.secondary[n], static_cast<long long>(n)));
    return true;
}

// Runs work(node, thread) for every node in one OpenMP team, nodes handed out in small batches. The calling
// thread reports progress as the count of finished nodes passes each 1% and polls the cancel (Progress); once
// its own nodes are done it looks again every 200 microseconds rather than spinning on a core the others need.
// A cancel stops every thread before its next batch. False when cancelled.
template <class Work>
bool forEachNode(size_t total, Progress& progress, Work work) {
    // Nodes are handed out as runs of 32 consecutive indices.
    constexpr long long BATCH = 32;
    std::atomic<long long> next{0}, finished{0};
    std::atomic<bool> stop{false};
#pragma omp parallel
    {
        // The thread number picks the caller's per-thread scratch, which is sized by
        // omp_get_max_threads.
        const int thread = omp_get_thread_num();
        // Only thread 0 calls Progress, so Progress is never entered by two threads at once.
        const bool reporter = thread == 0;
        for (;;) {
            // A relaxed read is enough here: a stop seen late costs at most one more batch.
            if (stop.load(std::memory_order_relaxed)) break;
            // fetch_add hands each thread a disjoint batch. Once `next` passes the total, every
            // thread leaves the loop.
            const long long begin = next.fetch_add(BATCH);
            if (begin >= static_cast<long long>(total)) break;
            const long long end = std::min<long long>(static_cast<long long>(total), begin + BATCH);
            for (long long n = begin; n < end; ++n) work(size_t(n), thread);
            const long long now = finished.fetch_add(end - begin) + (end - begin);
            if (reporter && !progress.step(now)) stop.store(true);
        }
        // Having finished its own batches, thread 0 keeps reporting while the others work, and
        // leaves when all nodes are finished or on a cancel.
        if (reporter)
            while (!stop.load()) {
                const long long now = finished.load();
                if (!progress.step(now)) stop.store(true);
                if (now >= static_cast<long long>(total)) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
    }
    // Also false when Progress reports a cancel even though every node finished.
    return !stop.load() && !progress.cancelled();
}

}  // namespace

// Fails when ncat is below 1 or when the categories or global proportions are fewer than ncat.
bool categoryPositions(const GsLibParams& p, std::vector<int>& positions, std::string& error) {
    positions.clear();
    const int ncat = p.ncat;
    if (ncat < 1 || static_cast<int>(p.categories.size()) < ncat || static_cast<int>(p.globalPdf.size()) < ncat) {
        error = "The categories and their global proportions do not match ncat";
        return false;
    }
    // A single shared variogram (mik 1), or exactly ncat entries, maps category c to position c.
    if (p.mik == 1 || static_cast<int>(p.variograms.size()) == ncat) {
        positions.resize(size_t(ncat));
        std::iota(positions.begin(), positions.end(), 0);
        return true;
    }
    // Per-facies entries with positions not in use (no sill) between them.
    for (size_t i = 0; i < p.variograms.size(); ++i) {
        double sill = p.variograms[i].c0;
        for (int st = 0; st < std::clamp(p.variograms[i].nst, 0, 4); ++st) sill += p.variograms[i].cc[st];
        if (sill > 0) positions.push_back(static_cast<int>(i));
    }
    // A count that differs from ncat fails and leaves `positions` empty.
    if (static_cast<int>(positions.size()) != ncat) {
        error =
            "There are " + std::to_string(positions.size()) + " variograms for " + std::to_string(ncat) + " categories";
        positions.clear();
        return false;
    }
    return true;
}

std::vector<size_t> simulationPath(const GsLibParams& p, const RunInput& in, const std::vector<uint8_t>& fixed,
                                   rnd::Generator& generator) {
    const GridDef& g = in.grid;
    const size_t total = g.size();
    // Multiple-grid levels apply only when mults is non-zero. nmult is clamped to 0..20, so each
    // level fits one bit of a uint32_t.
    const int levels = p.mults != 0 ? std::clamp(p.nmult, 0, 20) : 0;
    // Per axis and index: bit m - 1 set when the index lies on grid m along that axis.
    auto axisGrids = [&](int n) {
        // Grid m has spacing 4m and marks indices 4m - 1, 8m - 1 and so on. With n 20: m 1 marks
        // 3, 7, 11, 15, 19, and m 2 marks 7, 15. When fewer than two such indices fit, only index
        // 0 is marked for m.
        std::vector<uint32_t> bits(size_t(std::max(n, 0)), 0u);
        for (int m = 1; m <= levels; ++m) {
            const int step = 4 * m;
            if (n / step < 2) {
                if (n > 0) bits[0] |= 1u << (m - 1);
                continue;
            }
            for (int c = 1; c <= n / step; ++c) bits[size_t(c * step - 1)] |= 1u << (m - 1);
        }
        return bits;
    };
    const std::vector<uint32_t> onX = axisGrids(g.nx), onY = axisGrids(g.ny), onZ = axisGrids(g.nz);
    std::vector<std::pair<double, size_t>> keyed;
    keyed.reserve(total);
    size_t n = 0;
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j) {
            const uint32_t onYZ = onY[size_t(j)] & onZ[size_t(k)];
            for (int i = 0; i < g.nx; ++i, ++n) {
                // Keyed-out nodes and nodes holding a datum are not on the path.
                if (!keyedIn(in, n) || fixed[n]) continue;
                // One draw per path node, in node order, so the path depends only on the seed.
                double key = generator.getUnitDraw();
                const uint32_t grids = onX[size_t(i)] & onYZ;
                // Each coarse grid m the node lies on along all three axes takes m off its draw. A
                // node on grids 1 and 2 sorts by u - 3, ahead of nodes on grid 1 only (u - 1),
                // ahead of the rest (u). The loop ends when no higher bit remains.
                for (int m = 1; grids >> (m - 1); ++m)
                    if (grids & (1u << (m - 1))) key -= m;
                keyed.emplace_back(key, n);
            }
        }
    // Pairs sort by key, with equal keys ordered by node index.
    std::sort(keyed.begin(), keyed.end());
    std::vector<size_t> path;
    path.reserve(keyed.size());
    for (const auto& e : keyed) path.push_back(e.second);
    // With a visiting-priority grid of full size, the stable sort puts defined priorities first,
    // larger ones earlier. Equal and undefined priorities keep their random order.
    if (in.visitOrder.size() == total)
        std::stable_sort(path.begin(), path.end(), [&](size_t a, size_t b) {
            const float va = in.visitOrder[a], vb = in.visitOrder[b];
            const bool da = isDef(va), db = isDef(vb);
            if (da != db) return da;
            return da && va > vb;
        });
    return path;
}

std::vector<std::array<int, 3>> indicatorLookupTemplate(const GsLibParams& params, const GridDef& grid) {
    std::vector<int> positions;
    std::string error;
    if (!categoryPositions(params, positions, error)) return {};
    // One template serves every category, taken from the variogram of category max(ncat / 2, 1) -
    // 1: ncat 5 gives category 1, ncat 1 gives category 0. Invalid positions or an invalid
    // variogram give an empty template, so no neighbours are used.
    const int c = std::max(params.ncat / 2, 1) - 1;
    const GsLibVariogram& v = params.mik == 1 ? params.variogram : params.variograms[size_t(positions[size_t(c)])];
    if (!Covariance::check(v, error)) return {};
    // Table entries are the covariance at the same offsets, so the template needs no table.
    return makeTemplate(params, grid, Covariance(v), nullptr);
}

// ---- Kriging ----

bool krigeGrid(const GsLibParams& params, const RunInput& input, bool flat, KrigingOutput& out, std::string& error) {
    if (!checkGrid(params, input, error) || !checkKtype(params, input, error)) return false;
    if (!checkSystemSize(params, false, error)) return false;
    if (!Covariance::check(params.variogram, error)) return false;
    // Unlike the simulations, kriging needs a positive ndmax, since data are its only points.
    if (params.ndmax <= 0) {
        error = "The maximum number of data must be positive";
        return false;
    }
    const GridDef& grid = input.grid;
    std::vector<Datum> data = prepareData(params, input, flat);
    // A datum takes the mean grid at its node where that is defined and keeps its own secondary
    // otherwise. Data with no mean at all are dropped.
    if (params.ktype == 2) {
        std::vector<Datum> kept;
        for (Datum d : data) {
            const float m = valueAt(input.secondary, d.node);
            if (isDef(m)) d.secondary = m;
            if (isDef(d.secondary)) kept.push_back(d);
        }
        data.swap(kept);
    }
    const Covariance cov(params.variogram);
    CovarianceTable table;
    // The covariance table needs regular spacing; elsewhere every covariance is computed directly.
    const bool useTable = grid.regular();
    if (useTable) buildTable(table, cov, params, grid, flat);
    DataSearch search;
    // A flat run, or layerSearch, restricts the search to the target's layer.
    search.build(data, SearchMetric::fromParams(params), flat || params.layerSearch);

    const size_t total = grid.size();
    out.estimate.assign(total, UNDEF_FLOAT);
    out.variance.assign(total, UNDEF_FLOAT);
    // Node states: 0 keyed out, 2 unestimated, 1 estimated, and 3 singular only until the loop
    // ends.
    out.state.assign(total, 0);
    // Only ktype 4 standardizes with sd, and checkKtype has made secVariance positive for it; 1
    // only keeps the square root finite otherwise.
    const double sd = std::sqrt(params.secVariance > 0 ? params.secVariance : 1.0);

    struct Scratch {
        KrigingSolver solver;
        std::vector<int> found;
        std::vector<KrigingPoint> points;
    };
    // One scratch set per possible OpenMP thread, indexed by the thread number forEachNode passes.
    std::vector<Scratch> scratch(static_cast<size_t>(std::max(1, omp_get_max_threads())));
    Progress progress(params, static_cast<long long>(total));
    const bool completed = forEachNode(total, progress, [&](size_t n, int thread) {
        if (!keyedIn(input, n)) return;
        Scratch& s = scratch[size_t(thread)];
        KrigingPoint target = nodePoint(grid, n, flat);
        int ni, nj, layer;
        grid.ijk(n, ni, nj, layer);
        // A node counts as unestimated until it is solved, so each early return below leaves state
        // 2.
        out.state[n] = 2;
        int ktype = params.ktype;
        target.mean = params.skmean;
        double y = 0.0;
        // A ktype 2 node without a mean stays unestimated.
        if (ktype == 2) {
            target.mean = input.secondary[n];
            if (!isDef(target.mean)) return;
        } else if (ktype == 4) {
            // A collocated node without a secondary drops to simple kriging for that node alone.
            // Otherwise the secondary is standardized: secMean 10, secVariance 4 and secondary 14
            // give y = 4 / 2 = 2.
            const float sec = input.secondary[n];
            if (isDef(sec))
                y = (sec - params.secMean) / sd;
            else
                ktype = 0;
        }
        search.find(target.p, layer, params.ndmax, params.noct, s.found);
        // Fewer than ndmin data leave the node unestimated.
        if (static_cast<int>(s.found.size()) < params.ndmin) return;
        s.points.clear();
        for (int id : s.found) {
            KrigingPoint q = datumPoint(grid, data[size_t(id)], flat);
            // Simple and collocated kriging use skmean as the data mean, and ordinary kriging uses
            // 0. ktype 2 keeps the datum's own mean set by datumPoint.
            if (ktype == 0 || ktype == 4) q.mean = params.skmean;
            if (ktype == 1) q.mean = 0.0;
            s.points.push_back(q);
        }
        KrigingSolver::Result r;
        if (!s.solver.solve(cov, useTable ? &table : nullptr, s.points, target, ktype, params.rho, y, r, &s.found)) {
            // A singular system is marked 3 so it can be counted after the parallel loop without a
            // shared counter.
            out.state[n] = 3;
            return;
        }
        out.estimate[n] = static_cast<float>(r.estimate);
        out.variance[n] = static_cast<float>(r.variance);
        out.state[n] = 1;
    });
    if (!completed) {
        error = "Cancelled";
        return false;
    }
    out.singular = 0;
    // Singular nodes turn back into unestimated ones and are counted for the warning.
    for (uint8_t& s : out.state)
        if (s == 3) {
            s = 2;
            ++out.singular;
        }
    return true;
}

// ---- Sequential Gaussian simulation ----

bool simulateGaussian(const GsLibParams& params, const RunInput& input, bool keepMoments, SimulationOutput& out,
                      std::string& error) {
    if (!checkGrid(params, input, error) || !checkKtype(params, input, error)) return false;
    if (!checkSystemSize(params, true, error) || !checkClassCount(params, input, error)) return false;
    if (!Covariance::check(params.variogram, error)) return false;
    const GridDef& grid = input.grid;
    const size_t total = grid.size();
    // The seed is truncated to 32 bits. The single generator first draws the path, then one
    // deviate per path node, so a seed always yields one realization.
    rnd::Generator generator(static_cast<uint32_t>(params.seed));

    std::vector<Datum> data = prepareData(params, input, false);
    Transform transform;
    buildTransform(params, input, data, transform);
    TrendScores trend;
    if (!prepareTrend(params, input, transform, trend, error)) return false;
    // Scored trend values stand in for the mean grid when trend scoring is active. Otherwise the
    // grid is used as given, as a mean (ktype 2) or as the collocated secondary (ktype 4).
    const std::vector<float>& secondary = trend.active() ? trend.values : input.secondary;
    std::vector<double> original(data.size());
    // Original values are kept before the transform, so data nodes can return them exactly rather
    // than through a back transform.
    for (size_t n = 0; n < data.size(); ++n) {
        original[n] = data[n].value;
        if (transform.mode != 0)
            data[n].value = transform.table(valueAt(input.btSecondary, data[n].node)).forward(data[n].value);
    }

    std::vector<uint8_t> fixed;
    std::vector<double> sim(total, 0.0), fixedOriginal(total, 0.0);
    // A placed node holds the datum's transformed value for the simulation and its original value
    // for the output.
    std::vector<Datum> searchData = placeDataOnNodes(params, grid, data, fixed, [&](size_t node, size_t n) {
        sim[node] = data[n].value;
        fixedOriginal[node] = original[n];
    });
    // A search datum takes the (scored) grid value at its node. Off the grid its own secondary is
    // kept, and scored when trend scoring is active.
    for (Datum& d : searchData) {
        const float m = valueAt(secondary, d.node);
        if (isDef(m))
            d.secondary = m;
        else if (trend.active())
            d.secondary = trend.score(input, d.secondary, d.node);
    }
    DataSearch search;
    search.build(searchData, SearchMetric::fromParams(params), params.layerSearch);

    const Covariance cov(params.variogram);
    CovarianceTable table;
    const bool useTable = grid.regular();
    if (useTable) buildTable(table, cov, params, grid, false);
    // The lookup template follows the table covariances, so its order matches the covariances the
    // solver sees.
    const LookupSteps lookup(grid, makeTemplate(params, grid, cov, useTable ? &table : nullptr));
    const std::vector<size_t> path = simulationPath(params, input, fixed, generator);
    out.simulatedNodes = path.size();
    out.withoutMean = 0;

    // With keepMoments and ktype 4, the path runs simple kriging. The collocated secondary is
    // brought in afterwards by Bayesian updating.
    const int pathKtype = keepMoments && params.ktype == 4 ? 0 : params.ktype;
    const double sd = std::sqrt(params.secVariance > 0 ? params.secVariance : 1.0);
    // `done` (bytes) serves the output loop and `doneBits` (bits) the neighbour lookups; both are
    // updated together for every node.
    std::vector<uint8_t> done = fixed;
    NodeBits doneBits(fixed);
    // Data nodes record their value as the mean, with zero variance and deviate, so the working
    // grids are whole there.
    if (keepMoments) {
        out.mean.assign(total, UNDEF_FLOAT);
        out.variance.assign(total, UNDEF_FLOAT);
        out.deviate.assign(total, UNDEF_FLOAT);
        for (size_t n = 0; n < total; ++n)
            if (fixed[n]) {
                out.mean[n] = static_cast<float>(sim[n]);
                out.variance[n] = 0.0f;
                out.deviate[n] = 0.0f;
            }
    }
    KrigingSolver solver;
    std::vector<KrigingPoint> points;
    std::vector<std::pair<size_t, std::array<int, 3>>> neighbours;
    std::vector<int> found;
    Progress progress(params, static_cast<long long>(path.size()));
    for (size_t step = 0; step < path.size(); ++step) {
        const size_t n = path[step];
        // The deviate is drawn before anything can fail, so each node uses exactly one draw and
        // the sequence stays aligned.
        const double u = generator.getOpenUnitDraw();
        const double z = statsLib::getInvCumNormal(u, 0.0, 1.0);
        KrigingPoint target = nodePoint(grid, n, false);
        int ktype = pathKtype;
        double y = 0.0;
        double rho = params.rho;
        target.mean = params.skmean;
        if (ktype == 2) {
            target.mean = secondary[n];
            // A ktype 2 node without a mean is simulated by simple kriging around skmean and
            // counted for the warning.
            if (!isDef(target.mean)) {
                target.mean = params.skmean;
                ktype = 0;
                ++out.withoutMean;
            }
        } else if (ktype == 4) {
            const float sec = secondary[n];
            if (isDef(sec))
                y = (sec - params.secMean) / sd;
            else
                ktype = 0;
            // A defined local correlation replaces rho at this node.
            const float local = valueAt(input.correlation, static_cast<long long>(n));
            if (isDef(local)) rho = local;
        }
        points.clear();
        int i, j, k;
        grid.ijk(n, i, j, k);
        // The neighbours first, their values after: the loads of values far apart in memory then overlap.
        neighbours.clear();
        // Under ktype 2, neighbours without a mean are rejected and do not count toward ncnode.
        forEachSimulatedNeighbour(grid, lookup, doneBits, params.ncnode, i, j, k,
                                  [&](size_t m, int ii, int jj, int kk) {
                                      if (ktype == 2 && !isDef(secondary[m])) return false;
                                      __builtin_prefetch(&sim[m]);
                                      neighbours.push_back({m, {ii, jj, kk}});
                                      return true;
                                  });
        for (const auto& [m, at] : neighbours) {
            KrigingPoint q = nodePointAt(grid, m, at[0], at[1], at[2]);
            q.value = sim[m];
            q.mean = ktype == 2 ? double(secondary[m]) : (ktype == 1 ? 0.0 : params.skmean);
            points.push_back(q);
        }
        // Original data are searched in the node's layer, up to ndmax more points, with the same
        // mean rules.
        mergeSearchedData(params, grid, search, searchData, target, k, params.ndmax, found, points,
                          [&](KrigingPoint& q) {
                              if (ktype == 2) return isDef(q.mean);
                              q.mean = ktype == 1 ? 0.0 : params.skmean;
                              return true;
                          });
        Covariance local;
        const Covariance* use = &cov;
        const float azimuth = valueAt(input.azimuth, static_cast<long long>(n));
        // A defined azimuth rotates the covariance for this node. The table was built for the
        // unrotated model, so it is bypassed.
        if (isDef(azimuth)) {
            local = cov.withAzimuth(azimuth);
            use = &local;
        }
        KrigingSolver::Result r;
        // Ordinary kriging with no points, or a failed solve, falls back to the mean with the full
        // sill, an unconditional draw.
        const bool solved =
            (ktype != 1 || !points.empty()) &&
            solver.solve(*use, use == &cov && useTable ? &table : nullptr, points, target, ktype, rho, y, r);
        if (!solved) {
            r.estimate = ktype == 2 ? target.mean : params.skmean;
            r.variance = cov.sill();
        }
        // A positive varred scales the variance under a locally varying mean or collocated
        // cokriging.
        if ((ktype == 2 || ktype == 4) && params.varred > 0) r.variance *= params.varred;
        // The value is the estimate plus sqrt(variance) times z, with a negative variance clamped
        // to 0.
        sim[n] = r.estimate + std::sqrt(std::max(r.variance, 0.0)) * z;
        done[n] = 1;
        doneBits.mark(n);
        if (keepMoments) {
            out.mean[n] = static_cast<float>(r.estimate);
            out.variance[n] = static_cast<float>(r.variance);
            out.deviate[n] = static_cast<float>(z);
        }
        // A cancel returns before the output loop, so out.value and out.state are left unassigned.
        if (!progress.step(static_cast<long long>(step + 1))) {
            error = "Cancelled";
            return false;
        }
    }

    out.value.assign(total, UNDEF_FLOAT);
    out.state.assign(total, 0);
    for (size_t n = 0; n < total; ++n) {
        // Only simulated or data nodes that are keyed in are written; all others stay undefined
        // with state 0.
        if (!done[n] || !keyedIn(input, n)) continue;
        double v = sim[n];
        // The node's primary-only mean and variance are combined with its standardized secondary,
        // and the node's own deviate is reused. The value stays consistent with the path's draw.
        if (keepMoments && params.ktype == 4 && !fixed[n] && isDef(secondary[n])) {
            double m, var;
            bayesianUpdate(out.mean[n], out.variance[n], cov.sill(), params.skmean,
                           (secondary[n] - params.secMean) / sd, params.rho, m, var);
            v = m + std::sqrt(var) * out.deviate[n];
        }
        // Data nodes return their original values exactly. Other nodes are back-transformed
        // through the class table of their bivariate secondary, with the tails.
        if (fixed[n] && transform.mode != 0)
            v = fixedOriginal[n];
        else if (transform.mode != 0)
            v = transform.table(valueAt(input.btSecondary, static_cast<long long>(n)))
                    .back(v, params.tailMin, params.tailMax);
        out.value[n] = doubleToFloat(v);
        out.state[n] = 1;
    }
    return true;
}

// Gives empty text when every node had a mean. Otherwise it reports the counts and skmean in its
// shortest form, with `source` following the word "mean".
std::string withoutMeanWarning(const SimulationOutput& out, double skmean, const std::string& source) {
    if (out.withoutMean == 0) return {};
    std::string mean;
    str::appendShortest(mean, skmean);
    return "the locally varying mean" + source + " has no value at " + std::to_string(out.withoutMean) + " of the " +
           std::to_string(out.simulatedNodes) + " nodes simulated: they are simulated by simple kriging with skmean " +
           mean;
}

// ---- Indicators ----

namespace {

struct IndicatorSetup {
    int ncat = 0;
    std::vector<Covariance> covariances;
    std::vector<int> positions;  // per category: its position among the per-facies entries
    std::vector<CovarianceTable> tables;
    std::vector<const CovarianceTable*> tablePointers;  // null per category where the grid is irregular

    // Node-offset covariance tables for a regular grid; the pointers stay null otherwise.
    void buildTables(const GsLibParams& p, const GridDef& grid) {
        // One table slot per category. The pointers stay null on an irregular grid, so pdfAt
        // computes covariances directly there.
        tables.assign(size_t(ncat), CovarianceTable{});
        tablePointers.assign(size_t(ncat), nullptr);
        if (!grid.regular()) return;
        for (int c = 0; c < ncat; ++c) {
            buildTable(tables[size_t(c)], covariances[size_t(c)], p, grid, false);
            tablePointers[size_t(c)] = &tables[size_t(c)];
        }
    }
};

bool prepareIndicators(const GsLibParams& p, IndicatorSetup& s, std::string& error) {
    if (!categoryPositions(p, s.positions, error)) return false;
    s.ncat = p.ncat;
    for (int c = 0; c < s.ncat; ++c) {
        // mik 1 shares the single variogram. Otherwise category c uses the entry at its position,
        // and an error names the category counted from 1.
        const GsLibVariogram& v = p.mik == 1 ? p.variogram : p.variograms[size_t(s.positions[size_t(c)])];
        if (!Covariance::check(v, error)) {
            if (p.mik != 1) error = "Category " + std::to_string(c + 1) + ": " + error;
            return false;
        }
        s.covariances.emplace_back(v);
    }
    return true;
}

// The value is rounded to the nearest integer code and matched to the first category with that
// code: 2.4 matches code 2. No match gives -1.
int categoryOf(const GsLibParams& p, int ncat, double value) {
    const long long code = std::llround(value);
    for (int c = 0; c < ncat; ++c)
        if (p.categories[size_t(c)] == code) return c;
    return -1;
}

// The located data whose value is one of the categories, each holding its category's position as its value, one
// datum per place: of data at one place (of different codes, say) the first one given is kept, as mean values
// would be no category. ik3d and sisim take their data from here alone, so both follow that one rule.
std::vector<Datum> categorisedData(const GsLibParams& p, int ncat, const RunInput& in) {
    std::vector<Datum> data;
    for (Datum d : in.data) {
        if (!isDef(d.value) || !isDef(d.x) || !isDef(d.y) || !isDef(d.z)) continue;
        // The value becomes the category index before merging, and is set again from the category
        // afterwards, so every kept datum holds its index.
        d.category = categoryOf(p, ncat, d.value);
        if (d.category < 0) continue;
        d.value = d.category;
        locate(in.grid, d);
        data.push_back(d);
    }
    data = mergeColocated(data);
    for (Datum& d : data) d.value = d.category;
    return data;
}

// One node's pdf from points holding categories in `value`: SK on the (local) mean or OK per category, local
// prior as mean or as collocated secondary where given, then the order relations.
struct IndicatorKriger {
    const GsLibParams& p;
    const IndicatorSetup& s;
    const RunInput& in;
    std::vector<const CovarianceTable*> tables;
    KrigingSolver solver;
    std::vector<KrigingPoint> indicator;

    void pdfAt(const KrigingPoint& target, size_t node, const std::vector<KrigingPoint>& points,
               std::vector<double>& pdf) {
        // Each category is kriged on its own indicator, then the order relations are applied to
        // the whole pdf.
        pdf.assign(size_t(s.ncat), 0.0);
        for (int c = 0; c < s.ncat; ++c) {
            const double global = p.globalPdf[size_t(c)];
            const int pos = s.positions[size_t(c)];
            // A category's prior counts only when its grid holds one value per node.
            const bool hasPrior = size_t(c) < in.prior.size() && in.prior[size_t(c)].size() == in.grid.size();
            const double priorHere = hasPrior ? double(in.prior[size_t(c)][node]) : UNDEF_DOUBLE;
            // Ordinary kriging when ktype is 1, simple kriging otherwise.
            int ktype = p.ktype == 1 ? 1 : 0;
            double rho = 0.0, y = 0.0;
            // The prior acts as a mean when its position has no rho or the rho is -9999.
            const bool priorAsMean = hasPrior && (size_t(pos) >= p.rhos.size() || p.rhos[size_t(pos)] == -9999.0);
            // Otherwise a defined prior at a node becomes a collocated secondary, standardized by
            // the binomial deviation: global 0.2 and prior 0.5 give y = 0.3 / 0.4 = 0.75.
            // Proportions of 0 or 1 are passed over to avoid dividing by zero.
            if (hasPrior && !priorAsMean && isDef(priorHere) && global > 0 && global < 1) {
                ktype = 4;
                rho = p.rhos[size_t(pos)];
                if (size_t(c) < in.categoryCorrelation.size()) {
                    const float local = valueAt(in.categoryCorrelation[size_t(c)], static_cast<long long>(node));
                    if (isDef(local)) rho = local;
                }
                y = (priorHere - global) / std::sqrt(global * (1.0 - global));
            }
            KrigingPoint t = target;
            t.mean = priorAsMean && isDef(priorHere) ? priorHere : global;
            // The points are copied for every category, because each category recodes their
            // category index to a 0/1 indicator.
            indicator = points;
            for (KrigingPoint& q : indicator) {
                const int category = static_cast<int>(q.value);
                q.value = category == c ? 1.0 : 0.0;
                double mean = global;
                // With the prior as mean, an on-node point uses the prior at its own node where
                // that is defined.
                if (priorAsMean && q.onNode) {
                    const size_t m = in.grid.index(q.ijk[0], q.ijk[1], q.ijk[2]);
                    const float pm = in.prior[size_t(c)][m];
                    if (isDef(pm)) mean = pm;
                }
                q.mean = ktype == 1 ? 0.0 : mean;
            }
            Covariance local;
            const Covariance* cov = &s.covariances[size_t(c)];
            const CovarianceTable* table = tables[size_t(c)];
            // A defined per-category azimuth rotates that category's covariance and drops its
            // table.
            if (size_t(c) < in.categoryAzimuth.size()) {
                const float az = valueAt(in.categoryAzimuth[size_t(c)], static_cast<long long>(node));
                if (isDef(az)) {
                    local = cov->withAzimuth(az);
                    cov = &local;
                    table = nullptr;
                }
            }
            KrigingSolver::Result r;
            const bool ok =
                (ktype != 1 || !indicator.empty()) && solver.solve(*cov, table, indicator, t, ktype, rho, y, r);
            // A failed or impossible solve leaves the category at its mean.
            pdf[size_t(c)] = ok ? r.estimate : t.mean;
        }
        correctOrderRelations(pdf, p.globalPdf);
    }
};

}  // namespace

bool indicatorKrige(const GsLibParams& params, const RunInput& input, IndicatorOutput& out, std::string& error) {
    if (!checkGrid(params, input, error) || !checkSystemSize(params, false, error)) return false;
    IndicatorSetup setup;
    if (!prepareIndicators(params, setup, error)) return false;
    if (params.ndmax <= 0) {
        error = "The maximum number of data must be positive";
        return false;
    }
    const GridDef& grid = input.grid;
    const std::vector<Datum> unique = categorisedData(params, setup.ncat, input);
    DataSearch search;
    search.build(unique, SearchMetric::fromParams(params), params.layerSearch);
    setup.buildTables(params, grid);
    const std::vector<const CovarianceTable*>& tablePointers = setup.tablePointers;
    const size_t total = grid.size();
    const size_t ncat = size_t(setup.ncat);
    out.probabilities.assign(total * ncat, UNDEF_FLOAT);
    out.state.assign(total, 0);
    struct Scratch {
        std::unique_ptr<IndicatorKriger> kriger;
        std::vector<int> found;
        std::vector<KrigingPoint> points;
        std::vector<double> pdf;
    };
    std::vector<Scratch> scratch(static_cast<size_t>(std::max(1, omp_get_max_threads())));
    // Each thread gets its own kriger, so the solver and the indicator buffer are never shared.
    for (Scratch& s : scratch) { s.kriger.reset(new IndicatorKriger{params, setup, input, tablePointers, {}, {}}); }
    Progress progress(params, static_cast<long long>(total));
    const bool completed = forEachNode(total, progress, [&](size_t n, int thread) {
        if (!keyedIn(input, n)) return;
        Scratch& s = scratch[size_t(thread)];
        out.state[n] = 2;
        const KrigingPoint target = nodePoint(grid, n, false);
        // The data are searched in the target's own layer.
        search.find(target.p, target.ijk[2], params.ndmax, params.noct, s.found);
        if (static_cast<int>(s.found.size()) < params.ndmin) return;
        s.points.clear();
        for (int id : s.found) s.points.push_back(datumPoint(grid, unique[size_t(id)], false));
        s.kriger->pdfAt(target, n, s.points, s.pdf);
        // Probabilities are stored node by node, with the ncat values of node n at n·ncat ..
        // n·ncat + ncat - 1.
        for (size_t c = 0; c < ncat; ++c) out.probabilities[n * ncat + c] = static_cast<float>(s.pdf[c]);
        out.state[n] = 1;
    });
    if (!completed) {
        error = "Cancelled";
        return false;
    }
    return true;
}

bool simulateIndicators(const GsLibParams& params, const RunInput& input, IndicatorOutput& out, std::string& error) {
    if (!checkGrid(params, input, error) || !checkSystemSize(params, true, error)) return false;
    IndicatorSetup setup;
    if (!prepareIndicators(params, setup, error)) return false;
    const GridDef& grid = input.grid;
    const size_t total = grid.size();
    rnd::Generator generator(static_cast<uint32_t>(params.seed));

    const std::vector<Datum> data = categorisedData(params, setup.ncat, input);
    std::vector<uint8_t> fixed;
    std::vector<int> category(total, -1);
    const std::vector<Datum> searchData =
        placeDataOnNodes(params, grid, data, fixed, [&](size_t node, size_t n) { category[node] = data[n].category; });
    DataSearch search;
    search.build(searchData, SearchMetric::fromParams(params), params.layerSearch);

    setup.buildTables(params, grid);
    const std::vector<const CovarianceTable*>& tablePointers = setup.tablePointers;
    const LookupSteps lookup(grid, indicatorLookupTemplate(params, grid));
    const std::vector<std::array<int, 3>>& offsets = lookup.offsets;
    const std::vector<size_t> path = simulationPath(params, input, fixed, generator);
    // No node can use more previously simulated nodes than the template holds, nor more data than there are.
    out.warnings.clear();
    // ncnode is capped at the template size. A warning is recorded when the request was larger.
    const int ncnode = static_cast<int>(std::min<size_t>(size_t(std::max(params.ncnode, 0)), offsets.size()));
    if (ncnode < params.ncnode)
        out.warnings.push_back("ncnode " + std::to_string(params.ncnode) + " is more than the " +
                               std::to_string(offsets.size()) + " nodes of the search template; " +
                               std::to_string(ncnode) + " are used");
    // ndmax is capped at the number of search data. A warning is recorded only when there are data
    // to search.
    const int ndmax = static_cast<int>(std::min<size_t>(size_t(std::max(params.ndmax, 0)), searchData.size()));
    if (ndmax < params.ndmax && !searchData.empty())
        out.warnings.push_back("ndmax " + std::to_string(params.ndmax) + " is more than the " +
                               std::to_string(searchData.size()) + " data to search; " + std::to_string(ndmax) +
                               " are used");
    IndicatorKriger kriger{params, setup, input, tablePointers, {}, {}};
    std::vector<KrigingPoint> points;
    std::vector<int> found;
    std::vector<double> pdf;
    std::vector<uint8_t> done = fixed;
    NodeBits doneBits(fixed);
    Progress progress(params, static_cast<long long>(path.size()));
    for (size_t step = 0; step < path.size(); ++step) {
        const size_t n = path[step];
        const double u = generator.getOpenUnitDraw();
        const KrigingPoint target = nodePoint(grid, n, false);
        points.clear();
        int i, j, k;
        grid.ijk(n, i, j, k);
        // Every simulated neighbour is accepted, up to ncnode, in template order.
        forEachSimulatedNeighbour(grid, lookup, doneBits, ncnode, i, j, k, [&](size_t m, int ii, int jj, int kk) {
            KrigingPoint q = nodePointAt(grid, m, ii, jj, kk);
            q.value = category[m];
            points.push_back(q);
            return true;
        });
        mergeSearchedData(params, grid, search, searchData, target, k, ndmax, found, points,
                          [](KrigingPoint&) { return true; });
        kriger.pdfAt(target, n, points, pdf);
        // The category is drawn by inverse CDF: pdf {0.2, 0.5, 0.3} and u 0.6 give cumulatives
        // 0.2, then 0.7, so category 1.
        double cumulative = 0.0;
        // Starting from the last category covers a cumulative total that falls short of u through
        // rounding.
        int chosen = setup.ncat - 1;
        for (int c = 0; c < setup.ncat; ++c) {
            cumulative += pdf[size_t(c)];
            if (u <= cumulative) {
                chosen = c;
                break;
            }
        }
        category[n] = chosen;
        done[n] = 1;
        doneBits.mark(n);
        if (!progress.step(static_cast<long long>(step + 1))) {
            error = "Cancelled";
            return false;
        }
    }
    out.codes.assign(total, UNDEF_INT);
    out.state.assign(total, 0);
    for (size_t n = 0; n < total; ++n) {
        // Nodes without a category, unvisited nodes and keyed-out nodes keep UNDEF_INT and state
        // 0.
        if (!done[n] || !keyedIn(input, n) || category[n] < 0) continue;
        // The category index maps back to its code.
        out.codes[n] = params.categories[size_t(category[n])];
        out.state[n] = 1;
    }
    return true;
}

}  // namespace Qmk::Geostat::core
