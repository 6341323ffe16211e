#pragma once
// Facies thickness analysis settings of one zone: the facies codes selected for the analysis, whether
// thicknesses are shown in percent or as counts (use N), measured in the simbox, and the interval height
// (length units).
//
// Owned by DanZoneStyle, which alone creates one and stores it inside its own record. Archive (version 0):
// int32 version, the selected codes (int32 count, then uint32 values as one block), use percent, use N, use
// simbox (bytes), interval height (double). A short record, a negative count or one beyond the bytes left
// throws CArchiveException* and the settings stay as they were; a newer version throws
// sys::NewerVersionException*. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

class CELLORIA_API DanFaciesThickness {
public:
    DanFaciesThickness(const DanFaciesThickness& other) = default;
    DanFaciesThickness& operator=(const DanFaciesThickness& other) = default;
    ~DanFaciesThickness() = default;

    bool usePercent() const { return usePercent_; }
    bool usePercent(bool value);
    bool useN() const { return useN_; }
    bool useN(bool value);
    bool useSimbox() const { return useSimbox_; }
    bool useSimbox(bool value);
    double getIntervalHeight() const { return intervalHeight_; }
    bool setIntervalHeight(double value);
    UIntVector& getSelectedCodes() { return selectedCodes_; }
    const UIntVector& getSelectedCodes() const { return selectedCodes_; }
    // False, with nothing changed, when `codes` equals the present list.
    bool setSelectedCodes(const UIntVector& codes);

    void resetRedundant() const {}

private:
    friend class DanZoneStyle;
    friend struct DanTestAccess;

    DanFaciesThickness() = default;
    void serialize(CArchive& ar);

    bool usePercent_ = true;
    bool useN_ = false;
    bool useSimbox_ = true;
    double intervalHeight_ = 10.0;
    UIntVector selectedCodes_;
};
