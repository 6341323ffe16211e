#pragma once
// Facies probability against an attribute property, one record (x, y) per interval of the attribute: x is
// the interval's attribute value, y the facies probability. Display settings: number of intervals,
// attribute histogram shown and in percent, all curves. The attribute property is run-time state: not
// owned, never stored, null after a load and after resetRedundant.
//
// Owned by DanZoneStyle, which alone creates one and stores it inside its own record. Archive (version 0):
// int32 version, the records (int32 count, then 16 bytes each, x and y as doubles, as one block),
// renormalize (byte), number of intervals (int32), show attribute histogram, attribute histogram percent
// (bytes), attribute tag (int32 KidTag), all curves (byte). A short record, a negative count or one beyond
// the bytes left throws CArchiveException* and the record stays as it was; a newer version throws
// sys::NewerVersionException*. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Vertex2.h"
#include "host/util/BaseVector.h"
#include "host/util/KidTag.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class FloatProperty;

class CELLORIA_API DanAttrProbability {
public:
    DanAttrProbability(const DanAttrProbability& other) = default;
    DanAttrProbability& operator=(const DanAttrProbability& other) = default;
    ~DanAttrProbability() = default;

    bool renormalize() const { return renormalize_; }
    bool renormalize(bool value);
    BaseVector<Vertex2>& getProbabilities() { return probabilities_; }
    const BaseVector<Vertex2>& getProbabilities() const { return probabilities_; }
    int getNoIntervals() const { return noIntervals_; }
    bool setNoIntervals(int value);
    bool showAttrHistogram() const { return showAttrHistogram_; }
    bool showAttrHistogram(bool value);
    bool attrHistogramPercent() const { return attrHistogramPercent_; }
    bool attrHistogramPercent(bool value);
    KidTag getAttrKidTag() const { return attrKidTag_; }
    bool setAttrKidTag(KidTag tag);
    const FloatProperty* getAttrProperty() const { return attrProperty_; }
    // Run-time state, so a const record may take it.
    bool setAttrProperty(const FloatProperty* property) const;
    bool allCurves() const { return allCurves_; }
    bool allCurves(bool value);

    // Some record has a probability greater than 0.
    bool isInUse() const;
    // Forgets the attribute property.
    void resetRedundant() const { attrProperty_ = nullptr; }

private:
    friend class DanZoneStyle;
    friend struct DanTestAccess;

    DanAttrProbability() = default;
    // Every probability becomes 0; the attribute values stay.
    void fillProbabilitiesWithZero();
    void serialize(CArchive& ar);

    bool renormalize_ = true;
    BaseVector<Vertex2> probabilities_;
    int32_t noIntervals_ = 20;
    bool showAttrHistogram_ = false;
    bool attrHistogramPercent_ = false;
    KidTag attrKidTag_ = KidTag::undef();
    mutable const FloatProperty* attrProperty_ = nullptr;
    bool allCurves_ = true;
};
