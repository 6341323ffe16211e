#pragma once
// The settings of one data analysis: one DanZoneStyle per zone of the grid, found by the zone's hierarchy
// tag (or, with use zones off, all under the undefined tag), and the options of the analysis.
//
// Archive (version 0): int32 version, the Style part, the zones (pointer vector), use zones (byte), UI zone
// index (int32), use UI common and use filter (bytes), data type (uint32). A newer version throws
// sys::NewerVersionException*; a short record or a zone list that refers back to a style still being read
// throws CArchiveException*. Copies are deep. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/dataanalysis/DanZoneStyles.h"
#include "host/base/Style.h"
#include "host/util/KidTag.h"

#include <cstdint>

class DanZoneStyle;

class CELLORIA_API DataAnalysisStyle : public Style {
    DECLARE_SERIAL(DataAnalysisStyle)
    CELLORIA_IDENTITY(DataAnalysisStyle, Style)
public:
    enum DataType : int32_t { DATA_UPSCALED = 0, DATA_LOGS = 1, DATA_PROPERTY = 2 };

    static shared::Ptr<DataAnalysisStyle> create() { return shared::Ptr<DataAnalysisStyle>(new DataAnalysisStyle()); }
    // A deep copy when `object` is a DataAnalysisStyle, else an empty handle.
    static shared::Ptr<DataAnalysisStyle> duplicate(const Shared* object);
    Shared* duplicate() const override { return new DataAnalysisStyle(*this); }

    void Serialize(CArchive& ar) override;
    void reset() override;

    // Deep copies of the other's zones in place of this object's, and the options. Copying from the object
    // itself changes nothing.
    void copyFrom(const DataAnalysisStyle& other);

    DanZoneStyles& getZones() { return zones_; }
    const DanZoneStyles& getZones() const { return zones_; }
    bool useZones() const { return useZones_; }
    bool useZones(bool value);
    int getUiZoneIndex() const { return uiZoneIndex_; }
    bool setUiZoneIndex(int value);
    bool useUiCommon() const { return useUiCommon_; }
    bool useUiCommon(bool value);
    bool useFilter() const { return useFilter_; }
    bool useFilter(bool value);
    DataType getDataType() const { return dataType_; }
    bool setDataType(DataType type);
    bool useUpscaled() const { return dataType_ == DATA_UPSCALED; }
    bool useLogs() const { return dataType_ == DATA_LOGS; }
    bool useProperty() const { return dataType_ == DATA_PROPERTY; }
    // Upscaled when `upscaled` is set, else logs when `logs` is set, else property.
    bool setDataTypeIndirect(bool upscaled, bool logs, bool property);

    // The settings of the zone of `tag` (the undefined tag when use zones is off), or, for a zone modelled
    // per facies and a defined code, its hierarchy-code child of that code; null when there is none.
    const DanZoneStyle* getByHierarchyTagAndCode(KidTag tag, int code) const;
    // Zones marked do calculate keep their settings; every other zone becomes a deep copy of the other's
    // zone of the same hierarchy tag, which is created in the other as a default zone when missing.
    void copyLeaveUnchangedFrom(DataAnalysisStyle& other);
    // Drops entries of another class and later zones of an already present hierarchy tag, then the
    // duplicates inside each zone.
    void removeDuplicates() const;
    // Visits every zone and child; changes no value.
    void resetDefaults(bool flag) const;
    // DanZoneStyle::moveOldVersion on every zone, from the last to the first.
    void moveOldVersion(bool flag);

protected:
    DataAnalysisStyle();
    DataAnalysisStyle(const DataAnalysisStyle& other);
    ~DataAnalysisStyle() override = default;

private:
    void localReset();

    DanZoneStyles zones_;
    bool useZones_ = true;
    int32_t uiZoneIndex_ = 0;
    bool useUiCommon_ = false;
    bool useFilter_ = false;
    DataType dataType_ = DATA_UPSCALED;
};
