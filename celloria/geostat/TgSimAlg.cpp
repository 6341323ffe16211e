/*
 * Truncated Gaussian simulation of facies for both registered methods. The per-cell class
 * distribution comes from a trend built from facies fronts, or else from global proportions,
 * attribute curves or probability trends. execute gathers the codes and this distribution.
 * computePdf turns each upscaled cell's class into the standard normal value at the middle of that
 * class's cumulative band. A nested sequential Gaussian run then fills a field conditioned on
 * those values, and makeFaciesByPdf reads each cell's class back through the same distribution
 * before convertFaciesCode maps class indices to facies codes. On the trend route, computeTrend
 * and then computeFraction must run first.
 */
#include "celloria/geostat/TgSimAlg.h"

#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsTgsimFacies.h"
#include "celloria/modelling/DsTgsimGeometry.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/geometry/Line3.h"
#include "host/grid2d/ValGrid2.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Polygon3.h"
#include "host/util/Messages.h"

#include <cmath>
#include <string>
#include <vector>

CELLORIA_IDENTITY_ID(TgSimAlg, "TgSimAlg")

namespace {

// Both method ids below build the same algorithm; execute tells them apart through
// settings.usingTGTSim().
shared::Ptr<BasePropModAlg> createTgSimAlg() { return TgSimAlg::create(); }

// Registration happens during static initialisation of this file, so the registry can create the
// algorithm by method id.
const PropModAlgRegistry::Registrar registerTgSim(geoEnums::INTERP_TGSIM, &createTgSimAlg);
const PropModAlgRegistry::Registrar registerTgTrendSim(geoEnums::INTERP_TGTSIM, &createTgSimAlg);

// The deviation of the trend's normal spread: the square root of the base variogram's sill; 0 for a sill
// that is not a positive finite number, which makes the class bands sharp steps.
double tgTrendDeviation(const Interpolate3Style& settings) {
    const double sill = settings.getVariogram().getSill().get();
    return std::isfinite(sill) && sill > 0.0 ? std::sqrt(sill) : 0.0;
}

// P(X <= t) for X normal about `mean`; with no deviation the step at the mean.
double tgCumulativeAt(double t, double mean, double sigma) {
    if (sigma > 0.0) return statsLib::getCumNormal(t, mean, sigma);
    return t >= mean ? 1.0 : 0.0;
}

// Class probabilities from a trend value: class j takes the chance that a normal value about t falls in
// [j, j + 1), the first class everything below 1 and the last everything from m - 1 up.
void tgTrendProbabilities(double t, double sigma, std::vector<float>& q) {
    // With sigma 0, m 3 and t 1.5, u is 1 for j 0 and 0 for j 1 and j 2, so q becomes [0, 1, 0]:
    // the class whose band [1, 2) holds t. With a positive sigma, the chance spreads over the
    // neighbouring classes.
    const int m = static_cast<int>(q.size());
    double above = 1.0;
    for (int j = 0; j < m; ++j) {
        const double u = j + 1 < m ? tgCumulativeAt(t, j + 1, sigma) : 0.0;
        // u is the chance that the value lies at or above j + 1, so above - u is the chance of [j,
        // j + 1). A u that does not drop below the previous one gives the class 0 rather than a
        // negative chance.
        q[size_t(j)] = u < above ? static_cast<float>(above - u) : 0.0f;
        above = u;
    }
}

// The class distribution of a cell, from the first source present: a trend property, attribute curves,
// probability trends, else the global proportions. The vector is kept from cell to cell, so a cell with an
// undefined attribute keeps the previous cell's distribution.
class TgClassDistribution {
public:
    // Holds references to the caller's vectors, so every argument must outlive the object. Both
    // computePdf and makeFaciesByPdf build one with identical arguments, which keeps the well-cell
    // values and the final classes on the same distribution.
    TgClassDistribution(const Interpolate3Style& settings, int m, const FloatVector& global, const FloatVector& factors,
                        const BoolVector& flags, const FloatProperty* trend, const FloatProperty* attribute,
                        const PtrVector<Function2>& curves, const PtrVector<ProbabilityTrend>& trends)
        : pdf_(size_t(m), 0.0f),
          flags_(size_t(m), false),
          global_(global),
          factors_(factors),
          trend_(trend),
          attribute_(attribute),
          curves_(curves),
          trends_(trends),
          useFlags_(!flags.empty()) {
        // Flags missing at the end count as not trusted.
        for (int j = 0; j < m && j < static_cast<int>(flags.size()); ++j) flags_[size_t(j)] = bool(flags[j]);
        // sigma_ is only used on the trend route, so it is only derived there.
        if (trend_) sigma_ = tgTrendDeviation(settings);
    }

