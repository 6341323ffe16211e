#include "host/geostat/GeostatCore.h"

#include "host/math/StatsLib.h"
#include "host/math/Undef.h"

#include <nanoflann.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace Qmk::Geostat::core {

namespace {

constexpr double DEG2RAD = 3.14159265358979323846 / 180.0;
constexpr double MIN_ANISOTROPY = 1e-10;
// Relative rounding of a point taken into the search metric and of the tree's distances, with room: a few
// operations of one unit in the last place each.
constexpr double SEARCH_ROUNDING = 16.0 * std::numeric_limits<double>::epsilon();

// max_i Σ_j |M_ij·p_j|: the scale of the rounding of M·p.
double metricMagnitude(const SearchMetric& m, double x, double y, double z) {
    double largest = 0.0;
    for (int i = 0; i < 3; ++i)
        largest = std::max(
            largest, std::fabs(m.rot[3 * i] * x) + std::fabs(m.rot[3 * i + 1] * y) + std::fabs(m.rot[3 * i + 2] * z));
    return largest;
}

}  // namespace

void anisotropicRotation(double ang1, double ang2, double ang3, double anis1, double anis2, double out[9]) {
    const double alpha = (90.0 - ang1) * DEG2RAD;
    const double beta = -ang2 * DEG2RAD;
    const double theta = ang3 * DEG2RAD;
    const double sina = std::sin(alpha), cosa = std::cos(alpha);
    const double sinb = std::sin(beta), cosb = std::cos(beta);
    const double sint = std::sin(theta), cost = std::cos(theta);
    const double f1 = 1.0 / std::max(anis1, MIN_ANISOTROPY);
    const double f2 = 1.0 / std::max(anis2, MIN_ANISOTROPY);
    out[0] = cosb * cosa;
    out[1] = cosb * sina;
    out[2] = -sinb;
    out[3] = f1 * (-cost * sina + sint * sinb * cosa);
    out[4] = f1 * (cost * cosa + sint * sinb * sina);
    out[5] = f1 * (sint * cosb);
    out[6] = f2 * (sint * sina + cost * sinb * cosa);
    out[7] = f2 * (-sint * cosa + cost * sinb * sina);
    out[8] = f2 * (cost * cosb);
}

std::string krigingSystemExcess(const SearchCounts& c) {
    const bool searchesData = !(c.simulation && c.dataOnNodes);
    const long long data = searchesData ? std::max(c.ndmax, 0) : 0;
    const long long nodes = c.simulation ? std::max(c.ncnode, 0) : 0;
    if (data + nodes <= MAX_KRIGING_POINTS) return {};
    std::string why = "a kriging system holds at most " + std::to_string(MAX_KRIGING_POINTS) +
                      " data and previously simulated nodes, not " + std::to_string(data + nodes) + " (";
    if (searchesData) why += "ndmax " + std::to_string(c.ndmax);
    if (searchesData && nodes != 0) why += ", ";
    if (nodes != 0) why += "ncnode " + std::to_string(c.ncnode);
    if (!searchesData) why += "; the data are assigned to nodes";
    return why + ")";
}

SearchCount findSearchCountFault(const SearchCounts& c, std::string& why) {
    why.clear();
    if (c.ndmax < 0) {
        why = "the maximum is negative";
        return SearchCount::MaxData;
    }
    if (c.ndmin > c.ndmax) {
        why = "the minimum " + std::to_string(c.ndmin) + " lies above the maximum " + std::to_string(c.ndmax);
        return SearchCount::MinData;
    }
    SearchCounts dataAlone = c;
    dataAlone.ncnode = 0;
    why = krigingSystemExcess(dataAlone);
    if (!why.empty()) return SearchCount::MaxData;
    why = krigingSystemExcess(c);
    return why.empty() ? SearchCount::None : SearchCount::SimulatedNodes;
}

// ---- Covariance ----

Covariance::Covariance(const GsLibVariogram& model) {
    c0_ = model.c0;
    nst_ = std::clamp(model.nst, 0, GsLibVariogram::MAX_STRUCTURES);
    sill_ = c0_;
    for (int s = 0; s < nst_; ++s) {
        Structure& st = structures_[s];
        st.type = model.it[s];
        st.cc = model.cc[s];
        st.range = model.a_hmax[s];
        st.ang[0] = model.ang1[s];
        st.ang[1] = model.ang2[s];
        st.ang[2] = model.ang3[s];
        const double major = model.a_hmax[s] > 0 ? model.a_hmax[s] : 1.0;
        st.anis[0] = model.a_hmin[s] / major;
        st.anis[1] = model.a_vert[s] / major;
        anisotropicRotation(st.ang[0], st.ang[1], st.ang[2], st.anis[0], st.anis[1], st.rot);
        sill_ += st.type == 4 ? POWER_CONSTANT : st.cc;
    }
}

