#pragma once
// Zone building: divides the zone between a top horizon T and a base horizon B of a pillar grid into
// sub-zones, one MakeZoneStyle per sub-zone (zone i lies between horizon i and i + 1; indices grow
// downwards, values are elevations). Horizons are built one after the other in the building direction,
// each from the one built before; the run then optionally corrects the zone thicknesses to the interval
// as it stood before the building, ties horizons to well tops, perturbs them for uncertainty, corrects them
// to zone logs, truncates crossing horizons, clips them to the interval and enforces a minimum thickness.
//
// Every host operation goes through ZoneBuildingHooks. `execute` always answers true: problems are
// reported as warnings (ms::warning) and leave a zone of no thickness or as it was. A step whose zone has
// no settings (outside the vector, or null) is left as it is in every pass, with one warning per zone and
// run. Undefined horizon values (UNDEF_DOUBLE or not finite) are never read as numbers. Not thread-safe.
#include "celloria/Export.h"
#include "host/pillargrid/MakeZonesBase.h"

#include <map>
#include <set>
#include <vector>

class HorizonSequence;
class MakeZonesAlg;
class Points3;
class SortPosGrid2;

// Walks the horizon indices of a zone building: a step is a (current, previous) pair, previous the
// horizon the current one is built from, and its zone is min(current, previous).
class CELLORIA_API HorizonIndexItr {
public:
    // mode: the given one with useGivenMode, else the building direction (0 upwards from B, 1 downwards
    // from T, 2 both). The range is T + 1 .. B - 1, widened to T with top-may-change or, with includeEdges,
    // when correction is possible building upwards; to B likewise.
    HorizonIndexItr(const MakeZonesAlg& alg, bool includeEdges, int mode, bool useGivenMode);

    // Starts a pass; in mode 2 `up` chooses downwards from the top (true) or upwards from the base.
    void first(bool up);
    void next();
    bool more() const;

    int getCurrent() const { return current_; }
    int getPrevious() const { return previous_; }
    int getZone() const { return current_ < previous_ ? current_ : previous_; }
    int getFirst() const { return first_; }
    int getLast() const { return last_; }
    bool isIncreasing() const { return increasing_; }
    int getMode() const { return mode_; }

private:
    int current_ = UNDEF_INT;
    int previous_ = UNDEF_INT;
    int top_;
    int base_;
    int first_;
    int last_;
    bool increasing_;
    int mode_;
};

class CELLORIA_API MakeZonesAlg : public MakeZonesBase {
public:
    explicit MakeZonesAlg(PillarGrid2* grid);
    MakeZonesAlg(const MakeZonesAlg&) = default;
    MakeZonesAlg& operator=(const MakeZonesAlg&) = default;
    ~MakeZonesAlg() override;

    // One settings pointer per zone from T on (not owned; null entries allowed).
    void setMakeZoneStyles(const std::vector<const MakeZoneStyle*>& styles);
    // One entry per horizon from T on (not owned; null entries allowed).
    void setWellTops(const std::vector<const Points3*>& tops);
    // Not owned; drops the cached well settings so that they are made again.
    void setHorizonsWellStyle(const WellAdjustStyle* style);
    void setZoneLogData(const std::map<int, ZoneLogCorrectionVector>* data) { zoneLogData_ = data; }
    void setHorizonStyles(const std::map<int, const HorizonStyle*>* styles) { horizonStyles_ = styles; }

    // Builds the horizons; always true.
    bool execute();

    // UNDEF_INT when correction is not possible; else T building upwards (0) and B building downwards.
    int getBackupHorizonIndex() const override;

private:
    friend class HorizonIndexItr;
    friend struct MakeZonesAlgTestAccess;

    // ---- queries ----
    int getNoZones() const { return getBaseHorizonIndex() - getTopHorizonIndex(); }
    int getNoLoops() const { return settings().buildingDirection == 2 ? 2 : 1; }
    int getFromIndex() const;
    int getToIndex() const;
    // Null outside the vector.
    const MakeZoneStyle* getSubZoneStyle(int zone) const;
    // The settings of a step's zone; null, with the warning once per zone and run, when there are none.
    const MakeZoneStyle* getStepStyle(int zone) const;
    // Null outside the vector.
    const Points3* getWellTopsAt(int h) const;
    bool hasWellTopsAt(int h) const;
    bool canChangeHorizon(int h) const;
    const MakeZonesStyle::Values& settings() const { return getMakeZonesStyle()->getValues(); }
    const SortPosGrid2* getSortGrid() const;

    // ---- building ----
    void makeHorizons();
    void makeHorizonAt(int h, int prev, int zone, bool upwards, bool& adjusted);
    bool calculateHorizonAt(int h, int prev, bool upwards, bool normalsFlag, double value, const Surface* surface,
                            geoEnums::HeightAlong along, bool lift, const CompactNormals* topNormals,
                            const CompactNormals* baseNormals);
    void calculatePercentThickness(int h, double percent, bool upwards);
    void conformableWarning(int h) const;

    // ---- adjustments ----
    enum class Pass { WELLS, UNCERTAINTY, ZONE_LOGS };
    void adjustHorizons(Pass pass);
    void wellAdjustHorizons() { adjustHorizons(Pass::WELLS); }
    void uncertaintyAdjustHorizons() { adjustHorizons(Pass::UNCERTAINTY); }
    void zoneLogAdjustHorizons() { adjustHorizons(Pass::ZONE_LOGS); }
    bool wellAdjustHorizonAt(int h, int reference);
    bool uncertaintyAdjustHorizonAt(int h, int zone, int reference);
    bool zoneLogAdjustHorizonAt(int h, int reference);
    const WellAdjustStyle* getWellAdjustStyle();
    const WellAdjustStyle* getConformStyle();
    const ZoneLogCorrectionStyle* getZoneLogCorrectionStyle();

    // ---- correction and truncation ----
    bool canCorrect() const;
    int getNoCorrectedZones() const;
    void initializeDoCorrectZones() const;
    bool doCorrectZone(int zone) const;
    void volumeCorrectHorizons();
    void truncateSlaveByMaster(int slave, int master);
    void truncateAgainstTop(int top, int from, int to);
    void truncateAgainstBase(int base, int from, int to);
    void forceInsideIntervalAfterCorrection();
    void forceInsideIntervalBeforeCorrection();
    void truncateHorizons(bool all);
    int getSurfaceIndex(int h) const;
    bool holdsSurfaceIndex(int h, int surfaceIndex) const;
    int getTopHorizonToTruncate(int h, int start) const;
    int getBaseHorizonToTruncate(int h, int start) const;
    void truncateAgainstEachOther(int h, int previous, bool adjusted, const HorizonIndexItr& itr, bool fromBuilding);
    bool forceMinThickness();

    std::vector<const MakeZoneStyle*> zoneStyles_;
    const WellAdjustStyle* horizonsWellStyle_ = nullptr;
    std::vector<const Points3*> wellTops_;
    mutable std::vector<uint8_t> doCorrect_;
    mutable bool doCorrectRead_ = false;
    mutable bool warned_ = false;
    shared::Ptr<WellAdjustStyle> wellStyle_;
    shared::Ptr<WellAdjustStyle> conformStyle_;
    const std::map<int, ZoneLogCorrectionVector>* zoneLogData_ = nullptr;
    const std::map<int, const HorizonStyle*>* horizonStyles_ = nullptr;
    mutable std::set<int> zonesWithoutSettings_;
};
