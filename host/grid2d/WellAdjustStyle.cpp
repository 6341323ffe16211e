/*
 * Registers the identities of the well-tie settings and of their point user data, names the tops'
 * surface-index attribute, and builds both objects through their factories.
 */
#include "host/grid2d/WellAdjustInfo.h"
#include "host/grid2d/WellAdjustStyle.h"

CELLORIA_IDENTITY_ID(WellAdjustStyle, "WellAdjustStyle")
CELLORIA_IDENTITY_ID(WellAdjustInfo, "WellAdjustInfo")

const char* const WellAdjustInfo::SURFACE_INDEX = "SurfaceIndex";

shared::Ptr<WellAdjustStyle> WellAdjustStyle::create() { return shared::Ptr<WellAdjustStyle>(new WellAdjustStyle()); }

shared::Ptr<WellAdjustStyle> WellAdjustStyle::duplicate(const WellAdjustStyle* source) {
    if (!source) return nullptr;
    shared::Ptr<WellAdjustStyle> copy = create();
    // The tie values are copied, while the zone-log settings are shared: both styles then hold the
    // same ZoneLogCorrectionStyle object.
    copy->values_ = source->values_;
    copy->zoneLogs_ = source->zoneLogs_;
    return copy;
}

shared::Ptr<WellAdjustInfo> WellAdjustInfo::create(int surfaceIndex) {
    shared::Ptr<WellAdjustInfo> info(new WellAdjustInfo());
    info->surfaceIndex_ = surfaceIndex;
    return info;
}