bool Covariance::check(const GsLibVariogram& m, std::string& error) {
    if (m.nst < 1 || m.nst > GsLibVariogram::MAX_STRUCTURES) {
        error = "The variogram has " + std::to_string(m.nst) + " structures (1 to 4 are allowed)";
        return false;
    }
    if (!std::isfinite(m.c0) || m.c0 < 0) {
        error = "The nugget effect must be a finite value of at least 0";
        return false;
    }
    double total = m.c0;
    for (int s = 0; s < m.nst; ++s) {
        const std::string which = "Variogram structure " + std::to_string(s + 1);
        if (m.it[s] < 1 || m.it[s] > 5) {
            error = which + " has the unknown type " + std::to_string(m.it[s]);
            return false;
        }
        const double values[] = {m.ang1[s], m.ang2[s], m.ang3[s], m.a_hmax[s], m.a_hmin[s], m.a_vert[s], m.cc[s]};
        for (double v : values)
            if (!std::isfinite(v)) {
                error = which + " holds a value that is not finite";
                return false;
            }
        if (m.cc[s] < 0) {
            error = which + " has a negative sill contribution";
            return false;
        }
        if (m.it[s] == 4 ? !(m.a_hmax[s] > 0 && m.a_hmax[s] < 2) : !(m.a_hmax[s] > 0)) {
            error = which + (m.it[s] == 4 ? " needs a power between 0 and 2" : " needs a positive range");
            return false;
        }
        if (m.a_hmin[s] < 0 || m.a_vert[s] < 0) {
            error = which + " has a negative range";
            return false;
        }
        total += m.cc[s];
    }
    if (!(total > 0)) {
        error = "The variogram has no sill";
        return false;
    }
    return true;
}

double Covariance::operator()(double dx, double dy, double dz) const {
    if (dx * dx + dy * dy + dz * dz < ZERO_LAG2) return sill_;
    double c = 0.0;
    for (int s = 0; s < nst_; ++s) {
        const Structure& st = structures_[s];
        const double* r = st.rot;
        const double u = r[0] * dx + r[1] * dy + r[2] * dz;
        const double v = r[3] * dx + r[4] * dy + r[5] * dz;
        const double w = r[6] * dx + r[7] * dy + r[8] * dz;
        const double lag = std::sqrt(u * u + v * v + w * w);
        const double h = lag / st.range;
        switch (st.type) {
        case 1:
            if (h < 1.0) c += st.cc * (1.0 - h * (1.5 - 0.5 * h * h));
            break;
        case 2: c += st.cc * std::exp(-3.0 * h); break;
        case 3: c += st.cc * std::exp(-3.0 * h * h); break;
        case 4: c += POWER_CONSTANT - st.cc * std::pow(lag, st.range); break;
        case 5: c += st.cc * std::cos(3.14159265358979323846 * h); break;
        default: break;
        }
    }
    return c;
}

Covariance Covariance::withAzimuth(double ang1) const {
    Covariance copy = *this;
    for (int s = 0; s < nst_; ++s) {
        Structure& st = copy.structures_[s];
        st.ang[0] = ang1;
        anisotropicRotation(st.ang[0], st.ang[1], st.ang[2], st.anis[0], st.anis[1], st.rot);
    }
    return copy;
}

// ---- Grid ----

void GridDef::ijk(size_t n, int& i, int& j, int& k) const {
    const size_t layer = size_t(nx) * size_t(ny);
    k = static_cast<int>(n / layer);
    const size_t rest = n % layer;
    j = static_cast<int>(rest / size_t(nx));
    i = static_cast<int>(rest % size_t(nx));
}

void GridDef::position(size_t n, double p[3]) const {
    if (!xyz.empty()) {
        p[0] = xyz[3 * n];
        p[1] = xyz[3 * n + 1];
        p[2] = xyz[3 * n + 2];
        return;
    }
    int i, j, k;
    ijk(n, i, j, k);
    p[0] = xmin + i * xinc;
    p[1] = ymin + j * yinc;
    p[2] = zmin + k * zinc;
}

