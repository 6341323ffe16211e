/*
 * Maps values to normal scores through a NumericDistribution2 and back. One of the three
 * initialisers builds the distribution and stores the tails. transform and transformZ mark the
 * transformer used and replace each defined value by score, which clamps to the tails before
 * transforming. The backTransform overloads act only once the transformer is used and has a
 * distribution, inverting values on a filtered property or on grid nodes.
 */
#include "celloria/modelling/NormalTransformer3D.h"

#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/Property.h"
#include "host/grid2d/PosGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Points3.h"

#include <algorithm>
#include <vector>

// The tails are stored before any check, so they change even when this returns false.
bool NormalTransformer3D::initializeNormalScore(const Cell3InfoArray& records, double tailMin, double tailMax,
                                                int /*seed*/) {
    tailMin_ = tailMin;
    tailMax_ = tailMax;
    std::vector<double> values;
    values.reserve(records.size());
    for (const Cell3Info& record : records) {
        const float v = record.getFloatValue();
        // The lower bound is min(tailMin, tailMax) so std::clamp always gets ordered bounds; with
        // tails 0 and 10, 12 becomes 10 and -3 becomes 0, and with reversed tails every value
        // becomes tailMax.
        if (isDef(v)) values.push_back(std::clamp(double(v), std::min(tailMin_, tailMax_), tailMax_));
    }
    if (values.empty()) return false;
    shared::Ptr<NumericDistribution2> distribution = NumericDistribution2::create();
    if (!distribution->initGeneral(values.data(), static_cast<int>(values.size()), false, tailMin_, tailMax_, true,
                                   true, true, 0))
        return false;
    // The member is replaced only after a successful build, so a failure keeps the earlier
    // distribution.
    distribution_ = distribution;
    return true;
}

bool NormalTransformer3D::initializeSpecifiedDistr(double mean, double sd, double tailMin, double tailMax) {
    // Example: (mean 5, sd 0) builds the same distribution as (5, 1).
    if (sd == 0.0) sd = 1.0;
    // Tails of (0, 0) mean keep the current ones, so a new transformer stays unbounded; a range of
    // exactly 0..0 cannot be requested.
    if (tailMin != 0.0 || tailMax != 0.0) {
        tailMin_ = tailMin;
        tailMax_ = tailMax;
    }
    // Unlike initializeNormalScore, the old distribution is dropped before the build is known to
    // succeed.
    distribution_ = NumericDistribution2::create();
    return distribution_->initTruncGaussian(mean, sd, tailMin_, tailMax_);
}

bool NormalTransformer3D::initializeGeneralDistr(const Function2* function, double tailMin, double tailMax) {
    if (tailMin != 0.0 || tailMax != 0.0) {
        tailMin_ = tailMin;
        tailMax_ = tailMax;
    }
    distribution_ = NumericDistribution2::create();
    return distribution_->initFromDistributionFunction(function);
}

float NormalTransformer3D::score(float v) const {
    if (!isDef(v) || !distribution_) return UNDEF_FLOAT;
    // With tails -1 and 1, 2.5 scores as 1; if tailMin exceeds tailMax, every value scores as
    // tailMin.
    const double clamped = std::max(tailMin_, std::min(double(v), tailMax_));
    return doubleToFloat(distribution_->transform(clamped));
}

void NormalTransformer3D::transform(Cell3InfoArray& records) {
    // Marked used even without a distribution; every defined value then becomes undefined.
    isUsed(true);
    for (int r = records.getSize() - 1; r >= 0; --r) {
        Cell3Info& record = records[static_cast<size_t>(r)];
        const float v = record.getFloatValue();
        if (isDef(v)) record.setFloatValue(score(v));
    }
}

void NormalTransformer3D::transformZ(Points3& points) {
    isUsed(true);
    for (int i = points.getSize() - 1; i >= 0; --i) {
        const double z = points.getAt(Points3::ATTR_Z, i);
        if (!isDef(z)) continue;
        // z is narrowed to float before scoring, and an undefined score is stored as the double
        // undefined value.
        const float y = score(doubleToFloat(z));
        points.setAt(Points3::ATTR_Z, i, isDef(y) ? double(y) : UNDEF_DOUBLE);
    }
}

void NormalTransformer3D::backTransform(Property* output, const PropertyFilter& filter, Property* variance) const {
    if (!isUsed() || !distribution_ || !output) return;
    // y is kept from before the write, so the variance conversion uses the normal-score value
    // while the output already holds the back-transformed one.
    forEachFilterIndex(filter, *output, true, [&](int n) {
        const float y = output->getVirtualAt(n);
        if (!isDef(y)) return;
        output->setVirtualAt(n, doubleToFloat(distribution_->backTransform(y)));
        const float w = valueAt(variance, n);
        if (isDef(w)) setValueAt(variance, n, doubleToFloat(distribution_->backTransformDeltaAt(w, y, 1.0)));
    });
}

void NormalTransformer3D::backTransform(PosGrid2& grid) const {
    if (!isUsed() || !distribution_) return;
    const Index2 nodes = grid.getNodeCounts();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            const double y = grid.getDefValueAt(node);
            if (isDef(y)) grid.setValueAt(node, distribution_->backTransform(y));
        }
    // update runs once, after every node has been written.
    grid.update();
}