    // The returned reference is overwritten by the next call. Trend, curve and probability-trend
    // results are passed through statsLib::scalePdf, while the global proportions are returned as
    // they are.
    const std::vector<float>& at(const Index3& cell) {
        const int m = static_cast<int>(pdf_.size());
        // The trend route multiplies each class chance by the factor from computeFraction. A class
        // beyond the factors keeps its chance unchanged.
        if (trend_) {
            tgTrendProbabilities(trend_->getFloatAt(cell), sigma_, pdf_);
            for (int j = 0; j < m; ++j)
                if (j < static_cast<int>(factors_.size())) pdf_[size_t(j)] *= factors_[j];
        } else if (!curves_.empty()) {
            const float x = attribute_ ? attribute_->getFloatAt(cell) : UNDEF_FLOAT;
            // An undefined attribute returns before the vector is written. The first cells, before
            // any defined one, therefore see all zeros.
            if (!isDef(x)) return pdf_;
            for (int j = 0; j < m; ++j) {
                const double v = j < curves_.size() && curves_[j] ? curves_[j]->interpolateFastLinear(x) : 0.0;
                pdf_[size_t(j)] = isDef(v) ? static_cast<float>(v) : 0.0f;
            }
        } else if (!trends_.empty()) {
            for (int j = 0; j < m; ++j) {
                const float v = j < trends_.size() && trends_[j] ? trends_[j]->getAtCell(cell) : 0.0f;
                pdf_[size_t(j)] = isDef(v) ? v : 0.0f;
            }
        } else {
            // Global proportions missing at the end give 0 for those classes.
            for (int j = 0; j < m; ++j) pdf_[size_t(j)] = j < static_cast<int>(global_.size()) ? global_[j] : 0.0f;
            return pdf_;
        }
        // The trust flags are passed only when the caller supplied some. Otherwise scalePdf gets a
        // null flag array.
        if (useFlags_)
            statsLib::scalePdf(pdf_.data(), reinterpret_cast<const bool*>(flags_.data()), m);
        else
            statsLib::scalePdf(pdf_.data(), nullptr, m);
        return pdf_;
    }

private:
    // One entry per class; reused on every call.
    std::vector<float> pdf_;
    // char rather than bool, so that data() gives a contiguous array for the bool pointer that
    // scalePdf takes.
    std::vector<char> flags_;
    const FloatVector& global_;
    const FloatVector& factors_;
    const FloatProperty* trend_;
    const FloatProperty* attribute_;
    const PtrVector<Function2>& curves_;
    const PtrVector<ProbabilityTrend>& trends_;
    // Whether any flags were given, even if fewer than m.
    bool useFlags_;
    double sigma_ = 0.0;
};

// The front of one record at height z: on each column of the facies surface, the point where the line from
// its inner node (row 0) to its outer node (row 1) reaches z, extended beyond either node.
shared::Ptr<Polygon3> tgFrontAt(const ValGrid2& surface, double z, bool closed) {
    // One vertex per column of the surface, in column order, so all fronts from surfaces with
    // equal column counts have equal sizes.
    shared::Ptr<Polygon3> front = Polygon3::create();
    const int columns = surface.getNodeCounts().i;
    for (int c = 0; c < columns; ++c) {
        const Line3 line(surface.getNodePoint(Index2(c, 0)), surface.getNodePoint(Index2(c, 1)));
        front->push_back(line.getVertex(line.getT(z)));
    }
    front->setClosed(closed);
    return front;
}

// The 3D Euclidean distance from x to the nearest point that getClosest3 finds on the front.
double tgDistanceTo(const Polygon3& front, const Vertex3& x) {
    int segment = -1;
    const Vertex3 p = front.getClosest3(x, 1.0, segment);
    return std::sqrt((p.x - x.x) * (p.x - x.x) + (p.y - x.y) * (p.y - x.y) + (p.z - x.z) * (p.z - x.z));
}

}  // namespace

