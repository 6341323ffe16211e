#pragma once
// The data-transformation chain of one zone or facies of the data analysis, with two display settings:
// the number of histogram intervals and whether the histogram shows percentages. The owner fills the chain
// (a new DanZoneStyle holds one normal-score step); copies copy the chain deeply.
//
// Archive (version 0): int32 version, number of intervals (int32), percent (byte), the chain's own record.
// A short record throws CArchiveException* and leaves the settings as they were (the chain is replaced only
// when its record was read whole); a newer version throws sys::NewerVersionException*. The chain is
// thread-safe as ThreadDataTransformations says; the settings themselves are not.
#include "celloria/Export.h"
#include "celloria/dataanalysis/ThreadDataTransformations.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class CELLORIA_API DanTransformations {
public:
    DanTransformations() = default;
    DanTransformations(const DanTransformations& other) = default;
    DanTransformations& operator=(const DanTransformations& other) = default;
    ~DanTransformations() = default;

    ThreadDataTransformations& getTransforms() { return transformations_; }
    const ThreadDataTransformations& getTransforms() const { return transformations_; }
    int getNoIntervals() const { return noIntervals_; }
    bool setNoIntervals(int value);
    bool isPercent() const { return percent_; }
    bool isPercent(bool value);
    // Some step of the chain is active.
    bool isTransformationDefined() const { return transformations_.isTransformationDefined(); }

    void serialize(CArchive& ar);
    void resetRedundant() const {}

private:
    ThreadDataTransformations transformations_;
    int32_t noIntervals_ = 20;
    bool percent_ = true;
};