void CovarianceTable::build(const Covariance& cov, const GridDef& grid, int hx, int hy, int hz) {
    constexpr size_t MAX_ENTRIES = size_t(1) << 22;  // 32 MB
    hx = std::clamp(hx, 0, std::max(grid.nx - 1, 0));
    hy = std::clamp(hy, 0, std::max(grid.ny - 1, 0));
    hz = std::clamp(hz, 0, std::max(grid.nz - 1, 0));
    auto entries = [&] { return size_t(2 * hx + 1) * size_t(2 * hy + 1) * size_t(2 * hz + 1); };
    while (entries() > MAX_ENTRIES) {
        int& widest = hx >= hy && hx >= hz ? hx : (hy >= hz ? hy : hz);
        widest = widest * 3 / 4;
    }
    hx_ = hx;
    hy_ = hy;
    hz_ = hz;
    values_.assign(entries(), 0.0);
    size_t n = 0;
    for (int dk = -hz; dk <= hz; ++dk)
        for (int dj = -hy; dj <= hy; ++dj)
            for (int di = -hx; di <= hx; ++di) values_[n++] = cov(di * grid.xinc, dj * grid.yinc, dk * grid.zinc);
}

// ---- Search ----

SearchMetric SearchMetric::fromParams(const GsLibParams& p) {
    SearchMetric m;
    m.radius = p.radius;
    const double major = p.radius > 0 ? p.radius : 1.0;
    anisotropicRotation(p.sang1, p.sang2, p.sang3, p.radius1 / major, p.radius2 / major, m.rot);
    return m;
}

void SearchMetric::apply(double dx, double dy, double dz, double out[3]) const {
    out[0] = rot[0] * dx + rot[1] * dy + rot[2] * dz;
    out[1] = rot[3] * dx + rot[4] * dy + rot[5] * dz;
    out[2] = rot[6] * dx + rot[7] * dy + rot[8] * dz;
}

double SearchMetric::distance2(double dx, double dy, double dz) const {
    double q[3];
    apply(dx, dy, dz, q);
    return q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
}

double SearchMetric::limit2() const { return radius * radius * (1.0 + 8.0 * std::numeric_limits<double>::epsilon()); }

int searchOctant(double dx, double dy, double dz) {
    int quadrant = 3;
    if (dx <= 0 && dy > 0)
        quadrant = 0;
    else if (dx > 0 && dy >= 0)
        quadrant = 1;
    else if (dx < 0 && dy <= 0)
        quadrant = 2;
    return (dz >= 0 ? 0 : 4) + quadrant;
}

