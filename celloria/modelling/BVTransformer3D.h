#pragma once
// BVTransformer3D: the bivariate normal score. The records are split into classes by a secondary variable
// (a secondary property read at each record's cell), and each class has a distribution of its primary
// values; a value is scored by the distribution of its class and back transformed the same way.
//
// Class limits (cut count + 2 values): the lowest secondary value, the cut values, the highest secondary
// value; classes are numbered 0 to cut count, class c holding the secondary values s with
// limit c < s <= limit c + 1 (class 0 also everything at or below limit 1, the last class everything above
// its lower limit). A class without pairs has no distribution: its records and cells become undefined.
//
// Undefined values: a record or cell whose value, secondary value or class distribution is undefined or
// missing becomes undefined. A null secondary property reads undefined everywhere. Failures of initialize
// are reported with ms::error and return its result (false). Copies share the distributions. See
// Transformer3D for the walks.
#include "celloria/Export.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Transformer3D.h"
#include "host/base/SharedPtr.h"
#include "host/shapes/NumericDistribution2.h"

#include <vector>

class DsDistribution;

class CELLORIA_API BVTransformer3D : public Transformer3D {
public:
    // Fewer than 10 pairs: "There are only 9 defined values in the upscaled cells.\n" (pairs from the
    // records) or "... in the crossplot.\n" (pairs from the cross plot); more than 100 cross plot cuts: "The
    // number of cut values in the crossplot can not exceed 100.". Pairs from the records take the settings'
    // number of classes as the cut count (a negative number as 0, at most the number of pairs - 1, beyond
    // which further limits would only repeat pair values and add empty classes); pairs from the cross plot take its cuts on
    // the secondary axis (empty intervals removed), or 10 equal-count classes when none remains. With the log
    // flag the cross plot's primary values are taken as ln (<= 0 as 0.0001). A null cross plot has no points.
    bool initialize(const Cell3InfoArray& records, double tailMin, double tailMax, const DsDistribution& settings,
                    bool fromCrossPlot, bool useLog);
    // Sets used; nothing more for a cut count <= 0. Every defined record value v becomes the score of v,
    // clamped to the tails, in the distribution of the class of the secondary value at its cell.
    void transform(Cell3InfoArray& records, const VirtualProperty* secondary);
    // When used and the cut count > 0: every defined output value y becomes the back transform of its
    // class's distribution (the secondary value at the cell), and a defined variance value w there
    // backTransformDeltaAt(w, y, 1); both undefined without a distribution.
    void backTransform(Property* output, const PropertyFilter& filter, const VirtualProperty* secondary,
                       Property* variance) const;

    int getCutCount() const { return cutCount_; }
    const std::vector<double>& getClassLimits() const { return limits_; }
    // The distribution of a class; null for a class without pairs or outside 0 .. cut count.
    const NumericDistribution2* getDistribution(int c) const;
    double getTailMin() const { return tailMin_; }
    double getTailMax() const { return tailMax_; }

private:
    int findInterval(double s) const;
    // Limits 0 .. cut count + 1 at equal counts of the pairs ordered by secondary value.
    void makeEqualCountLimits(const std::vector<double>& secondary);
    const NumericDistribution2* distributionFor(const VirtualProperty* secondary, const Index3& cell) const;

    std::vector<shared::Ptr<NumericDistribution2>> distributions_;
    double tailMin_ = 0.0;
    double tailMax_ = 0.0;
    int cutCount_ = 0;
    std::vector<double> limits_;

    friend class BVTransformer3DTestAccess;
};