shared::Ptr<TgSimAlg> TgSimAlg::create() { return shared::Ptr<TgSimAlg>(new TgSimAlg()); }

Shared* TgSimAlg::duplicate() const { return new TgSimAlg(*this); }

// findCellLimit gives the lateral cell counts, the layer range (an empty range when kmax stays
// below kmin) and the cell count used for progress.
bool TgSimAlg::execute(const Interpolate3Style& settings) {
    int ni = 0, nj = 0, kmin = 0, kmax = -1, count = 0;
    findCellLimit(&ni, &nj, &kmin, &kmax, &count);
    // An output that is not an integer property fails without a report.
    IntProperty* output = IntProperty::narrow(getOutput());
    if (!output) return false;

    IntVector codes;
    FloatVector global;
    FloatVector factors;
    BoolVector flags;
    PtrVector<Function2> curves;
    const FloatProperty* attribute = nullptr;
    PtrVector<ProbabilityTrend> trends;
    shared::Ptr<FloatProperty> trend;

    if (settings.usingTGTSim()) {
        const Interpolate3Style::TgsimFaciesVector& records = settings.getTgsimFacies();
        const int n = static_cast<int>(records.size());
        if (n < 2) return ms::error("At least 2 facies must be selected");
        for (const DsTgsimFacies& record : records) codes.push_back(record.getFaciesCode());
        trend = FloatProperty::createBySameSize(output);
        if (!trend) return ms::outOfMemory();
        if (!computeTrend(settings, ni, nj, kmin, kmax, count, trend.get(), output)) return false;
        const bool trendOnly = settings.getTgsimGeometry().trendOnly();
        // Trend-only output: the band indices written by computeTrend become codes. Because of
        // lowest 1, band 0 is raised to 1, so record 0's code never appears.
        if (trendOnly) convertFaciesCode(settings, ni, nj, kmin, kmax, 1, codes, output);
        // Record 0 only marks the first front: the classes are records 1 .. n - 1.
        codes.erase(codes.begin());
        // From here on, codes holds n - 1 classes, and the factors and flags are indexed by class.
        computeFraction(settings, ni, nj, kmin, kmax, codes, trend.get(), factors, flags);
        // Trend-only runs stop here, without the simulation or smoothing.
        if (trendOnly) return true;
    } else {
        // The proportion route: initGlobalPdf fills the codes and proportions, and with cokriging
        // makePdf adds the curves with their attribute, or the probability trends, and the trust
        // flags.
        if (!initGlobalPdf(settings, codes, global)) return false;
        if (settings.usingCokriging() && !makePdf(settings, curves, attribute, trends, flags)) return false;
    }

    // This field receives the conditioning values, then the nested run's result; it is created at
    // the output's size.
    shared::Ptr<FloatProperty> gaussian = FloatProperty::createBySameSize(output);
    if (!gaussian) return ms::outOfMemory();
    if (!computePdf(settings, codes, global, factors, flags, trend.get(), attribute, curves, trends, gaussian.get()))
        return false;

    // The nested run: a Gaussian field conditioned on the values just written, by sequential simulation.
    shared::Ptr<Interpolate3Style> nested = Interpolate3Style::duplicate(&settings);
    if (!nested) return ms::outOfMemory();
    // The nested run is a sequential Gaussian simulation without transform, using the second
    // variogram type and second nugget (value and expression) of this zone's variogram.
    nested->setMethod(geoEnums::INTERP_SGSIM);
    nested->doNotTransform(true);
    DsVariogram& variogram = nested->getVariogram();
    variogram.setType(settings.getVariogram().getSecondType());
    const Variable<double>& secondNugget = settings.getVariogram().getSecondNugget();
    variogram.getNugget().set(secondNugget.getStoredValue());
    variogram.getNugget().setExpr(secondNugget.getExpr());
    nested->setDanStyle(settings.getDanStyle());
    nested->getKriging().setBCVProperty(settings.getKriging().getBCVProperty());
    // The fraction and trend options of the copy are switched off for the nested run.
    nested->getFraction().useDanVertProb(false);
    nested->getFraction().useDanAttrProb(false);
    nested->getTrend().useDan(false);

    shared::Ptr<MainPropModAlg> run = MainPropModAlg::create();
    run->copy(*this);
    // The Gaussian field is both the input read for conditioning and the property written, so the
    // values from computePdf steer the simulation.
    run->setOldProperty(gaussian.get());
    run->setNewProperty(gaussian.get());
    const bool simulated = run->execute(*nested);
    // The seed that the nested run used stays with the zone, as a plain value.
    DsSeed& seed = const_cast<Interpolate3Style&>(settings).getSeed();
    seed.getSeed().set(nested->getSeed().get());
    seed.getSeed().setExpr(CString());
    // The seed is stored before this check, so a failing nested run still leaves its seed in the
    // settings.
    if (!simulated) return false;

    // Writes class indices 0 .. m - 1, which the next call replaces by codes.
    makeFaciesByPdf(settings, ni, nj, kmin, kmax, codes, global, factors, flags, trend.get(), attribute, curves, trends,
                    gaussian.get(), output);
    convertFaciesCode(settings, ni, nj, kmin, kmax, 0, codes, output);

    // Smoothing runs over the filter with the zone's lateral and vertical distances and the weight
    // of the upscaled cells that findUpscaledCells collects.
    if (settings.doSmooth()) {
        Index3Vector upscaledCells;
        findUpscaledCells(upscaledCells);
        output->smooth(getFilter(), settings.getSmoothIJDistance().get(), settings.getSmoothKDistance().get(),
                       settings.getSmoothUpscaledImportance().get(), &upscaledCells);
    }
    return true;
}

