#pragma once
// NormalTransformer3D: the normal score of the records through a distribution (NumericDistribution2) and
// its inverse on the output. The tails [tail minimum, tail maximum] bound the values: a value is clamped to
// them before it is scored. A new transformer has the tails -1.7976931348623157e308 and
// 1.7976931348623157e308 (no bound) and no distribution. Copies share the distribution. An undefined
// record value stays undefined and is never fed to a distribution. See Transformer3D for the walks.
#include "celloria/Export.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Transformer3D.h"
#include "host/base/SharedPtr.h"
#include "host/shapes/NumericDistribution2.h"

#include <cfloat>

class Function2;
class Points3;
class PosGrid2;

class CELLORIA_API NormalTransformer3D : public Transformer3D {
public:
    // Stores the tails; with a defined record, a new distribution of the defined record values clamped to
    // the tails (as transform clamps them), despiked, with the tails as its ends. True when a distribution
    // was made; false (the earlier distribution kept) without a defined record or when it cannot be made.
    // The seed is accepted for the caller's settings; the distribution draws nothing.
    bool initializeNormalScore(const Cell3InfoArray& records, double tailMin, double tailMax, int seed);
    // A standard deviation of 0 is taken as 1; the tails are replaced only when one given tail is not 0. A new
    // distribution: the normal one truncated to the tails. False when it cannot be made (the distribution is
    // then empty and scores nothing).
    bool initializeSpecifiedDistr(double mean, double sd, double tailMin, double tailMax);
    // The tails as above; a new distribution of the density function. False when it cannot be made.
    bool initializeGeneralDistr(const Function2* function, double tailMin, double tailMax);

    const NumericDistribution2* getDistribution() const { return distribution_.get(); }
    double getTailMin() const { return tailMin_; }
    double getTailMax() const { return tailMax_; }

    // Sets used; every defined record value is clamped to the tails and replaced by its score (undefined
    // without a distribution).
    void transform(Cell3InfoArray& records);
    // The same on the z of every point of the set.
    void transformZ(Points3& points);
    // When used and a distribution exists: every defined output value y becomes the back transform of y,
    // and a defined variance value w there becomes backTransformDeltaAt(w, y, 1), y taken before the back
    // transform.
    void backTransform(Property* output, const PropertyFilter& filter, Property* variance) const;
    // When used and a distribution exists: every defined node value becomes its back transform.
    void backTransform(PosGrid2& grid) const;

private:
    float score(float v) const;

    shared::Ptr<NumericDistribution2> distribution_;
    double tailMin_ = -DBL_MAX;
    double tailMax_ = DBL_MAX;
};