// The search trees, named rather than file-local: DataSearch::Trees holds them.
namespace searchtrees {

struct Cloud {
    std::vector<double> points;  // three per point, in the search metric
    std::vector<int> ids;        // index into the searched data
    size_t kdtree_get_point_count() const { return ids.size(); }
    double kdtree_get_pt(size_t index, size_t dim) const { return points[3 * index + dim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};

using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 3, size_t>;

struct LayerTree {
    Cloud cloud;
    std::unique_ptr<Tree> tree;
};

}  // namespace searchtrees

using searchtrees::Cloud;
using searchtrees::LayerTree;
using searchtrees::Tree;

struct DataSearch::Trees {
    std::vector<std::unique_ptr<LayerTree>> layers;  // one tree, or one per layer
};

DataSearch::DataSearch() = default;
DataSearch::~DataSearch() = default;
DataSearch::DataSearch(DataSearch&&) noexcept = default;
DataSearch& DataSearch::operator=(DataSearch&&) noexcept = default;

void DataSearch::build(const std::vector<Datum>& data, const SearchMetric& metric, bool perLayer) {
    data_ = data;
    metric_ = metric;
    perLayer_ = perLayer;
    trees_ = std::make_unique<Trees>();
    magnitude_ = 0.0;
    int layers = 1;
    if (perLayer)
        for (const Datum& d : data_) layers = std::max(layers, d.layer + 1);
    trees_->layers.resize(static_cast<size_t>(layers));
    for (auto& t : trees_->layers) t = std::make_unique<LayerTree>();
    for (size_t n = 0; n < data_.size(); ++n) {
        const Datum& d = data_[n];
        if (perLayer && d.layer < 0) continue;
        LayerTree& t = *trees_->layers[perLayer ? size_t(d.layer) : 0];
        double q[3];
        metric_.apply(d.x, d.y, d.z, q);
        magnitude_ = std::max(magnitude_, metricMagnitude(metric_, d.x, d.y, d.z));
        t.cloud.points.insert(t.cloud.points.end(), q, q + 3);
        t.cloud.ids.push_back(static_cast<int>(n));
    }
    for (auto& t : trees_->layers) {
        if (t->cloud.ids.empty()) continue;
        t->tree = std::make_unique<Tree>(3, t->cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        t->tree->buildIndex();
    }
}

void DataSearch::find(const double at[3], int layer, int ndmax, int noct, std::vector<int>& found) const {
    found.clear();
    if (!trees_ || ndmax <= 0 || metric_.radius <= 0) return;
    size_t slot = 0;
    if (perLayer_) {
        if (layer < 0 || size_t(layer) >= trees_->layers.size()) return;
        slot = size_t(layer);
    }
    const LayerTree& t = *trees_->layers[slot];
    if (!t.tree) return;
    double q[3];
    metric_.apply(at[0], at[1], at[2], q);
    const double limit = metric_.limit2();
    const double reach = std::sqrt(limit);
    // How far a tree distance (of rounded absolute positions) may lie from the distance of the offsets.
    const double margin = SEARCH_ROUNDING * (magnitude_ + metricMagnitude(metric_, at[0], at[1], at[2]) + reach);
    // Candidates as (squared distance of the offsets, data index), ordered by distance and then index; those
    // beyond the radius dropped.
    thread_local std::vector<std::pair<double, int>> near;
    near.clear();
    auto keep = [&](int id) {
        const Datum& d = data_[size_t(id)];
        const double h2 = metric_.distance2(d.x - at[0], d.y - at[1], d.z - at[2]);
        if (h2 <= limit) near.emplace_back(h2, id);
    };
    auto byDistanceThenIndex = [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    };
    thread_local std::vector<std::pair<size_t, double>> matches;
    auto gatherWithin = [&](double distance) {
        matches.clear();
        t.tree->radiusSearch(q, distance * distance, matches, nanoflann::SearchParams(32, 0.0f, false));
        for (const auto& m : matches) keep(t.cloud.ids[m.first]);
    };
    if (noct <= 0) {
        // The ndmax nearest by the tree, and one more to see how close the rest lie. Where the one more lies within
        // rounding of the last (a tie, or a datum that the offsets may place nearer) or of the radius, every datum
        // that may be among the ndmax nearest is gathered and ordered by its offset.
        thread_local std::vector<size_t> index;
        thread_local std::vector<double> dist;
        const size_t available = t.cloud.ids.size();
        const size_t k = std::min<size_t>(size_t(ndmax), available);
        const size_t ask = std::min(k + 1, available);
        index.resize(ask);
        dist.resize(ask);
        const size_t count = t.tree->knnSearch(q, ask, index.data(), dist.data());
        const double last = count >= k && k > 0 ? std::sqrt(dist[k - 1]) : 0.0;
        const bool clean =
            count <= k || std::sqrt(dist[k]) - last > 2 * margin || std::sqrt(dist[k]) > reach + 2 * margin;
        if (clean) {
            for (size_t n = 0; n < std::min(count, k); ++n) keep(t.cloud.ids[index[n]]);
        } else {
            gatherWithin(std::min(last, reach) + 2 * margin);
        }
        std::sort(near.begin(), near.end(), byDistanceThenIndex);
        for (size_t n = 0; n < near.size() && n < k; ++n) found.push_back(near[n].second);
        return;
    }
    gatherWithin(reach + 2 * margin);
    std::sort(near.begin(), near.end(), byDistanceThenIndex);
    int perOctant[8] = {};
    for (const auto& m : near) {
        const Datum& d = data_[size_t(m.second)];
        const int octant = searchOctant(d.x - at[0], d.y - at[1], d.z - at[2]);
        if (perOctant[octant] >= noct) continue;
        ++perOctant[octant];
        found.push_back(m.second);
        if (static_cast<int>(found.size()) >= ndmax) break;
    }
}

std::vector<Datum> mergeColocated(const std::vector<Datum>& data) {
    std::vector<size_t> order(data.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Datum& p = data[a];
        const Datum& q = data[b];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        return p.z < q.z;
    });
    std::vector<char> used(data.size(), 0);
    // Each place by its earliest datum, so that the merged data keep the order given (the search takes data at
    // equal distance in that order).
    std::vector<std::pair<size_t, double>> places;
    places.reserve(data.size());
    for (size_t a = 0; a < order.size(); ++a) {
        const size_t first = order[a];
        if (used[first]) continue;
        used[first] = 1;
        const Datum& d = data[first];
        size_t earliest = first;
        double sum = d.value;
        int count = 1;
        // Candidates share x within the zero lag: scan forward while x stays that close.
        for (size_t b = a + 1; b < order.size(); ++b) {
            const Datum& e = data[order[b]];
            const double dx = e.x - d.x;
            if (dx * dx >= ZERO_LAG2) break;
            if (used[order[b]] || e.layer != d.layer) continue;
            const double dy = e.y - d.y, dz = e.z - d.z;
            if (dx * dx + dy * dy + dz * dz >= ZERO_LAG2) continue;
            used[order[b]] = 1;
            earliest = std::min(earliest, order[b]);
            sum += e.value;
            ++count;
        }
        places.emplace_back(earliest, sum / count);
    }
    std::sort(places.begin(), places.end());
    std::vector<Datum> merged;
    merged.reserve(places.size());
    for (const auto& [earliest, mean] : places) {
        merged.push_back(data[earliest]);
        merged.back().value = mean;
    }
    return merged;
}

// ---- Solver ----

// Every sum below is taken in the textbook order (k ascending), one chain per row or right-hand side; chains of
// several rows or right-hand sides are interleaved so that their additions overlap rather than wait on each other.
bool choleskySolve(std::vector<double>& a, int n, double* b, int nrhs) {
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(a[size_t(i) * n + i]));
    const double tolerance = 1e-12 * (largest > 0 ? largest : 1.0);
    for (int j = 0; j < n; ++j) {
        double* rowJ = &a[size_t(j) * n];
        double d = rowJ[j];
        for (int k = 0; k < j; ++k) d -= rowJ[k] * rowJ[k];
        if (!(d > tolerance)) return false;
        d = std::sqrt(d);
        rowJ[j] = d;
        int i = j + 1;
        for (; i + 3 < n; i += 4) {
            double* r0 = &a[size_t(i) * n];
            double* r1 = r0 + n;
            double* r2 = r1 + n;
            double* r3 = r2 + n;
            double s0 = r0[j], s1 = r1[j], s2 = r2[j], s3 = r3[j];
            for (int k = 0; k < j; ++k) {
                const double l = rowJ[k];
                s0 -= r0[k] * l;
                s1 -= r1[k] * l;
                s2 -= r2[k] * l;
                s3 -= r3[k] * l;
            }
            r0[j] = s0 / d;
            r1[j] = s1 / d;
            r2[j] = s2 / d;
            r3[j] = s3 / d;
        }
        for (; i < n; ++i) {
            double* rowI = &a[size_t(i) * n];
            double s = rowI[j];
            for (int k = 0; k < j; ++k) s -= rowI[k] * rowJ[k];
            rowI[j] = s / d;
        }
    }
    int r = 0;
    for (; r + 1 < nrhs; r += 2) {
        double* x = b + size_t(r) * n;
        double* y = x + n;
        for (int i = 0; i < n; ++i) {
            const double* row = &a[size_t(i) * n];
            double s = x[i], t = y[i];
            for (int k = 0; k < i; ++k) {
                s -= row[k] * x[k];
                t -= row[k] * y[k];
            }
            x[i] = s / row[i];
            y[i] = t / row[i];
        }
        for (int i = n - 1; i >= 0; --i) {
            double s = x[i], t = y[i];
            for (int k = i + 1; k < n; ++k) {
                const double l = a[size_t(k) * n + i];
                s -= l * x[k];
                t -= l * y[k];
            }
            x[i] = s / a[size_t(i) * n + i];
            y[i] = t / a[size_t(i) * n + i];
        }
    }
    for (; r < nrhs; ++r) {
        double* x = b + size_t(r) * n;
        for (int i = 0; i < n; ++i) {
            const double* row = &a[size_t(i) * n];
            double s = x[i];
            for (int k = 0; k < i; ++k) s -= row[k] * x[k];
            x[i] = s / row[i];
        }
        for (int i = n - 1; i >= 0; --i) {
            double s = x[i];
            for (int k = i + 1; k < n; ++k) s -= a[size_t(k) * n + i] * x[k];
            x[i] = s / a[size_t(i) * n + i];
        }
    }
    for (int i = 0; i < n * nrhs; ++i)
        if (!std::isfinite(b[i])) return false;
    return true;
}

namespace {

// The table's centre when every point and the target lie on nodes whose lags the table covers, else null.
const double* onTable(const CovarianceTable* table, const std::vector<KrigingPoint>& points,
                      const KrigingPoint& target) {
    if (!table || !target.onNode) return nullptr;
    int low[3] = {target.ijk[0], target.ijk[1], target.ijk[2]};
    int high[3] = {low[0], low[1], low[2]};
    for (const KrigingPoint& p : points) {
        if (!p.onNode) return nullptr;
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p.ijk[a]);
            high[a] = std::max(high[a], p.ijk[a]);
        }
    }
    if (high[0] - low[0] > table->hx() || high[1] - low[1] > table->hy() || high[2] - low[2] > table->hz())
        return nullptr;
    return table->centre();
}

}  // namespace

