#pragma once
// The compact kriging and simulation engine behind the in-process entries (GeostatEngine.h) and the
// stand-alone programs: covariance models, the node-offset covariance table, the anisotropic data search,
// the kriging systems and the normal-score transform, all over plain arrays.
//
// Frame: node (i, j, k) of a GridDef lies at (xmin + i·xinc, ymin + j·yinc, zmin + k·zinc), k counted from
// the bottom layer of the zone, unless the grid carries explicit node positions (real-coordinate runs).
// Linear node index (k·ny + j)·nx + i. Undefined values follow host/math/Undef.h.
// Every class here is a value type; const members may be called from several threads at once.
#include "host/geostat/GsLibParams.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rnd {
class Generator;
}

namespace Qmk::Geostat::core {

// Squared distance below which two points count as one place (nugget included in their covariance).
constexpr double ZERO_LAG2 = 1e-10;
// The constant from which a power structure is subtracted: C(h) = POWER_CONSTANT - cc·h^ω.
constexpr double POWER_CONSTANT = 999.0;

// The most points one kriging system may hold: the data searched (ndmax) and, in a simulation, previously simulated
// nodes (ncnode) together. Searches sensibly use a few dozen; a system of a few hundred already costs a node more
// than it can add, and a mistyped 100,000 would run for hours. The programs refuse a parameter file asking for
// more, the engines such a block, the library's run set-up such settings.
constexpr int MAX_KRIGING_POINTS = 256;

// The most classes the bivariate transform (itrans 2, `ncuts`) may split the secondary variable into. Each class
// gets its own score table from the data pairs whose secondary falls in it, as equal counts of the pairs: beyond
// the count of pairs the classes only repeat their limits and stay empty, and a useful class holds tens of pairs.
// Projects use 10 to a few hundred; ten thousand classes already need a few hundred thousand pairs, while a count
// read from a damaged project (a billion) would hold the program for minutes and gigabytes before it simulates a
// node. Well inside MAX_FILE_INTEGER, so the programs' parser reads every count the library may write. The
// programs refuse a parameter file asking for more, the engine such a block, the library's run set-up such
// settings.
constexpr int MAX_BT_CLASSES = 10000;

// The search counts of a run as the engines and the programs take them.
struct SearchCounts {
    int ndmin = 0;             // fewer data leave a node unestimated
    int ndmax = 0;             // original data searched
    int ncnode = 0;            // previously simulated nodes: counts in a simulation only
    bool simulation = false;   // sgsim, sisim and their kin; kriging otherwise
    bool dataOnNodes = false;  // sstrat 1: a simulation assigns the data to nodes and searches none of them
};
// The count that breaks a rule of SearchCounts.
enum class SearchCount { None, MinData, MaxData, SimulatedNodes };

// Empty when the points one kriging system gathers fit MAX_KRIGING_POINTS (negative counts as 0; ndmax does not
// count when no data are searched, ncnode only in a simulation), else why not, as a phrase: "a kriging system
// holds at most 256 data and previously simulated nodes, not 200000 (ndmax 100000, ncnode 100000)".
std::string krigingSystemExcess(const SearchCounts& counts);
// The one set of rules for the counts, shared by the programs' parser and the library's run set-up: the first
// count that breaks one (None when they are usable) and, in `why`, the phrase saying how: a negative maximum,
// a minimum above the maximum, or a kriging system larger than MAX_KRIGING_POINTS (blamed on ndmax when the
// data alone exceed it, else on ncnode).
SearchCount findSearchCountFault(const SearchCounts& counts, std::string& why);

// Rows of the rotation that takes a lag into the frame of an ellipsoid (azimuth ang1 clockwise from +y,
// dip ang2 negative downwards, ang3 about the major axis, all in degrees), the second and third rows divided
// by the ratios anis1 = minor/major and anis2 = vertical/major, so that |R·h| is the lag in major-axis units.
void anisotropicRotation(double ang1, double ang2, double ang3, double anis1, double anis2, double out[9]);

// A nested variogram as a covariance: C(h) = c0·[h = 0] + Σ structures. Structure types: 1 spherical,
// 2 exponential and 3 Gaussian (practical ranges: 95% of the sill reached at the range), 4 power
// (POWER_CONSTANT - cc·h^ω, ω = a_hmax in (0, 2), h unscaled), 5 hole effect (cc·cos(π·h/a)).
// C(0) = c0 + Σ cc, a power structure counting POWER_CONSTANT. A range of 0 across an axis (a_vert 0, say) leaves
// no correlation across it: points at other levels along that axis lie beyond every range.
class Covariance {
public:
    Covariance() = default;
    explicit Covariance(const GsLibVariogram& model);

