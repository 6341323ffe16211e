#pragma once
// The settings of one property-modelling process of the host: one Interpolate3Style per zone (each with its
// facies and hierarchy children), the process's random seed and the switches and counts the host's modelling
// process reads. The library stores, copies and resets it; the modelling reads the zone settings it holds.
//
// Archive (version 6; older versions load, fields they lack keep their values): int32 version, from 3 the
// Style part, from 4 use zones (byte), from 1 the UI zone index (int32; a version-1 index is one too high),
// from 2 use UI common (byte), ensure values, use filter and use realisations (bytes), the realisation count
// (int32), overwrite old and copy realisations (bytes), from 3 use data-analysis zones, use property, use
// upscaled and use logs (bytes), the zones (int32 count, one MFC object record each), from 5 one reserved
// byte (written 0), from 6 the seed record. After loading, entries that are no zone settings and later zones
// of an already present hierarchy tag are dropped (removeDuplicates); an archive without the Style part
// marks the object used when it holds any zone. A newer version throws sys::NewerVersionException*; a short
// record, or a zone list that refers back to a record still being read, throws CArchiveException*; the
// object may then be partly loaded.
//
// Copies are deep. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/modelling/Interpolate3Styles.h"
#include "host/base/Style.h"
#include "host/grid2d/DsSeed.h"

#include <cstdint>

class CELLORIA_API ModelingStyle : public Style {
    DECLARE_SERIAL(ModelingStyle)
    CELLORIA_IDENTITY(ModelingStyle, Style)
public:
    static shared::Ptr<ModelingStyle> create() { return shared::Ptr<ModelingStyle>(new ModelingStyle()); }
    // A deep copy when `object` is a ModelingStyle, else an empty handle.
    static shared::Ptr<ModelingStyle> duplicate(const Shared* object);
    Shared* duplicate() const override { return new ModelingStyle(*this); }

    void Serialize(CArchive& ar) override;
    void reset() override;
    void clearVariableExpr() override;
    // The seed's text, then every zone's; true.
    bool getVariableExpr(StringVector& out) const override;
    // Rewrites the tags of every zone; returns false.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;

    // Deep copies of the other's zones in place of this object's, its seed and every switch and count; the
    // Style part stays. Copying from the object itself changes nothing.
    void copyFrom(const ModelingStyle& other);

    // Interpolate3Style::moveOldVersion (flag, true) on every zone, from the last to the first.
    void moveOldVersion(bool flag);
    // Interpolate3Style::resetDefaults (indicator, false, true) on every zone: output limits are kept.
    void resetDefaults(bool indicator) const;
    // Drops entries that are no zone settings, then every zone whose hierarchy tag an earlier zone has,
    // then the duplicate children inside each zone.
    void removeDuplicates() const;

    Interpolate3Styles& getZoneStyles() { return zoneStyles_; }
    const Interpolate3Styles& getZoneStyles() const { return zoneStyles_; }
    DsSeed& getSeed() { return seed_; }
    const DsSeed& getSeed() const { return seed_; }

    bool useZones() const { return useZones_; }
    bool useZones(bool value);
    int getUiZoneIndex() const { return uiZoneIndex_; }
    bool setUiZoneIndex(int value);
    bool useUiCommon() const { return useUiCommon_; }
    bool useUiCommon(bool value);
    bool doEnsureValues() const { return doEnsureValues_; }
    bool doEnsureValues(bool value);
    bool useFilter() const { return useFilter_; }
    bool useFilter(bool value);
    bool useRealizations() const { return useRealizations_; }
    bool useRealizations(bool value);
    int getNoRealizations() const { return noRealizations_; }
    bool setNoRealizations(int value);
    bool doCopyRealizations() const { return doCopyRealizations_; }
    bool doCopyRealizations(bool value);
    bool doOverwriteOld() const { return doOverwriteOld_; }
    bool doOverwriteOld(bool value);
    bool useDaZones() const { return useDaZones_; }
    bool useDaZones(bool value);
    bool useProperty() const { return useProperty_; }
    bool useProperty(bool value);
    bool useUpscaled() const { return useUpscaled_; }
    bool useUpscaled(bool value);
    bool useLogs() const { return useLogs_; }
    bool useLogs(bool value);

protected:
    ModelingStyle();
    ModelingStyle(const ModelingStyle& other);
    ~ModelingStyle() override = default;

private:
    void localReset();

    DsSeed seed_;
    Interpolate3Styles zoneStyles_;
    bool useZones_ = true;
    int32_t uiZoneIndex_ = 0;
    bool useUiCommon_ = false;
    bool doEnsureValues_ = true;
    bool useFilter_ = false;
    bool useRealizations_ = false;
    int32_t noRealizations_ = 2;
    bool doCopyRealizations_ = true;
    bool doOverwriteOld_ = true;
    bool useDaZones_ = true;
    bool useProperty_ = false;
    bool useUpscaled_ = true;
    bool useLogs_ = false;
};
