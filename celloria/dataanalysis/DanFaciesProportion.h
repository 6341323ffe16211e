#pragma once
// Vertical proportion curve of one facies in one zone: one probability (or proportion) per layer of the
// zone, index 0 at the zone's top layer, found in data analysis. Consumers check the curve against the
// zone's layer count with `isOk` and read it with `getProbabilityAt`, which clamps the index to the curve,
// so a short curve repeats its last value downwards and a long one is cut.
//
// Owned by DanZoneStyle, which alone creates one and stores it inside its own record. Archive (version 1):
// int32 version, int32 first layer (absent in version 0, where it stays UNDEF_INT), the values (int32
// count, then the doubles as one block), the visible codes (int32 count, then uint32 values), renormalize,
// all curves and use percent (one byte each). A newer version throws sys::NewerVersionException*; a short
// record, a negative count or one beyond the bytes left throws CArchiveException* and the curve stays as it
// was. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/math/Undef.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class CELLORIA_API DanFaciesProportion {
public:
    DanFaciesProportion(const DanFaciesProportion& other) = default;
    DanFaciesProportion& operator=(const DanFaciesProportion& other) = default;
    ~DanFaciesProportion() = default;

    // Number of values, one per layer of the zone the curve was made for.
    int getNoLayers() const { return static_cast<int>(probabilities_.size()); }
    DoubleVector& getProbabilities() { return probabilities_; }
    const DoubleVector& getProbabilities() const { return probabilities_; }
    // Replaces the first grid layer of the curve, its values and the renormalize flag.
    void setVerticalProb(int firstLayer, const DoubleVector& values, bool renormalize);

    bool renormalize() const { return renormalize_; }
    bool renormalize(bool value);
    bool allCurves() const { return allCurves_; }
    bool allCurves(bool value);
    bool usePercent() const { return usePercent_; }
    bool usePercent(bool value);
    UIntVector& getVisibleCodes() { return visibleCodes_; }
    const UIntVector& getVisibleCodes() const { return visibleCodes_; }

    // The curve holds at least one value.
    bool hasProbabilities() const { return !probabilities_.empty(); }
    // Some value is greater than 0.
    bool isInUse() const;
    // The value at `index` clamped to [0, n - 1]; UNDEF_DOUBLE for an empty curve.
    double getProbabilityAt(int index) const;
    // Every value becomes 0; the number of values stays.
    void fillProbabilitiesWithZero();
    // True, with an empty message, when the curve has `noLayers` values; else false with a message that
    // asks the user to look at the curve again.
    bool isOk(int noLayers, CString& message) const;
    void resetRedundant() const {}

private:
    friend class DanZoneStyle;
    friend struct DanTestAccess;

    DanFaciesProportion() = default;
    // The value of grid layer k: counted from the first layer, or k itself when the first layer is not set.
    double getProbabilityAtLayer(int k) const;
    void serialize(CArchive& ar);

    int32_t firstLayer_ = UNDEF_INT;
    bool renormalize_ = true;
    DoubleVector probabilities_;
    bool allCurves_ = true;
    bool usePercent_ = true;
    UIntVector visibleCodes_;
};
