#pragma once
// Test access to the private parts of the data-analysis records, which only their zone style uses.
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "platform/mfc/CArchive.h"

struct DanTestAccess {
    static int firstLayer(const DanFaciesProportion& curve) { return curve.firstLayer_; }
    static double atLayer(const DanFaciesProportion& curve, int k) { return curve.getProbabilityAtLayer(k); }
    static void serialize(DanFaciesProportion& curve, CArchive& ar) { curve.serialize(ar); }
    static void serialize(DanAttrProbability& record, CArchive& ar) { record.serialize(ar); }
    static void serialize(DanFaciesThickness& record, CArchive& ar) { record.serialize(ar); }
    static void fillWithZero(DanAttrProbability& record) { record.fillProbabilitiesWithZero(); }
};