    // False with a reason for a model that cannot be used: nst outside 1..4, an unknown type, a range that is
    // not positive (power: an exponent outside (0, 2)), a negative sill part or a value that is not finite.
    static bool check(const GsLibVariogram& model, std::string& error);

    double operator()(double dx, double dy, double dz) const;
    double sill() const { return sill_; }
    // The same model with the azimuth of every structure replaced (locally varying azimuth).
    Covariance withAzimuth(double ang1) const;

private:
    struct Structure {
        int type = 1;
        double cc = 0.0;
        double range = 1.0;
        double ang[3] = {};
        double anis[2] = {1.0, 1.0};
        double rot[9] = {};
    };
    double c0_ = 0.0;
    double sill_ = 0.0;
    int nst_ = 0;
    Structure structures_[GsLibVariogram::MAX_STRUCTURES];
};

struct GridDef {
    int nx = 0, ny = 0, nz = 0;
    double xinc = 1.0, yinc = 1.0, zinc = 1.0;
    double xmin = 0.0, ymin = 0.0, zmin = 0.0;
    // Real-coordinate runs: three coordinates per node, node order; empty otherwise.
    std::vector<double> xyz;

    size_t size() const { return size_t(nx) * size_t(ny) * size_t(nz); }
    size_t index(int i, int j, int k) const { return (size_t(k) * size_t(ny) + size_t(j)) * size_t(nx) + size_t(i); }
    void ijk(size_t n, int& i, int& j, int& k) const;
    void position(size_t n, double p[3]) const;
    bool regular() const { return xyz.empty(); }
};

// Covariance between node offsets (di, dj, dk) of a regular grid, |di| <= hx, |dj| <= hy, |dk| <= hz.
class CovarianceTable {
public:
    void build(const Covariance& cov, const GridDef& grid, int hx, int hy, int hz);
    bool covers(int di, int dj, int dk) const {
        return di >= -hx_ && di <= hx_ && dj >= -hy_ && dj <= hy_ && dk >= -hz_ && dk <= hz_;
    }
    double at(int di, int dj, int dk) const {
        return values_[(size_t(dk + hz_) * size_t(2 * hy_ + 1) + size_t(dj + hy_)) * size_t(2 * hx_ + 1) +
                       size_t(di + hx_)];
    }
    int hx() const { return hx_; }
    int hy() const { return hy_; }
    int hz() const { return hz_; }
    // at(di, dj, dk) is centre()[dk·strideZ() + dj·strideY() + di].
    long long strideY() const { return 2LL * hx_ + 1; }
    long long strideZ() const { return (2LL * hx_ + 1) * (2LL * hy_ + 1); }
    const double* centre() const { return values_.data() + hz_ * strideZ() + hy_ * strideY() + hx_; }

private:
    int hx_ = -1, hy_ = -1, hz_ = -1;
    std::vector<double> values_;
};

// The search ellipsoid of a parameter block as a metric: |M·h| <= radius is inside, h the offset of a datum from
// the node (datum minus node), so that the test does not depend on how far the grid lies from the origin. A radius
// of 0 along an axis (a vertical radius of 0, say) makes the ellipsoid flat: only points at the node's level
// along that axis are inside.
struct SearchMetric {
    double rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double radius = 0.0;
    static SearchMetric fromParams(const GsLibParams& p);
    void apply(double dx, double dy, double dz, double out[3]) const;
    double distance2(double dx, double dy, double dz) const;
    // The squared radius with a few ulps to spare: a point exactly on the radius stays inside whatever the
    // rounding of its rotated coordinates.
    double limit2() const;
};

// Octant 0..7 of a datum around a node from the unrotated offsets datum minus node: 0..3 above (dz >= 0),
// 4..7 below; within a half, first dx <= 0 < dy, second dx > 0 <= dy, third dx < 0 >= dy, fourth the rest
// (the node itself included).
int searchOctant(double dx, double dy, double dz);

// One conditioning datum: position in the engine frame, value, the node it lies on (-1: none known) and its
// layer (-1: none), a secondary value (UNDEF_DOUBLE when none) and, for indicators, its category (-1: none).
struct Datum {
    double x = 0.0, y = 0.0, z = 0.0;
    double value = 0.0;
    long long node = -1;
    int layer = -1;
    double secondary = 0.0;
    int category = -1;
};

// Data at one place (ZERO_LAG2 apart, and in one layer) become one datum: the earliest of them in the order
// given, holding their mean value. Categorical data keep the earliest datum's category (mean values would be
// no category): of data of different codes at one place the first one given wins.
std::vector<Datum> mergeColocated(const std::vector<Datum>& data);

// Nearest data inside the search ellipsoid: at most ndmax, at most noct per octant (noct > 0; searchOctant),
// nearest first. A k-d tree in the ellipsoid's metric finds the candidates; distances and the radius test are
// taken on the offsets (SearchMetric), so the data found do not depend on where the grid lies. Data at equal
// distance keep the order given to build (the earlier first), also at the ndmax and octant cuts. With per-layer
// search only the data of the node's layer are candidates.
class DataSearch {
public:
    DataSearch();
    ~DataSearch();
    DataSearch(DataSearch&&) noexcept;
    DataSearch& operator=(DataSearch&&) noexcept;

