/*
 * VolumeCalcStyle owns an ordered list of VolumeCalcSingleStyle runs by shared pointer and keeps
 * the settings that apply to all of them. Nine outputs, indexed by OutputEntry from Bulk (0) to
 * RecGas (8), each have three flags in prop_, report_ and distr_. Most accessors are generated by
 * the macros of VolumeSettingAccessors.h, so a getter hands out a reference and a setter reports
 * whether the value changed. Construction, reset and copying all end in localReset or copyFrom,
 * and the destructor is protected, so objects are made through create or duplicate and held by
 * shared pointer.
 */
#pragma once
// Settings of one in-place volume calculation: the ordered runs, which of the nine outputs to produce as a
// property, in the report or as a distribution, units and scaling, report breakdowns, map output and the
// realisations of a resampling calculation. The library stores, copies and resets them; the host computes.
//
// Setters store only a different value and return whether they did (doubles: NaN counts as different).
// Archive record version 2 (versions 0 and 1 load); a newer version throws sys::NewerVersionException*, a
// short or inconsistent record CArchiveException* (counts are checked before anything is allocated).
// Not thread-safe.
#include "celloria/Export.h"
#include "celloria/properties/PropEnums.h"
#include "celloria/volumetrics/VolumeCalcSingleStyle.h"
#include "celloria/volumetrics/VolumeSettingAccessors.h"
#include "host/base/Style.h"
#include "host/math/Undef.h"
#include "host/math/Units.h"
#include "host/util/KidTagMapper.h"
#include "host/util/Vectors.h"

#include <vector>

class CELLORIA_API VolumeCalcStyle : public Style {
    DECLARE_SERIAL(VolumeCalcStyle)
    CELLORIA_IDENTITY(VolumeCalcStyle, Style)
public:
    // Raising this needs Serialize to gate each new field by version on load, as it does for
    // negativeVolumeWarning_ and addToExistingDistribution_ at version 2.
    static constexpr int currentVersion = 2;
    using OutputEntry = VolumeCalcSingleStyle::OutputEntry;

    // localReset repeats the member initializers, so construction and reset give the same state.
    VolumeCalcStyle() { localReset(); }
    // The base part is copied by Style's copy constructor, then copyFrom duplicates the runs and
    // copies the fields.
    VolumeCalcStyle(const VolumeCalcStyle& other) : Style(other) { copyFrom(other); }
    // Assignment goes through copyFrom, so the runs are deep-copied here too.
    VolumeCalcStyle& operator=(const VolumeCalcStyle& other) {
        copyFrom(other);
        return *this;
    }

    // The raw new goes straight into a shared pointer, which owns the object from then on.
    static shared::Ptr<VolumeCalcStyle> create() { return shared::Ptr<VolumeCalcStyle>(new VolumeCalcStyle); }
    static shared::Ptr<VolumeCalcStyle> duplicate(const Shared* object) {
        return shared::duplicateAs<VolumeCalcStyle>(object);
    }
    // Uses the copy constructor, so the duplicate owns its own copies of the runs.
    Shared* duplicate() const override { return new VolumeCalcStyle(*this); }

    void Serialize(CArchive& ar) override;
    // The base reset runs before the local one.
    void reset() override {
        Style::reset();
        localReset();
    }
    // Resets every run (they stay) and every field.
    void localReset();
    // Replaces the runs by duplicates of the source's and copies every field; copying from itself does nothing.
    void copyFrom(const VolumeCalcStyle& other);

    // Runs.
    int getSize() const { return static_cast<int>(runs_.size()); }
    // Null for an index out of range.
    VolumeCalcSingleStyle* getStyleAt(int i);
    const VolumeCalcSingleStyle* getStyleAt(int i) const;
    // Appends a run reset to its defaults.
    void addStyle();
    // Does nothing for an index out of range.
    void removeStyleAt(int i);
    // Computations of the calculation: per active run, the realisations when resampling, else 1.
    int getNoRuns() const;

    // Outputs.
    bool isOutputRequested(OutputEntry e) const;
    // Both checks guard the array index with valid first.
    bool isOutputReportRequested(OutputEntry e) const { return valid(e) && report_[e]; }
    bool isOutputDistrRequested(OutputEntry e) const { return valid(e) && distr_[e]; }
    bool isOutputDistrRequested() const { return true; }
    // "<report text> (<name>)".
    static CString getMapName(const CString& name, OutputEntry e);
    // Whether an input property of the given kind is needed for the outputs `isRequested` answers true for.
    static bool inputPropertyNeeded(bool (*isRequested)(int), propEnums::PropertyType type, bool a, bool b, bool c,
                                    bool d);
    // a is false here, so kind 30 is never needed through this overload; b, c and d are passed as
    // true.
    static bool inputPropertyNeeded(bool (*isRequested)(int), propEnums::PropertyType type) {
        return inputPropertyNeeded(isRequested, type, false, true, true, true);
    }
    // As the two-argument overload, but d is the caller's, choosing RecOil or RecGas for kind 95.
    static bool inputPropertyNeeded(bool (*isRequested)(int), propEnums::PropertyType type, bool d) {
        return inputPropertyNeeded(isRequested, type, false, true, true, d);
    }
    // d is false, so kind 95 depends on RecGas (8).
    static bool inputPropertyNeeded(bool (*isRequested)(int), propEnums::PropertyType type, bool a, bool b, bool c) {
        return inputPropertyNeeded(isRequested, type, a, b, c, false);
    }