bool KrigingSolver::solve(const Covariance& cov, const CovarianceTable* table, const std::vector<KrigingPoint>& points,
                          const KrigingPoint& target, int ktype, double rho, double secondary, Result& result,
                          const std::vector<int>* ids) {
    const int n = static_cast<int>(points.size());
    const double c0 = cov.sill();
    const bool ordinary = ktype == 1;
    const bool collocated = ktype == 4;
    if (n == 0) {
        if (ordinary) return false;
        result.estimate = target.mean;
        result.variance = c0;
        result.weightSum = 0.0;
        if (collocated) {
            result.estimate += rho * std::sqrt(c0) * secondary;
            result.variance = c0 * (1.0 - rho * rho);
        }
        return true;
    }
    const int m = n + (collocated ? 1 : 0);
    // Every entry is written below.
    a_.resize(size_t(m) * m);
    b_.resize(size_t(m) * (ordinary ? 2 : 1));
    const bool keep = ids && ids->size() == points.size();
    if (keep) {
        // Where each point stood in the last call (-1: not there). Neighbouring nodes share most of their data, and
        // the covariance of two points does not depend on their order (the lag only changes sign).
        const bool reuse = lastCov_ == &cov && lastTable_ == table;
        const size_t last = reuse ? lastIds_.size() : 0;
        lastAt_.assign(size_t(n), -1);
        for (int i = 0; i < n; ++i) {
            const int id = (*ids)[size_t(i)];
            if (id >= 0 && size_t(id) < slotOf_.size()) lastAt_[size_t(i)] = slotOf_[size_t(id)];
        }
        if (last == 0)
            for (int i = 0; i < n; ++i) lastAt_[size_t(i)] = -1;
        nextC_.resize(size_t(n) * size_t(n));
        for (int i = 0; i < n; ++i) {
            a_[size_t(i) * m + i] = c0;
            const int li = lastAt_[size_t(i)];
            for (int j = 0; j < i; ++j) {
                const int lj = lastAt_[size_t(j)];
                const double c = li >= 0 && lj >= 0 ? lastC_[size_t(li) * last + size_t(lj)]
                                                    : covariance(cov, table, points[size_t(i)], points[size_t(j)]);
                a_[size_t(i) * m + j] = c;
                a_[size_t(j) * m + i] = c;
                nextC_[size_t(i) * size_t(n) + size_t(j)] = c;
                nextC_[size_t(j) * size_t(n) + size_t(i)] = c;
            }
            b_[size_t(i)] = covariance(cov, table, points[size_t(i)], target);
        }
        lastC_.swap(nextC_);
        for (int id : lastIds_)
            if (id >= 0 && size_t(id) < slotOf_.size()) slotOf_[size_t(id)] = -1;
        lastIds_.assign(ids->begin(), ids->end());
        for (int i = 0; i < n; ++i) {
            const int id = lastIds_[size_t(i)];
            if (id < 0) continue;
            if (size_t(id) >= slotOf_.size()) slotOf_.resize(size_t(id) + 1, -1);
            slotOf_[size_t(id)] = i;
        }
        lastCov_ = &cov;
        lastTable_ = table;
    } else if (const double* centre = onTable(table, points, target)) {
        // Every lag lies in the table: an entry is found from the difference of the points' linear offsets.
        for (int id : lastIds_)
            if (id >= 0 && size_t(id) < slotOf_.size()) slotOf_[size_t(id)] = -1;
        lastIds_.clear();
        lastCov_ = nullptr;
        const long long sy = table->strideY(), sz = table->strideZ();
        auto linear = [&](const KrigingPoint& p) { return p.ijk[2] * sz + p.ijk[1] * sy + p.ijk[0]; };
        thread_local std::vector<long long> offsets;
        offsets.resize(size_t(n));
        for (int i = 0; i < n; ++i) offsets[size_t(i)] = linear(points[size_t(i)]);
        const long long at = linear(target);
        for (int i = 0; i < n; ++i) {
            const long long oi = offsets[size_t(i)];
            a_[size_t(i) * m + i] = c0;
            for (int j = 0; j < i; ++j) {
                const double c = centre[offsets[size_t(j)] - oi];
                a_[size_t(i) * m + j] = c;
                a_[size_t(j) * m + i] = c;
            }
            b_[size_t(i)] = centre[at - oi];
        }
    } else {
        for (int id : lastIds_)
            if (id >= 0 && size_t(id) < slotOf_.size()) slotOf_[size_t(id)] = -1;
        lastIds_.clear();
        lastCov_ = nullptr;
        for (int i = 0; i < n; ++i) {
            a_[size_t(i) * m + i] = c0;
            for (int j = 0; j < i; ++j) {
                const double c = covariance(cov, table, points[size_t(i)], points[size_t(j)]);
                a_[size_t(i) * m + j] = c;
                a_[size_t(j) * m + i] = c;
            }
            b_[size_t(i)] = covariance(cov, table, points[size_t(i)], target);
        }
    }
    const double rootC0 = std::sqrt(c0);
    if (collocated) {
        for (int i = 0; i < n; ++i) {
            const double c = rho * b_[size_t(i)] / rootC0;
            a_[size_t(n) * m + i] = c;
            a_[size_t(i) * m + n] = c;
        }
        a_[size_t(n) * m + n] = 1.0;
        b_[size_t(n)] = rho * rootC0;
    }
    thread_local std::vector<double> rhs;
    rhs.assign(b_.begin(), b_.begin() + m);
    if (ordinary)
        for (int i = 0; i < n; ++i) b_[size_t(m + i)] = 1.0;
    if (!choleskySolve(a_, m, b_.data(), ordinary ? 2 : 1)) return false;

    double estimate = 0.0, variance = c0, sum = 0.0;
    if (ordinary) {
        const double* x1 = b_.data();
        const double* x2 = b_.data() + m;
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < n; ++i) {
            s1 += x1[i];
            s2 += x2[i];
        }
        if (!(std::fabs(s2) > 0)) return false;
        const double nu = (s1 - 1.0) / s2;
        for (int i = 0; i < n; ++i) {
            const double w = x1[i] - nu * x2[i];
            sum += w;
            estimate += w * points[size_t(i)].value;
            variance -= w * rhs[size_t(i)];
        }
        variance -= nu;
    } else {
        const double* w = b_.data();
        estimate = target.mean;
        for (int i = 0; i < n; ++i) {
            sum += w[i];
            estimate += w[i] * (points[size_t(i)].value - points[size_t(i)].mean);
            variance -= w[i] * rhs[size_t(i)];
        }
        if (collocated) {
            estimate += w[n] * secondary;
            variance -= w[n] * rhs[size_t(n)];
        }
    }
    if (!std::isfinite(estimate) || !std::isfinite(variance)) return false;
    result.estimate = estimate;
    result.variance = std::max(variance, 0.0);
    result.weightSum = sum;
    return true;
}