// Fails without a report when curves exist but neither a trend nor an attribute does.
bool TgSimAlg::computePdf(const Interpolate3Style& settings, const IntVector& codes, const FloatVector& global,
                          const FloatVector& factors, const BoolVector& flags, const FloatProperty* trend,
                          const FloatProperty* attribute, const PtrVector<Function2>& curves,
                          const PtrVector<ProbabilityTrend>& trends, const FloatProperty* gaussian) const {
    if (!curves.empty() && !trend && !attribute) return false;
    FloatProperty* values = const_cast<FloatProperty*>(gaussian);
    const int m = static_cast<int>(codes.size());
    TgClassDistribution distribution(settings, m, global, factors, flags, trend, attribute, curves, trends);
    const Cell3InfoArray& records = getUpscaled();
    // A record whose value is not among the codes is skipped. On the trend route this includes
    // record 0's code, which was erased from codes.
    for (int r = records.size() - 1; r >= 0; --r) {
        const Cell3Info& record = records[r];
        int i = 0;
        while (i < m && codes[i] != record.getIntValue()) ++i;
        if (i == m) continue;
        const std::vector<float>& pdf = distribution.at(record.getCell());
        // middle is the cumulative chance of the classes below i plus half of class i. For a
        // distribution [0.2, 0.5, 0.3] and i 1, that is 0.1 + 0.35 = 0.45, whose normal score lies
        // just below 0. It reads pdf[0], so at least one class is needed.
        float middle = pdf[0] / 2.0f;
        for (int j = 1; j <= i; ++j) middle += (pdf[size_t(j - 1)] + pdf[size_t(j)]) / 2.0f;
        if (values)
            values->setFloatAt(record.getCell(), static_cast<float>(statsLib::getInvCumNormal(middle, 0.0, 1.0)));
    }
    return true;
}

