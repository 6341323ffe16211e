// Facies smoothing: one pass in which every filter cell takes the code that dominates its neighbourhood,
// with a correction that keeps each code near its initial proportion.
#include "celloria/properties/IntProperty.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/grid3d/DefGrid3.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"
#include "platform/mfc/CException.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The pass proper, once the arguments are known to be valid and the filter to fit.
class FaciesSmoother {
public:
    FaciesSmoother(IntProperty& property, const PropertyFilter& filter, int ijDistance, int kDistance,
                   double importance)
        : property_(property), filter_(filter), importance_(importance) {
        filter.findCellLimit(&property, &ni_, &nj_, &k1_, &k2_, nullptr);
        // The box may reach beyond the grid; only offsets that can land inside it get a table entry. The
        // weights still follow the full box: rMax is the distance to its corner.
        const double a = ijDistance, c = kDistance;
        rMax_ = std::sqrt(2.0 * a * a + c * c);
        ai_ = std::min(ijDistance, std::max(ni_ - 1, 0));
        aj_ = std::min(ijDistance, std::max(nj_ - 1, 0));
        ck_ = std::min(kDistance, std::max(k2_ - k1_, 0));
    }

    // False when nothing changed. Throws std::bad_alloc or CMemoryException* when the work arrays cannot
    // be made.
    bool run(const Index3Vector* upscaledCells) {
        buildWeights();
        property_.findUseCodes(used_, filter_);
        m_ = static_cast<int>(used_.size());
        countInitial();
        buildUpscaledMask(upscaledCells);
        buildWorkingCopy();
        const bool changed = pass();
        report();
        return changed;
    }

private:
    void buildWeights() {
        const int wi = 2 * ai_ + 1, wj = 2 * aj_ + 1, wk = 2 * ck_ + 1;
        weights_.assign(size_t(wi) * size_t(wj) * size_t(wk), 0.0);
        size_t pos = 0;
        for (int di = -ai_; di <= ai_; ++di)
            for (int dj = -aj_; dj <= aj_; ++dj)
                for (int dk = -ck_; dk <= ck_; ++dk)
                    weights_[pos++] = rMax_ - std::sqrt(double(di) * di + double(dj) * dj + double(dk) * dk);
    }

    int cellIndex(int i, int j, int k) const { return (nj_ * k + j) * ni_ + i; }

    // Codes without an entry in the tables (not below m) are not counted.
    void countInitial() {
        counts_.assign(size_t(m_), 0.0);
        total_ = 0.0;
        for (int i = 0; i < ni_; ++i)
            for (int j = 0; j < nj_; ++j)
                for (int k = k1_; k <= k2_; ++k) {
                    if (!filter_.isFilterDef(Index3(i, j, k))) continue;
                    const int code = property_.getIntAt(cellIndex(i, j, k));
                    if (code < 0 || code >= m_) continue;
                    counts_[size_t(code)] += 1.0;
                    total_ += 1.0;
                }
        initialFraction_.assign(size_t(m_), 0.0);
        for (int x = 0; x < m_; ++x) initialFraction_[size_t(x)] = counts_[size_t(x)] / total_;
    }

    void buildUpscaledMask(const Index3Vector* upscaledCells) {
        if (!upscaledCells || upscaledCells->empty()) return;  // every cell is free
        free_ = DefGrid3::create(property_.getCell3Size());
        if (!free_) return;
        for (const Index3& cell : *upscaledCells) free_->setCellDefAt(cell, false);
    }
    bool isUpscaled(int n) const { return free_ && !free_->isCellDefAt(n); }

    void buildWorkingCopy() {
        working_.assign(size_t(property_.getNoCells()), UNDEF_INT);
        for (int i = 0; i < ni_; ++i)
            for (int j = 0; j < nj_; ++j)
                for (int k = k1_; k <= k2_; ++k) {
                    const int n = cellIndex(i, j, k);
                    if (!filter_.isFilterDef(n)) continue;
                    const int code = property_.getIntAt(n);
                    if (code >= 0 && code < m_ && used_[size_t(code)]) working_[size_t(n)] = code;
                }
    }