// ---- Normal scores ----

bool ScoreTable::build(const std::vector<double>& values, const std::vector<double>& weights, bool tiesShareScore) {
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(values.size());
    for (size_t n = 0; n < values.size(); ++n) {
        const double w = n < weights.size() ? weights[n] : 1.0;
        if (isDef(values[n]) && isDef(w) && w > 0) pairs.emplace_back(values[n], w);
    }
    values_.clear();
    scores_.clear();
    cdf_.clear();
    if (pairs.empty()) return false;
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (tiesShareScore) {
        size_t kept = 0;
        for (size_t n = 0; n < pairs.size(); ++n) {
            if (kept > 0 && pairs[kept - 1].first == pairs[n].first)
                pairs[kept - 1].second += pairs[n].second;
            else
                pairs[kept++] = pairs[n];
        }
        pairs.resize(kept);
    }
    double total = 0.0;
    for (const auto& p : pairs) total += p.second;
    double cumulative = 0.0;
    for (const auto& p : pairs) {
        const double cdf = (cumulative + 0.5 * p.second) / total;
        cumulative += p.second;
        values_.push_back(p.first);
        cdf_.push_back(cdf);
        scores_.push_back(statsLib::getInvCumNormal(cdf, 0.0, 1.0));
    }
    return true;
}