// Converts each filtered cell's simulated value into a class index through the cumulative class
// chances.
void TgSimAlg::makeFaciesByPdf(const Interpolate3Style& settings, int ni, int nj, int kmin, int kmax,
                               const IntVector& codes, const FloatVector& global, const FloatVector& factors,
                               const BoolVector& flags, const FloatProperty* trend, const FloatProperty* attribute,
                               const PtrVector<Function2>& curves, const PtrVector<ProbabilityTrend>& trends,
                               const FloatProperty* gaussian, IntProperty* output) const {
    if (!gaussian || !output) return;
    const int m = static_cast<int>(codes.size());
    const PropertyFilter& filter = getFilter();
    TgClassDistribution distribution(settings, m, global, factors, flags, trend, attribute, curves, trends);
    // Cells are visited in the same k-ascending, j- and i-descending order as the other passes.
    // The distribution carries the last defined cell's values across cells with an undefined
    // attribute.
    for (int k = kmin; k <= kmax; ++k)
        for (int j = nj - 1; j >= 0; --j)
            for (int i = ni - 1; i >= 0; --i) {
                const Index3 cell(i, j, k);
                if (!filter.isFilterDef(cell)) continue;
                const float v = gaussian->getFloatAt(cell);
                if (!isDef(v)) {
                    output->setIntAt(cell, UNDEF_INT);
                    continue;
                }
                // With the distribution [0.2, 0.5, 0.3] and v 0, p is 0.5. The running sum first
                // reaches it at 0.7, so class 1 is chosen, which is the class whose middle
                // produced a conditioning value near 0.
                const double p = statsLib::getCumNormal(v, 0.0, 1.0);
                const std::vector<float>& pdf = distribution.at(cell);
                // When rounding or a sum below 1 leaves every partial sum under p, the last class
                // is kept.
                int chosen = m - 1;
                float sum = 0.0f;
                for (int c = 0; c < m; ++c) {
                    sum += pdf[size_t(c)];
                    if (sum >= p) {
                        chosen = c;
                        break;
                    }
                }
                output->setIntAt(cell, chosen);
            }
}

// Replaces each defined class index by its code, after clamping the index into [lowest, m - 1].
void TgSimAlg::convertFaciesCode(const Interpolate3Style&, int ni, int nj, int kmin, int kmax, int lowest,
                                 const IntVector& codes, IntProperty* output) const {
    const int m = static_cast<int>(codes.size());
    if (!output || m < 1) return;
    const PropertyFilter& filter = getFilter();
    for (int k = kmin; k <= kmax; ++k)
        for (int j = nj - 1; j >= 0; --j)
            for (int i = ni - 1; i >= 0; --i) {
                const Index3 cell(i, j, k);
                if (!filter.isFilterDef(cell)) continue;
                int x = output->getIntAt(cell);
                if (x == UNDEF_INT) continue;
                // Index 0 with lowest 1 becomes 1. With 3 codes, an index 5 becomes 2.
                if (x < lowest) x = lowest;
                if (x > m - 1) x = m - 1;
                // A lowest index beyond the codes (one code and lowest 1) still reads inside them.
                if (x < 0) x = 0;
                output->setIntAt(cell, codes[x]);
            }
}

