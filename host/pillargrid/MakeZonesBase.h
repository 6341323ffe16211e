#pragma once
// The host's base of a zone building: the grid, the zone-building settings, the top and base horizon
// indices T and B (horizon indices grow downwards), whether each may change, the unconformity horizons,
// the normals, the uncertainty settings and per-pillar backup copies of horizons. Backups hold one value
// per horizon sequence in the order of HorizonSequenceItr (KidTag::undef); a restore writes them back in
// that order and stops early when the grid has fewer sequences than when they were taken.
//
// Every backup operation is routed through the zone-building hooks (ZoneBuildingHooks.h), so that a test
// can record them; the do... members are their real behaviour. Not thread-safe.
#include "host/math/Undef.h"
#include "host/pillargrid/MakeZoneStyle.h"
#include "host/util/Vectors.h"

class CompactNormals;
class PillarGrid2;
class UncertaintyStyle;

class MakeZonesBase {
public:
    explicit MakeZonesBase(PillarGrid2* grid);
    MakeZonesBase(const MakeZonesBase&) = default;
    MakeZonesBase& operator=(const MakeZonesBase&) = default;
    virtual ~MakeZonesBase();

    PillarGrid2* getGrid() const { return grid_; }
    // Never null: a default settings object until the host sets its own.
    MakeZonesStyle* getMakeZonesStyle() const { return settings_.get(); }
    void setMakeZonesStyle(const shared::Ptr<MakeZonesStyle>& settings);

    void setHorizons(int top, int base, bool topMayChange, bool baseMayChange);
    int getTopHorizonIndex() const { return top_; }
    int getBaseHorizonIndex() const { return base_; }
    bool getTopMayChange() const { return topMayChange_; }
    bool getBaseMayChange() const { return baseMayChange_; }
    // UNDEF_INT when none.
    void setUnconformities(int top, int base);
    int getTopUnconformityIndex() const { return topUnconformity_; }
    int getBaseUnconformityIndex() const { return baseUnconformity_; }

    // Not owned; null when absent.
    CompactNormals* getTopNormals() const { return topNormals_; }
    CompactNormals* getBaseNormals() const { return baseNormals_; }
    void setNormals(CompactNormals* top, CompactNormals* base);

    // Not owned; null when none. The switch says whether the uncertainty pass runs.
    const UncertaintyStyle* getUncertaintyStyle() const { return uncertainty_; }
    bool isUncertaintyOn() const { return uncertainty_ && uncertaintyOn_; }
    void setUncertaintyStyle(const UncertaintyStyle* style, bool on);

    // The horizon whose values copyToBackupIfNeeded keeps; UNDEF_INT for none.
    virtual int getBackupHorizonIndex() const { return UNDEF_INT; }
    const DoubleVector& getBackupValues() const { return backup_; }

    // Through the hooks. The IfNeeded pair copies the horizon getBackupHorizonIndex names (nothing, false,
    // for none). restoreTopHorizon copies the top unconformity's horizon onto T and is true when a value
    // changed; the base alike. The copy... members are false without a horizon to copy.
    bool copyToBackupIfNeeded();
    bool copyFromBackupIfNeeded();
    bool copyToTopBackup();
    bool restoreTopHorizon();
    bool copyFromTopBackup();
    bool copyToBaseBackup();
    bool restoreBaseHorizon();
    bool copyFromBaseBackup();

    // The real behaviour behind the hooks.
    bool doCopyToBackupIfNeeded();
    bool doCopyFromBackupIfNeeded();
    bool doCopyToTopBackup() { return copyHorizonTo(top_, topBackup_); }
    bool doRestoreTopHorizon() { return assignHorizon(topUnconformity_, top_); }
    bool doCopyFromTopBackup() { return copyHorizonFrom(topBackup_, top_); }
    bool doCopyToBaseBackup() { return copyHorizonTo(base_, baseBackup_); }
    bool doRestoreBaseHorizon() { return assignHorizon(baseUnconformity_, base_); }
    bool doCopyFromBaseBackup() { return copyHorizonFrom(baseBackup_, base_); }

private:
    bool copyHorizonTo(int h, DoubleVector& values) const;
    bool copyHorizonFrom(const DoubleVector& values, int h) const;
    // Copies horizon `from` onto `to` per sequence; true when a value changed.
    bool assignHorizon(int from, int to) const;

    PillarGrid2* grid_;
    shared::Ptr<MakeZonesStyle> settings_;
    int top_ = 0;
    int base_ = 0;
    bool topMayChange_ = false;
    bool baseMayChange_ = false;
    int topUnconformity_ = UNDEF_INT;
    int baseUnconformity_ = UNDEF_INT;
    CompactNormals* topNormals_ = nullptr;
    CompactNormals* baseNormals_ = nullptr;
    const UncertaintyStyle* uncertainty_ = nullptr;
    bool uncertaintyOn_ = false;
    DoubleVector backup_;
    int backupHorizon_ = UNDEF_INT;
    DoubleVector topBackup_;
    DoubleVector baseBackup_;
};