double ScoreTable::forward(double value) const {
    if (values_.empty()) return UNDEF_DOUBLE;
    if (value <= values_.front()) return scores_.front();
    if (value >= values_.back()) return scores_.back();
    const size_t hi = size_t(std::lower_bound(values_.begin(), values_.end(), value) - values_.begin());
    if (values_[hi] == value) return scores_[hi];
    const size_t lo = hi - 1;
    const double t = (value - values_[lo]) / (values_[hi] - values_[lo]);
    return scores_[lo] + t * (scores_[hi] - scores_[lo]);
}

double ScoreTable::forward(double value, double tailMin, double tailMax) const {
    if (values_.empty() || !isDef(value)) return UNDEF_DOUBLE;
    // The probability of a tail stays this share of the end entry's away from 0 and 1: finite scores that
    // still order the tail's values.
    constexpr double TAIL_FLOOR = 1e-4;
    if (value < values_.front()) {
        const double low = isDef(tailMin) ? tailMin : values_.front();
        if (!(low < values_.front())) return scores_.front();
        const double t = std::clamp((value - low) / (values_.front() - low), 0.0, 1.0);
        return statsLib::getInvCumNormal(cdf_.front() * std::max(t, TAIL_FLOOR), 0.0, 1.0);
    }
    if (value > values_.back()) {
        const double high = isDef(tailMax) ? tailMax : values_.back();
        const double span = 1.0 - cdf_.back();
        if (!(high > values_.back()) || !(span > 0)) return scores_.back();
        const double t = std::clamp((high - value) / (high - values_.back()), 0.0, 1.0);
        return statsLib::getInvCumNormal(1.0 - span * std::max(t, TAIL_FLOOR), 0.0, 1.0);
    }
    return forward(value);
}