// Writes to every filtered cell a continuous trend value, whose integer part is the band between
// consecutive fronts and whose fraction is the relative distance across it. The band index goes to
// output.
bool TgSimAlg::computeTrend(const Interpolate3Style& settings, int ni, int nj, int kmin, int kmax, int count,
                            FloatProperty* trend, IntProperty* output) {
    const PillarGrid2* grid = getPillarGrid();
    const MyRegGrid3* regular = grid ? grid->getRegularGrid() : nullptr;
    // The trend needs the regular grid for cell centres and layer heights; without one the run
    // fails with a report.
    if (!regular)
        return ms::error("The grid of zone " + getExtZoneName() + " has no regular grid for the facies trend.");
    const int nk = regular->getNoCellsK();
    const double dz = regular->getInc().z;
    // Filter layer k and the regular grid's layer run in opposite directions: k 0 maps to layer nk
    // - 1.
    const auto fromBottom = [nk](int k) { return nk - k - 1; };
    const double zOuter = regular->getZ(fromBottom(kmin));
    const double zInner = regular->getZ(fromBottom(kmax) - 1);

    const DsTgsimGeometry& geometry = settings.getTgsimGeometry();
    const Interpolate3Style::TgsimFaciesVector& records = settings.getTgsimFacies();
    const int n = static_cast<int>(records.size());
    std::vector<shared::Ptr<ValGrid2>> surfaces;
    for (const DsTgsimFacies& record : records) {
        // One surface per facies record, clipped to the zone's height range; a record without one
        // stops the trend with a report.
        surfaces.push_back(record.getFaciesSurface(zOuter, zInner, geometry.useSpline()));
        if (!surfaces.back())
            return ms::error("Missing inner or outer polygon for facies " +
                             CString(std::to_string(record.getFaciesCode())) + "\n(For zone: " + getExtZoneName() +
                             ")");
    }
    // Source type 0 builds open lines whose strips define the bands. Type 1 closes each front into
    // a polygon. Other types keep the fronts open but still test containment in them.
    const bool openLines = geometry.getSourceType() == 0;
    const bool closeFronts = geometry.getSourceType() == 1;
    const PropertyFilter& filter = getFilter();

    ms::ProgressScope progress;
    int visited = 0;
    for (int k = kmin; k <= kmax; ++k) {
        const double zMid = regular->getZ(fromBottom(k)) + dz / 2.0;
        std::vector<shared::Ptr<Polygon3>> fronts;
        // The fronts are rebuilt for each layer at the height of its cell middle.
        for (const shared::Ptr<ValGrid2>& surface : surfaces) fronts.push_back(tgFrontAt(*surface, zMid, closeFronts));
        std::vector<shared::Ptr<Polygon3>> strips;
        if (openLines)
            for (int s = 0; s + 1 < n; ++s) {
                shared::Ptr<Polygon3> strip = Polygon3::create();
                for (int p = 0; p < fronts[size_t(s)]->getSize(); ++p) strip->push_back(fronts[size_t(s)]->getAt(p));
                // Strip s runs along front s and back along front s + 1, enclosing the band
                // between them.
                strip->appendReverse(*fronts[size_t(s + 1)]);
                strip->setClosed(true);
                strips.push_back(strip);
            }
        for (int j = nj - 1; j >= 0; --j)
            for (int i = ni - 1; i >= 0; --i) {
                // Progress is checked every 1000 cells. A refused progress update or a cancel
                // request stops the trend with false and no message.
                if (++visited % 1000 == 0 && (!ms::progress(visited, count) || ms::isCancelRequested())) return false;
                const Index3 cell(i, j, k);
                if (!filter.isFilterDef(cell)) continue;
                const Vertex3 x = regular->getCellCenter(Index3(i, j, fromBottom(k)));
                const Vertex2 map(x.x, x.y);
                const auto dist = [&](int g) { return tgDistanceTo(*fronts[size_t(g)], x); };
                // A cell in no band defaults to the last band and value n - 1.
                double value = n - 1;
                int band = n - 1;
                bool found = false;
                if (!openLines) {
                    for (int f = 0; f + 1 < n && !found; ++f)
                        if (!fronts[size_t(f)]->contains(map) && fronts[size_t(f + 1)]->contains(map)) {
                            const double a = dist(f), b = dist(f + 1);
                            // a and b are the distances to the two bounding fronts: a cell twice
                            // as far from front f as from f + 1 gets f + 2/3.
                            value = f + a / (a + b);
                            band = f + 1;
                            found = true;
                        }
                    // Inside front 0 but in no band: the first band, value 0.
                    if (!found && fronts[0]->contains(map)) value = band = 0;
                } else {
                    for (int s = 0; s + 1 < n && !found; ++s)
                        if (strips[size_t(s)]->contains(map)) {
                            const double a = dist(s), b = dist(s + 1);
                            value = s + a / (a + b);
                            band = s + 1;
                            found = true;
                        }
                    // A cell in no strip goes to band 0 when it lies nearer front 0 than front n -
                    // 2. With two records both distances are the same, so it stays in the last
                    // band.
                    if (!found && dist(n - 2) > dist(0)) value = band = 0;
                }
                trend->setFloatAt(cell, static_cast<float>(value));
                output->setIntAt(cell, band);
            }
    }
    // The trend property of the geometry receives a copy only when the geometry asks for it.
    if (geometry.useTrend()) assignOtherOutput(settings, trend);
    return true;
}