    bool pass() {
        bool changed = false;
        std::vector<double> score(size_t(m_), 0.0);
        const int wj = 2 * aj_ + 1, wk = 2 * ck_ + 1;
        const int layer = ni_ * nj_;
        for (int i = 0; i < ni_; ++i)
            for (int j = 0; j < nj_; ++j)
                for (int k = k1_; k <= k2_; ++k) {
                    const int n = cellIndex(i, j, k);
                    const int x = working_[size_t(n)];
                    if (x == UNDEF_INT || isUpscaled(n)) continue;
                    counts_[size_t(x)] -= 1.0;
                    std::fill(score.begin(), score.end(), 0.0);
                    // Only the part of the box inside the grid and the layer range is walked; the weights
                    // keep their table positions.
                    const int diLo = std::max(-ai_, -i), diHi = std::min(ai_, ni_ - 1 - i);
                    const int djLo = std::max(-aj_, -j), djHi = std::min(aj_, nj_ - 1 - j);
                    const int dkLo = std::max(-ck_, k1_ - k), dkHi = std::min(ck_, k2_ - k);
                    for (int di = diLo; di <= diHi; ++di)
                        for (int dj = djLo; dj <= djHi; ++dj) {
                            const double* row = &weights_[(size_t(di + ai_) * wj + size_t(dj + aj_)) * wk + ck_];
                            const int column = cellIndex(i + di, j + dj, 0);
                            for (int dk = dkLo; dk <= dkHi; ++dk) {
                                const int nn = column + (k + dk) * layer;
                                const int y = working_[size_t(nn)];
                                if (y == UNDEF_INT) continue;
                                score[size_t(y)] += isUpscaled(nn) ? row[dk] * importance_ : row[dk];
                            }
                        }
                    // A code whose current count is 0 gets an infinite factor: it wins when a neighbour
                    // carries it, and its score is not a number (never wins) when none does.
                    for (int y = 0; y < m_; ++y)
                        if (used_[size_t(y)])
                            score[size_t(y)] =
                                total_ * initialFraction_[size_t(y)] / counts_[size_t(y)] * score[size_t(y)];
                    int best = x;
                    double bestScore = 0.0;
                    for (int y = 0; y < m_; ++y)
                        if (used_[size_t(y)] && score[size_t(y)] > bestScore) {
                            best = y;
                            bestScore = score[size_t(y)];
                        }
                    counts_[size_t(best)] += 1.0;
                    if (best != x) {
                        property_.setIntAt(n, best);
                        changed = true;
                    }
                }
        return changed;
    }

    void report() const {
        ms::messageLog("\nInitial and smoothed facies fractions:");
        for (int y = 0; y < m_; ++y) {
            if (!used_[size_t(y)] || !(counts_[size_t(y)] > 0.0)) continue;
            CString line;
            line.Format("Facies %d Inital = %6.2f%%  Final = %6.2f%%", y, 100.0 * initialFraction_[size_t(y)],
                        100.0 * counts_[size_t(y)] / total_);
            ms::messageLog(line);
        }
    }

    IntProperty& property_;
    const PropertyFilter& filter_;
    const double importance_;
    int ni_ = 0, nj_ = 0, k1_ = 0, k2_ = -1;
    double rMax_ = 0.0;
    int ai_ = 0, aj_ = 0, ck_ = 0;
    std::vector<double> weights_;
    BoolVector used_;
    int m_ = 0;
    std::vector<double> counts_;
    double total_ = 0.0;
    std::vector<double> initialFraction_;
    shared::Ptr<DefGrid3> free_;
    std::vector<int> working_;
};

}  // namespace

bool IntProperty::smooth(const PropertyFilter& filter, int ijDistance, int kDistance, double upscaledImportance,
                         Index3Vector* upscaledCells) {
    if (ijDistance < 0) return ms::error("Facies smoothing: invalid IJ distance: " + str::get(ijDistance, 0), false);
    if (kDistance < 0) return ms::error("Facies smoothing: invalid K distance: " + str::get(kDistance, 0), false);
    if (!(upscaledImportance > 0.0) || !std::isfinite(upscaledImportance))
        return ms::error("Facies smoothing: invalid Upscaled data importance: " +
                             str::get(upscaledImportance, str::GOOD_WITH_ZEROS, 0),
                         false);
    if (!filter.hasSameSize(this)) return false;
    try {
        FaciesSmoother smoother(*this, filter, ijDistance, kDistance, upscaledImportance);
        return smoother.run(upscaledCells);
    } catch (const std::bad_alloc&) { return ms::outOfMemory(); } catch (CMemoryException* e) {
        e->Delete();
        return ms::outOfMemory();
    }
}