double ScoreTable::back(double score, double tailMin, double tailMax) const {
    if (values_.empty() || !isDef(score)) return UNDEF_DOUBLE;
    if (score <= scores_.front()) {
        const double p = statsLib::getCumNormal(score, 0.0, 1.0);
        const double low = isDef(tailMin) && tailMin < values_.front() ? tailMin : values_.front();
        return low + (values_.front() - low) * std::clamp(p / cdf_.front(), 0.0, 1.0);
    }
    if (score >= scores_.back()) {
        const double p = statsLib::getCumNormal(score, 0.0, 1.0);
        const double high = isDef(tailMax) && tailMax > values_.back() ? tailMax : values_.back();
        const double span = 1.0 - cdf_.back();
        const double t = span > 0 ? std::clamp((p - cdf_.back()) / span, 0.0, 1.0) : 0.0;
        return values_.back() + (high - values_.back()) * t;
    }
    const size_t hi = size_t(std::upper_bound(scores_.begin(), scores_.end(), score) - scores_.begin());
    const size_t lo = hi - 1;
    const double span = scores_[hi] - scores_[lo];
    const double t = span > 0 ? (score - scores_[lo]) / span : 0.0;
    return values_[lo] + t * (values_[hi] - values_[lo]);
}

// ---- Progress ----

Progress::Progress(const GsLibParams& params, long long total)
    : params_(params), total_(total), stride_(std::max(1LL, (total + 99) / 100)), next_(stride_) {
    if (params_.pushProgress) params_.pushProgress();
}

Progress::~Progress() {
    if (params_.popProgress) params_.popProgress();
}

bool Progress::step(long long done) {
    if (cancelled_) return false;
    while (next_ <= done || (done >= total_ && reported_ < total_)) {
        const long long at = std::min(next_, total_);
        next_ += stride_;
        reported_ = at;
        if (params_.progress && !params_.progress(static_cast<int>(std::min<long long>(at, INT32_MAX)),
                                                  static_cast<int>(std::min<long long>(total_, INT32_MAX)))) {
            cancelled_ = true;
            break;
        }
        if (params_.isCancelRequested && params_.isCancelRequested()) {
            cancelled_ = true;
            break;
        }
    }
    if (!cancelled_ && params_.isCancelRequested) {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        if (now >= nextPoll_) {
            nextPoll_ = now + std::chrono::milliseconds(2);
            if (params_.isCancelRequested()) cancelled_ = true;
        }
    }
    return !cancelled_;
}

void bayesianUpdate(double m, double v, double c0, double mean, double y, double rho, double& outMean,
                    double& outVariance) {
    const double root = std::sqrt(c0 > 0 ? c0 : 1.0);
    const double mp = (m - mean) / root;
    const double vp = std::clamp(v / (c0 > 0 ? c0 : 1.0), 0.0, 1.0);
    const double ms = rho * y;
    const double vs = std::max(1.0 - rho * rho, 0.0);
    const double denominator = vp + vs - vp * vs;
    double mu, var;
    if (denominator > 1e-300) {
        mu = (mp * vs + ms * vp) / denominator;
        var = vp * vs / denominator;
    } else {  // both exact: the primary holds
        mu = vp <= 0 ? mp : ms;
        var = 0.0;
    }
    outMean = mean + mu * root;
    outVariance = var * (c0 > 0 ? c0 : 1.0);
}

void correctOrderRelations(std::vector<double>& pdf, const std::vector<float>& globalPdf) {
    double sum = 0.0;
    for (double& p : pdf) {
        p = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
        sum += p;
    }
    if (sum > 0) {
        for (double& p : pdf) p /= sum;
        return;
    }
    double total = 0.0;
    for (size_t c = 0; c < pdf.size(); ++c) {
        pdf[c] = c < globalPdf.size() && globalPdf[c] > 0 ? globalPdf[c] : 0.0;
        total += pdf[c];
    }
    for (double& p : pdf) p = total > 0 ? p / total : 1.0 / double(pdf.size());
}

}  // namespace Qmk::Geostat::core