    void build(const std::vector<Datum>& data, const SearchMetric& metric, bool perLayer);
    // Indices into the data given to build.
    void find(const double at[3], int layer, int ndmax, int noct, std::vector<int>& found) const;
    size_t size() const { return data_.size(); }

private:
    struct Trees;
    std::vector<Datum> data_;
    SearchMetric metric_;
    bool perLayer_ = false;
    // The largest Σ|M_ij·p_j| over the data in the trees: how far rounding can move a datum in the metric frame.
    double magnitude_ = 0.0;
    std::unique_ptr<Trees> trees_;
};

// Cholesky solution of A·X = B for a symmetric positive definite A (n × n, row-major, overwritten) and
// nrhs right-hand sides stored one after the other in b (overwritten by the solutions). False when a pivot
// falls below 1e-12 of the largest diagonal entry (a singular or indefinite system).
bool choleskySolve(std::vector<double>& a, int n, double* b, int nrhs);

// A kriging point: position, the node it lies on (-1: none), value and local mean.
struct KrigingPoint {
    double p[3] = {};
    int ijk[3] = {0, 0, 0};
    bool onNode = false;
    double value = 0.0;
    double mean = 0.0;
};

// Builds and solves one kriging system: SK (ktype 0, each point's residual from its own mean: LVM is SK with
// local means), OK (ktype 1), collocated cokriging (ktype 4 with a standardized secondary at the target,
// Markov model 1). Scratch storage is reused between calls; one solver per thread.
class KrigingSolver {
public:
    struct Result {
        double estimate = 0.0;
        double variance = 0.0;
        double weightSum = 0.0;
    };
    // `table` may be null. `secondary` is used only by ktype 4 and must be defined there.
    // False when the system is singular.
    // `ids` (optional, one per point): which datum each point is, the same datum always the same point under the
    // same `cov` and `table`; the covariances between data of the previous call with ids are then taken over.
    bool solve(const Covariance& cov, const CovarianceTable* table, const std::vector<KrigingPoint>& points,
               const KrigingPoint& target, int ktype, double rho, double secondary, Result& result,
               const std::vector<int>* ids = nullptr);
    // Covariance of two points, from the table when both lie on nodes it covers.
    static double covariance(const Covariance& cov, const CovarianceTable* table, const KrigingPoint& a,
                             const KrigingPoint& b) {
        if (table && a.onNode && b.onNode) {
            const int di = b.ijk[0] - a.ijk[0], dj = b.ijk[1] - a.ijk[1], dk = b.ijk[2] - a.ijk[2];
            if (table->covers(di, dj, dk)) return table->at(di, dj, dk);
        }
        return cov(b.p[0] - a.p[0], b.p[1] - a.p[1], b.p[2] - a.p[2]);
    }

private:
    std::vector<double> a_, b_;
    // The covariances between the points of the last call with ids (row-major), its ids, cov and table.
    std::vector<double> lastC_, nextC_;
    std::vector<int> lastIds_, lastAt_;
    std::vector<int> slotOf_;  // by id: its place in lastIds_, -1 when not there
    const Covariance* lastCov_ = nullptr;
    const CovarianceTable* lastTable_ = nullptr;
};

// A normal-score transform table: (value, score) pairs ascending.
class ScoreTable {
public:
    // From values with weights (non-positive or undefined weights and undefined values dropped). False when
    // nothing is left. Equal values keep one entry each, unless tiesShareScore: then they make one entry at the
    // middle of their cumulative probability.
    bool build(const std::vector<double>& values, const std::vector<double>& weights, bool tiesShareScore = false);
    bool empty() const { return values_.empty(); }
    // Normal score of a value: interpolated in the table, clamped to the end scores outside it.
    double forward(double value) const;
    // The same inside the table; below the first and above the last value the inverse of back's tails (linear in
    // cumulative probability from tailMin at 0 and to tailMax at 1), so back(forward(v)) gives v back between the
    // tails. Values beyond a tail take the tail's score, a finite one (a probability kept off 0 and 1).
    double forward(double value, double tailMin, double tailMax) const;
    // Value of a normal score: interpolated between the table's scores; below the first and above the last,
    // linear in cumulative probability towards tailMin at 0 and tailMax at 1.
    double back(double score, double tailMin, double tailMax) const;
    const std::vector<double>& values() const { return values_; }
    const std::vector<double>& scores() const { return scores_; }

private:
    std::vector<double> values_, scores_, cdf_;
};

// Progress through the block's pointers every 1% of `total` steps; false once a cancel is requested. The
// block's cancel poll is asked after every report and, between reports, at most every 2 ms of calls, so a
// cancel is seen within a few milliseconds even when a percent of the steps takes long. Pushes a progress
// scope for its lifetime.
class Progress {
public:
    Progress(const GsLibParams& params, long long total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // Call with the count of finished steps (any thread that owns the object, one at a time): one report per
    // 1% passed, the last at the total. False when the run is to stop.
    bool step(long long done);
    bool cancelled() const { return cancelled_; }
    long long stride() const { return stride_; }

private:
    const GsLibParams& params_;
    long long total_;
    long long stride_;
    long long next_;
    long long reported_ = 0;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point nextPoll_{};
};

// ---- The runs -----------------------------------------------------------------------------------------

// What a run reads besides the block: the grid, a keyout mask (node order, 1 simulate/estimate, 0 skip; empty
// = every node), the data, the secondaries by node (empty = none) and, for simulation, a reference
// distribution.
struct RunInput {
    GridDef grid;
    std::vector<uint8_t> keyout;
    std::vector<Datum> data;
    std::vector<float> secondary;                             // LVM mean or collocated secondary (kriging, SGS)
    std::vector<float> btSecondary;                           // secondary of the bivariate transform
    std::vector<float> azimuth;                               // locally varying azimuth (degrees)
    std::vector<float> correlation;                           // locally varying correlation coefficient
    std::vector<float> visitOrder;                            // biased visitation: larger first
    std::vector<double> refValues, refWeights, refSecondary;  // reference distribution
    std::vector<double> cuts;                                 // class limits of the bivariate transform
    // Indicator simulation, per category: prior probability by node, azimuth, correlation (empty = none).
    std::vector<std::vector<float>> prior, categoryAzimuth, categoryCorrelation;
};

struct KrigingOutput {
    std::vector<float> estimate, variance;  // UNDEF_FLOAT where unestimated or keyed out
    std::vector<uint8_t> state;             // 0 keyed out, 1 estimated, 2 unestimated
    int singular = 0;                       // nodes left unestimated by a singular system
};

// Kriging of every keyed-in node (OpenMP over nodes; the result does not depend on the thread count).
// twoDimensional: each layer kriged with the data of its layer only, lags taken in the plane.
bool krigeGrid(const GsLibParams& params, const RunInput& input, bool twoDimensional, KrigingOutput& out,
               std::string& error);

// Primary-only conditional moments kept for a later recombination with a secondary (Bayesian updating).
struct SimulationOutput {
    std::vector<float> value;                    // simulated value (back-transformed), UNDEF_FLOAT where keyed out
    std::vector<uint8_t> state;                  // 0 keyed out, 1 simulated or datum
    std::vector<float> mean, variance, deviate;  // primary-only moments and the standard normal deviate
    size_t simulatedNodes = 0;                   // the nodes of the path (keyed in, not taken by a datum)
    size_t withoutMean = 0;  // ktype 2: nodes of the path without a locally varying mean, simulated around skmean
};

// The visiting order of the keyed-in nodes not `fixed` by data: a random key per node (drawn in node order),
// lowered by m for every multiple grid m = 1 .. nmult the node lies on (with mults), in ascending key order, so
// that the coarsest grids come first. Grid m holds the nodes at 1-based indices 4m, 8m, .. 4m·floor(n / 4m)
// along each axis of n nodes, only index 1 along an axis where n < 8m. A visitation priority (larger first)
// then reorders the whole path.
std::vector<size_t> simulationPath(const GsLibParams& params, const RunInput& input, const std::vector<uint8_t>& fixed,
                                   rnd::Generator& generator);

// Sequential Gaussian simulation of one realisation. A locally varying mean (ktype 2) is scored as `itrt` asks:
// 0 taken as given (normal-score units), 1 through the transform of the data (the class table of the node's
// bivariate secondary; beyond the table on the back transform's tails; as given when the data are not
// transformed), 2 through the normal scores of its own values at the keyed-in nodes (equal values share one
// score). Another `itrt` fails the run. A node whose mean is undefined (a mean grid with holes) is simulated by
// simple kriging around `skmean` and counted in `withoutMean`, for the caller to report.
bool simulateGaussian(const GsLibParams& params, const RunInput& input, bool keepMoments, SimulationOutput& out,
                      std::string& error);
// The warning of a simulation some of whose nodes had no locally varying mean, as a phrase without a prefix ("the
// locally varying mean<source> has no value at 600 of the 1200 nodes simulated: ..."); empty when every node had
// one. `source` names where the mean came from (" (lvm.dat)"), or is empty.
std::string withoutMeanWarning(const SimulationOutput& out, double skmean, const std::string& source);

// The collocated combination of primary-only moments (mean m, variance v, in the units of a variable of
// sill c0 and mean `mean`) with a standardized secondary y and correlation rho: the updated mean and
// variance.
void bayesianUpdate(double m, double v, double c0, double mean, double y, double rho, double& outMean,
                    double& outVariance);

struct IndicatorOutput {
    std::vector<float> probabilities;   // ncat per node, node-major; UNDEF_FLOAT where unestimated
    std::vector<int> codes;             // simulated codes (SIS); UNDEF_INT where keyed out
    std::vector<uint8_t> state;         // 0 keyed out, 1 estimated / simulated, 2 unestimated
    std::vector<std::string> warnings;  // settings the run had to bound (SIS), one line each without a prefix
};

// Order relations: each probability clipped to [0, 1], then scaled to sum 1; all zero gives the global pdf.
void correctOrderRelations(std::vector<double>& pdf, const std::vector<float>& globalPdf);

// Per category, its position among the per-facies entries of the block (see GeostatEngine.h). False with a
// reason when the categories, proportions and variograms do not fit ncat.
bool categoryPositions(const GsLibParams& params, std::vector<int>& positions, std::string& error);

// Indicator kriging of every keyed-in node (ncat probabilities per node).
bool indicatorKrige(const GsLibParams& params, const RunInput& input, IndicatorOutput& out, std::string& error);
// The lookup template of an indicator simulation: offsets of previously simulated nodes inside the search
// ellipsoid and the covariance table's extent, in decreasing covariance of category max(ncat / 2, 1) counted
// from 1 (the first of 2 or 3 categories, the second of 4). Empty when the categories or their variogram do
// not fit.
std::vector<std::array<int, 3>> indicatorLookupTemplate(const GsLibParams& params, const GridDef& grid);
// Sequential indicator simulation of one realisation. ncnode is bounded by the template's size and ndmax by
// the count of data to search, each with a line in out.warnings.
bool simulateIndicators(const GsLibParams& params, const RunInput& input, IndicatorOutput& out, std::string& error);

}  // namespace Qmk::Geostat::core