    // Reports.
    int getReportLevelSwapped(int level) const;
    // Answers from faciesLevel_ alone, not faciesInReport_; the default level 4 answers true.
    bool faciesInBatchReport() const { return faciesLevel_ != UNDEF_INT; }
    // Every active run must name wells or polygons by tag; true when no run is active.
    bool boundaryInSingleReport() const;
    // The active runs must name the same tags as the first; false when no run is active.
    bool boundaryInBatchReport() const;

    // Tag references of the runs (last run first), for the host's remapping.
    void getContactKidTagMappers(BaseVector<KidTagMapper*>* out);
    // As the contact mappers, with facies_ added after the runs.
    void getPropertyKidTagMappers(BaseVector<KidTagMapper*>* out);

// Each output name gets three flags tied to one slot of prop_, report_ and distr_. The indices
// given below fix the numbering the .cpp relies on in inputPropertyNeeded and in report_[0] being
// Bulk.
#define CELLORIA_VC_OUTPUT(Name, index)                \
    CELLORIA_VOLUME_FLAG(prop##Name, prop_[index])     \
    CELLORIA_VOLUME_FLAG(report##Name, report_[index]) \
    CELLORIA_VOLUME_FLAG(distr##Name, distr_[index])

    // Each line expands to a reference getter and a setter returning whether the value changed.
    CELLORIA_VOLUME_FLAG(resample, resample_)
    CELLORIA_VOLUME_FLAG(resampleContacts, resampleContacts_)
    CELLORIA_VOLUME_VALUE(NoRealizations, int, noRealizations_)
    CELLORIA_VOLUME_FLAG(useSeed, useSeed_)
    CELLORIA_VOLUME_VALUE(Seed, int, seed_)
    CELLORIA_VOLUME_FLAG(outputToFile, outputToFile_)
    CELLORIA_VOLUME_VALUE(Filename, CString, filename_)
    CELLORIA_VOLUME_FLAG(pivotTableFormat, pivotTableFormat_)
    CELLORIA_VOLUME_FLAG(makeBatchReport, makeBatchReport_)
    CELLORIA_VOLUME_FLAG(boundaryInReport, boundaryInReport_)
    CELLORIA_VOLUME_VALUE(BoundaryLevel, int, boundaryLevel_)
    CELLORIA_VOLUME_FLAG(zoneInReport, zoneInReport_)
    CELLORIA_VOLUME_VALUE(ZoneLevel, int, zoneLevel_)
    CELLORIA_VOLUME_FLAG(segmentInReport, segmentInReport_)
    CELLORIA_VOLUME_VALUE(SegmentLevel, int, segmentLevel_)
    CELLORIA_VOLUME_FLAG(faciesInReport, faciesInReport_)
    CELLORIA_VOLUME_VALUE(FaciesLevel, int, faciesLevel_)
    CELLORIA_VOLUME_VALUE(Facies, KidTagMapper, facies_)
    CELLORIA_VOLUME_VALUE(MaxDistrDetail, int, maxDistrDetail_)
    CELLORIA_VOLUME_FLAG(makeSingleRunReport, makeSingleRunReport_)
    CELLORIA_VOLUME_VALUE(MaxSingleRunDetail, int, maxSingleRunDetail_)
    CELLORIA_VOLUME_FLAG(resetSheet, resetSheet_)
    CELLORIA_VOLUME_FLAG(negativeVolumeWarning, negativeVolumeWarning_)
    CELLORIA_VOLUME_VALUE(UnitOil, unitsKit::VolumeUnit, unitOil_)
    CELLORIA_VOLUME_FLAG(useOilMultiplier, useOilMultiplier_)
    CELLORIA_VOLUME_VALUE(UnitOilFactor, double, unitOilFactor_)
    CELLORIA_VOLUME_VALUE(OilMultiplier, int, oilMultiplier_)
    CELLORIA_VOLUME_VALUE(UnitGas, unitsKit::VolumeUnit, unitGas_)
    CELLORIA_VOLUME_FLAG(useGasMultiplier, useGasMultiplier_)
    CELLORIA_VOLUME_VALUE(UnitGasFactor, double, unitGasFactor_)
    CELLORIA_VOLUME_VALUE(GasMultiplier, int, gasMultiplier_)
    CELLORIA_VOLUME_VALUE(UnitVolumes, unitsKit::VolumeUnit, unitVolumes_)
    CELLORIA_VOLUME_FLAG(useVolumesMultiplier, useVolumesMultiplier_)
    CELLORIA_VOLUME_VALUE(UnitVolumesFactor, double, unitVolumesFactor_)
    CELLORIA_VOLUME_VALUE(VolumesMultiplier, int, volumesMultiplier_)
    CELLORIA_VOLUME_FLAG(specifyNoDecimals, specifyNoDecimals_)
    CELLORIA_VOLUME_VALUE(NoDecimals, int, noDecimals_)
    CELLORIA_VOLUME_FLAG(overwriteProps, overwriteProps_)
    CELLORIA_VC_OUTPUT(Bulk, 0)
    CELLORIA_VC_OUTPUT(Net, 1)
    CELLORIA_VC_OUTPUT(Por, 2)
    CELLORIA_VC_OUTPUT(HCPVo, 3)
    CELLORIA_VC_OUTPUT(HCPVg, 4)
    CELLORIA_VC_OUTPUT(STOOIP, 5)
    CELLORIA_VC_OUTPUT(GIIP, 6)
    CELLORIA_VC_OUTPUT(RecOil, 7)
    CELLORIA_VC_OUTPUT(RecGas, 8)
    CELLORIA_VOLUME_FLAG(addToExistingDistribution, addToExistingDistribution_)
    CELLORIA_VOLUME_VALUE(MapTypes, BoolVector, mapTypes_)
#undef CELLORIA_VC_OUTPUT

    int getExpandNoNodes() const { return expandNoNodes_; }
    // These hand-written accessors follow the macro pattern, but their getters return by value.
    bool setExpandNoNodes(int v) { return volumeSettings::assign(expandNoNodes_, v); }
    bool smoothMaps() const { return smoothMaps_; }
    bool smoothMaps(bool v) { return volumeSettings::assign(smoothMaps_, v); }
    double getXInc() const { return xInc_; }
    bool setXInc(double v) { return volumeSettings::assign(xInc_, v); }
    double getYInc() const { return yInc_; }
    bool setYInc(double v) { return volumeSettings::assign(yInc_, v); }
    bool ogrReset() const { return ogrReset_; }
    bool ogrReset(bool v) { return volumeSettings::assign(ogrReset_, v); }
    // Read-only: Serialize sets it from the record version.
    bool isUniqueTagFormat() const { return isUniqueTagFormat_; }

protected:
    // Protected so the object is only destroyed through its shared pointers.
    ~VolumeCalcStyle() override = default;

private:
    // Checks the entry against the run's output count before it indexes the nine-slot arrays.
    static bool valid(OutputEntry e) { return e >= 0 && e < VolumeCalcSingleStyle::noOutputs; }

    // List order is run order, used by getStyleAt, Serialize and the mapper collectors.
    std::vector<shared::Ptr<VolumeCalcSingleStyle>> runs_;
    bool resample_ = false;
    bool resampleContacts_ = true;
    // Multiplies the count of active runs in getNoRuns when resample_ is on.
    int noRealizations_ = 20;
    bool useSeed_ = true;
    int seed_ = 69069;
    bool outputToFile_ = false;
    CString filename_;
    bool pivotTableFormat_ = false;
    bool makeBatchReport_ = false;
    // Each breakdown has an on flag and a level; getReportLevelSwapped counts only the four on
    // flags.
    bool boundaryInReport_ = false;
    int boundaryLevel_ = 3;
    bool zoneInReport_ = true;
    int zoneLevel_ = 2;
    bool segmentInReport_ = true;
    int segmentLevel_ = 1;
    bool faciesInReport_ = false;
    int faciesLevel_ = 4;
    // Added last by getPropertyKidTagMappers so the host can remap its tags with the runs' tags.
    KidTagMapper facies_;
    int maxDistrDetail_ = 2;
    bool makeSingleRunReport_ = true;
    int maxSingleRunDetail_ = 2;
    bool resetSheet_ = true;
    bool negativeVolumeWarning_ = false;
    unitsKit::VolumeUnit unitOil_ = unitsKit::VOLUME_CUBIC_METER;
    bool useOilMultiplier_ = false;
    // UNDEF_DOUBLE until set; NaN-style values compare unequal, so a setter always stores them.
    double unitOilFactor_ = UNDEF_DOUBLE;
    int oilMultiplier_ = 6;
    unitsKit::VolumeUnit unitGas_ = unitsKit::VOLUME_CUBIC_METER;
    bool useGasMultiplier_ = false;
    double unitGasFactor_ = UNDEF_DOUBLE;
    int gasMultiplier_ = 6;
    unitsKit::VolumeUnit unitVolumes_ = unitsKit::VOLUME_CUBIC_METER;
    bool useVolumesMultiplier_ = false;
    double unitVolumesFactor_ = UNDEF_DOUBLE;
    int volumesMultiplier_ = 6;
    bool specifyNoDecimals_ = false;
    int noDecimals_ = 2;
    bool overwriteProps_ = false;
    // Indexed by OutputEntry, 0 Bulk to 8 RecGas.
    bool prop_[9] = {};
    bool report_[9] = {};
    bool distr_[9] = {};
    bool addToExistingDistribution_ = true;
    // Nine entries after reset or load, one per output.
    BoolVector mapTypes_;
    int expandNoNodes_ = 1;
    bool smoothMaps_ = true;
    double xInc_ = 50.0;
    double yInc_ = 50.0;
    bool ogrReset_ = true;
    bool isUniqueTagFormat_ = false;
};
