#pragma once
// The host's settings for tying a horizon to well tops, and the zone-log correction settings they carry.
// Small data objects: they hold what the zone building reads and hand it to the well-adjustment
// algorithms; the meaning of the tie values is the host's. Not stored. Not thread-safe.
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/math/Undef.h"

#include <memory>

class ZoneLogCorrectionStyle {
public:
    bool isOn() const { return on_; }
    void setOn(bool on) { on_ = on; }

private:
    bool on_ = false;
};

class WellAdjustStyle : public Shared {
    CELLORIA_IDENTITY(WellAdjustStyle, Shared)
public:
    // The values of the tie to the wells.
    struct Values {
        double radius = 1000.0;
        bool useRadius = false;
        int32_t tieMethod = 0;
        bool extrapolate = false;
        bool smooth = false;
        int32_t smoothIterations = 0;
        bool adjustAllWells = false;  // set on the copy the zone building works with
        bool conformable = false;     // settings for a zone conformable to well tops
        bool useZoneLogs = false;
        bool operator==(const Values&) const = default;
    };

    // Default settings: every switch off, no zone-log settings.
    static shared::Ptr<WellAdjustStyle> create();
    // A new WellAdjustStyle holding the tie values and sharing the zone-log settings of `source` (which may
    // be a derived settings object); null for a null source.
    static shared::Ptr<WellAdjustStyle> duplicate(const WellAdjustStyle* source);
    Shared* duplicate() const override { return new WellAdjustStyle(*this); }

    const Values& getWellValues() const { return values_; }
    // The radius around a node within which well points count; 3.4028234663852886e38 (every point) unless
    // the radius is in use.
    double getRadius() const { return values_.useRadius ? values_.radius : UNDEF_DOUBLE; }
    // A radius below 3.4028234663852886e38 is put in use, a larger one takes it out of use.
    void setRadius(double radius) {
        values_.useRadius = radius < UNDEF_DOUBLE;
        if (values_.useRadius) values_.radius = radius;
    }
    Values& wellValues() { return values_; }

    // Null when no zone-log correction is set up.
    const ZoneLogCorrectionStyle* getZoneLogCorrectionStyle() const { return zoneLogs_.get(); }
    void setZoneLogCorrectionStyle(std::shared_ptr<ZoneLogCorrectionStyle> style) { zoneLogs_ = std::move(style); }

protected:
    WellAdjustStyle() = default;
    WellAdjustStyle(const WellAdjustStyle&) = default;
    ~WellAdjustStyle() override = default;

private:
    Values values_;
    std::shared_ptr<ZoneLogCorrectionStyle> zoneLogs_;
};