// Builds one factor and one trust flag per class (records 1 .. m). When asked, it also writes
// per-class trend probabilities to the geometry's properties.
void TgSimAlg::computeFraction(const Interpolate3Style& settings, int ni, int nj, int kmin, int kmax,
                               const IntVector& codes, const FloatProperty* trend, FloatVector& factors,
                               BoolVector& flags) const {
    const int m = static_cast<int>(codes.size());
    const double sigma = tgTrendDeviation(settings);
    factors.clear();
    flags.clear();
    // Per class, the sum of the trend chances over all filtered cells; visited counts those cells.
    std::vector<double> sums(size_t(std::max(m, 0)), 0.0);
    int visited = 0;

    const DsTgsimGeometry& geometry = settings.getTgsimGeometry();
    const Interpolate3Style::TgsimFaciesVector& records = settings.getTgsimFacies();
    const FloatPropertyVector& probabilities = geometry.getProbaProperties();
    bool write = false;
    // Probabilities are written only when there is exactly one property per class; otherwise a
    // warning is given and nothing is written.
    if (geometry.createProba()) {
        write = static_cast<int>(probabilities.size()) == m;
        if (!write)
            ms::warning("Number of probability trends mismatch (" + CString(std::to_string(probabilities.size())) +
                        " != " + CString(std::to_string(m)) + ")");
    }
    bool needMeans = false;
    // Means are needed only when some class uses a manual fraction or a fraction type other than
    // 2.
    for (int f = 1; f <= m && f < static_cast<int>(records.size()); ++f)
        if (records[size_t(f)].useManual() || records[size_t(f)].getFractionType() != 2) needMeans = true;

    // Without a trend, or when neither writing nor means are needed, visited stays 0 and every
    // factor becomes 1.
    if ((write || needMeans) && trend && m > 0) {
        const PropertyFilter& filter = getFilter();
        std::vector<float> q(size_t(m), 0.0f);
        for (int k = kmin; k <= kmax; ++k)
            for (int j = nj - 1; j >= 0; --j)
                for (int i = ni - 1; i >= 0; --i) {
                    const Index3 cell(i, j, k);
                    if (!filter.isFilterDef(cell)) continue;
                    tgTrendProbabilities(trend->getFloatAt(cell), sigma, q);
                    for (int c = 0; c < m; ++c) {
                        if (write && probabilities[c])
                            const_cast<FloatProperty*>(probabilities[c])->setFloatAt(cell, q[size_t(c)]);
                        sums[size_t(c)] += q[size_t(c)];
                    }
                    ++visited;
                }
    }
    for (int f = 1; f <= m; ++f) {
        const int c = f - 1;
        // A class beyond the records is not trusted and keeps factor 1.
        if (f >= static_cast<int>(records.size())) {
            flags.push_back(false);
            factors.push_back(1.0f);
            continue;
        }
        const DsTgsimFacies& record = records[size_t(f)];
        // The flag is pushed before the factor branch, so flags and factors stay aligned by class.
        flags.push_back(record.trustFraction());
        // Fraction type 2 without a manual fraction keeps the trend's own chances.
        if (!record.useManual() && record.getFractionType() == 2) {
            factors.push_back(1.0f);
            continue;
        }
        // A target of 30 percent with a mean chance of 0.2 gives a factor of 0.3 / 0.2 = 1.5.
        const double mean = visited > 0 ? sums[size_t(c)] / visited : 0.0;
        // A class that no admitted cell's trend reaches has no mean to scale by: it keeps its proportion.
        const double factor = mean > 0.0 ? record.getFraction().get() / 100.0 / mean : 1.0;
        factors.push_back(std::isfinite(factor) ? static_cast<float>(factor) : 1.0f);
    }
}

// Copies the trend into the geometry's trend property over the filter's layer range, within both
// the trend's and the output's sizes.
void TgSimAlg::assignOtherOutput(const Interpolate3Style& settings, const FloatProperty* trend) const {
    FloatProperty* target = const_cast<FloatProperty*>(settings.getTgsimGeometry().getTrendProperty());
    if (!target || !trend) return;
    const PropertyFilter& filter = getFilter();
    const Index3 size = trend->getCell3Size();
    const Property* output = getNewProperty();
    const Index3 outputSize = output ? output->getCell3Size() : size;
    for (int k = filter.getMinK(); k <= filter.getMaxK(); ++k)
        for (int j = 0; j < size.j; ++j)
            for (int i = 0; i < size.i; ++i) {
                const Index3 cell(i, j, k);
                // Cells outside the output's size are skipped before the filter is asked.
                if (i >= outputSize.i || j >= outputSize.j || k < 0 || k >= outputSize.k) continue;
                // The filter is asked by the linear index of the cell in the output's layout, i
                // fastest, then j, then k.
                if (!filter.isFilterDef((k * outputSize.j + j) * outputSize.i + i)) continue;
                target->setFloatAt(cell, trend->getFloatAt(cell));
            }
}
