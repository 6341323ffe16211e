/*
 * Implements the volume-calculation settings object: resetting to defaults, deep copying, editing
 * the list of runs, answering which outputs, input properties and report breakdowns are needed,
 * and reading or writing the archive record. Runs are VolumeCalcSingleStyle objects held by shared
 * pointer in runs_, and a copy gets its own duplicate of each run. The run queries skip inactive
 * runs and walk the list in order, while the tag-mapper collectors walk it from last to first.
 * Serialize handles the runs first and then every field in one fixed order that storing and
 * loading share, with some fields present only from a given record version.
 */
#include "celloria/volumetrics/VolumeCalcStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AllocationGuard.h"

IMPLEMENT_SERIAL(VolumeCalcStyle, Storable, 1)
CELLORIA_IDENTITY_ID(VolumeCalcStyle, "VolumeCalcStyle")

namespace {

// Smallest stored run: version, style part, empty name, flags, radius, two empty lists, mappers, parameters.
constexpr uint64_t minRunBytes = 4 + 4 + 1 + 3 + 8 + 4 + 1 + 4 + 5 + 12 + 18 * 13 + 4;

// Moves an enum through an unsigned int, so the archive holds the same width whatever the enum's
// underlying type. On load the number read is cast back to the enum without a range check.
template <class E>
void serializeUnit(CArchive& ar, E& value) {
    unsigned v = static_cast<unsigned>(value);
    serializeValue(ar, v);
    value = static_cast<E>(v);
}

}  // namespace

// Runs keep their place in runs_ and are only reset, so the run count survives a reset. The field
// values match the member initializers in the header, so a constructed object and a reset one
// agree.
void VolumeCalcStyle::localReset() {
    for (auto& run : runs_) run->reset();
    resample_ = false;
    resampleContacts_ = true;
    noRealizations_ = 20;
    useSeed_ = true;
    seed_ = 69069;
    outputToFile_ = false;
    filename_ = CString();
    pivotTableFormat_ = false;
    makeBatchReport_ = false;
    boundaryInReport_ = false;
    boundaryLevel_ = 3;
    zoneInReport_ = true;
    zoneLevel_ = 2;
    segmentInReport_ = true;
    segmentLevel_ = 1;
    faciesInReport_ = false;
    faciesLevel_ = 4;
    facies_ = KidTagMapper();
    maxDistrDetail_ = 2;
    makeSingleRunReport_ = true;
    maxSingleRunDetail_ = 2;
    resetSheet_ = true;
    negativeVolumeWarning_ = false;
    unitOil_ = unitGas_ = unitVolumes_ = unitsKit::VOLUME_CUBIC_METER;
    useOilMultiplier_ = useGasMultiplier_ = useVolumesMultiplier_ = false;
    unitOilFactor_ = unitGasFactor_ = unitVolumesFactor_ = UNDEF_DOUBLE;
    oilMultiplier_ = gasMultiplier_ = volumesMultiplier_ = 6;
    specifyNoDecimals_ = false;
    noDecimals_ = 2;
    overwriteProps_ = false;
    // All nine output slots of the three flag arrays are cleared before report_[0] (Bulk) is
    // switched back on, so a reset style reports only bulk volume.
    for (int i = 0; i < 9; ++i) prop_[i] = report_[i] = distr_[i] = false;
    report_[0] = true;
    addToExistingDistribution_ = true;
    // mapTypes_ gets nine false entries, one per output, the same length Serialize forces on load.
    mapTypes_.assign(9, ByteBool(false));
    expandNoNodes_ = 1;
    smoothMaps_ = true;
    xInc_ = yInc_ = 50.0;
    ogrReset_ = true;
    isUniqueTagFormat_ = false;
}

// The new run list is built completely before runs_ is replaced, so a throw from a duplicate
// leaves this object's runs as they were. Each run is duplicated rather than shared, so editing a
// run of the copy leaves the source untouched.
void VolumeCalcStyle::copyFrom(const VolumeCalcStyle& o) {
    if (&o == this) return;
    std::vector<shared::Ptr<VolumeCalcSingleStyle>> runs;
    for (const auto& run : o.runs_) runs.push_back(VolumeCalcSingleStyle::duplicate(run.get()));
    runs_ = std::move(runs);
    resample_ = o.resample_;
    resampleContacts_ = o.resampleContacts_;
    noRealizations_ = o.noRealizations_;
    useSeed_ = o.useSeed_;
    seed_ = o.seed_;
    outputToFile_ = o.outputToFile_;
    filename_ = o.filename_;
    pivotTableFormat_ = o.pivotTableFormat_;
    makeBatchReport_ = o.makeBatchReport_;
    boundaryInReport_ = o.boundaryInReport_;
    boundaryLevel_ = o.boundaryLevel_;
    zoneInReport_ = o.zoneInReport_;
    zoneLevel_ = o.zoneLevel_;
    segmentInReport_ = o.segmentInReport_;
    segmentLevel_ = o.segmentLevel_;
    faciesInReport_ = o.faciesInReport_;
    faciesLevel_ = o.faciesLevel_;
    facies_ = o.facies_;
    maxDistrDetail_ = o.maxDistrDetail_;
    makeSingleRunReport_ = o.makeSingleRunReport_;
    maxSingleRunDetail_ = o.maxSingleRunDetail_;
    resetSheet_ = o.resetSheet_;
    negativeVolumeWarning_ = o.negativeVolumeWarning_;
    unitOil_ = o.unitOil_;
    useOilMultiplier_ = o.useOilMultiplier_;
    unitOilFactor_ = o.unitOilFactor_;
    oilMultiplier_ = o.oilMultiplier_;
    unitGas_ = o.unitGas_;
    useGasMultiplier_ = o.useGasMultiplier_;
    unitGasFactor_ = o.unitGasFactor_;
    gasMultiplier_ = o.gasMultiplier_;
    unitVolumes_ = o.unitVolumes_;
    useVolumesMultiplier_ = o.useVolumesMultiplier_;
    unitVolumesFactor_ = o.unitVolumesFactor_;
    volumesMultiplier_ = o.volumesMultiplier_;
    specifyNoDecimals_ = o.specifyNoDecimals_;
    noDecimals_ = o.noDecimals_;
    overwriteProps_ = o.overwriteProps_;
    for (int i = 0; i < 9; ++i) {
        prop_[i] = o.prop_[i];
        report_[i] = o.report_[i];
        distr_[i] = o.distr_[i];
    }
    addToExistingDistribution_ = o.addToExistingDistribution_;
    mapTypes_ = o.mapTypes_;
    expandNoNodes_ = o.expandNoNodes_;
    smoothMaps_ = o.smoothMaps_;
    xInc_ = o.xInc_;
    yInc_ = o.yInc_;
    ogrReset_ = o.ogrReset_;
    isUniqueTagFormat_ = o.isUniqueTagFormat_;
}

// Returns null for any index outside 0..getSize()-1. The pointer stays owned by runs_ and is only
// good until that run is removed or the runs are replaced by copyFrom or a load.
VolumeCalcSingleStyle* VolumeCalcStyle::getStyleAt(int i) {
    return i >= 0 && i < getSize() ? runs_[static_cast<size_t>(i)].get() : nullptr;
}

const VolumeCalcSingleStyle* VolumeCalcStyle::getStyleAt(int i) const {
    return i >= 0 && i < getSize() ? runs_[static_cast<size_t>(i)].get() : nullptr;
}

// The new run is reset before it is appended, so it starts from the run defaults and always
// becomes the last index.
void VolumeCalcStyle::addStyle() {
    shared::Ptr<VolumeCalcSingleStyle> run = VolumeCalcSingleStyle::create();
    run->reset();
    runs_.push_back(run);
}

// An out-of-range index is ignored without error; removing a run shifts every later run down by
// one index.
void VolumeCalcStyle::removeStyleAt(int i) {
    if (i >= 0 && i < getSize()) runs_.erase(runs_.begin() + i);
}

// Example: three runs of which two are active give 2 without resampling, and 2 × 20 = 40 with
// resampling at the default 20 realisations.
int VolumeCalcStyle::getNoRuns() const {
    int n = 0;
    for (const auto& run : runs_)
        if (run->isActive()) n += resample_ ? noRealizations_ : 1;
    return n;
}

// The valid check comes first so an out-of-range entry never indexes the flag arrays.
bool VolumeCalcStyle::isOutputRequested(OutputEntry e) const {
    return valid(e) && (report_[e] || distr_[e] || prop_[e]);
}

// Example: a report string "R" and the name "Run 1" give "R (Run 1)".
CString VolumeCalcStyle::getMapName(const CString& name, OutputEntry e) {
    return CString(VolumeCalcSingleStyle::getReportString(e)) + " (" + name + ")";
}

// The lists are output indices as laid out in the header: 0 Bulk, 1 Net, 2 Por, 3 HCPVo, 4 HCPVg,
// 5 STOOIP, 6 GIIP, 7 RecOil, 8 RecGas. Any kind not listed in the switch gives true, so an
// unknown kind is treated as needed; c is never read.
bool VolumeCalcStyle::inputPropertyNeeded(bool (*isRequested)(int), propEnums::PropertyType type, bool a, bool b,
                                          bool /*c*/, bool d) {
    auto any = [&](std::initializer_list<int> outputs) {
        for (int o : outputs)
            if (isRequested(o)) return true;
        return false;
    };
    switch (static_cast<int>(type)) {
    case 20: return any({2, 3, 4, 5, 6, 7, 8});
    case 21: return any({1, 2, 3, 4, 5, 6, 7, 8});
    // Needed only when a holds; b then picks the list led by HCPVo (3) or the list led by HCPVg
    // (4).
    case 30:
        if (!a) return false;
        return b ? any({3, 5, 7, 6, 8}) : any({4, 6, 8, 5, 7});
    case 31: return any({3, 5, 7, 6, 8});
    case 32: return any({4, 6, 8, 5, 7});
    // d selects whether RecOil (7) or RecGas (8) decides.
    case 95: return d ? any({7}) : any({8});
    case 96: return any({6, 8});
    case 97:
    case 98: return any({5, 7, 6, 8});
    case 99: return any({5, 7});
    default: return true;
    }
}

// Counts the enabled breakdowns and mirrors the level inside 1..count. Example: with the defaults
// zone and segment on, the count is 2, so level 1 maps to 2 and level 2 to 1.
int VolumeCalcStyle::getReportLevelSwapped(int level) const {
    const int on = int(boundaryInReport_) + int(zoneInReport_) + int(segmentInReport_) + int(faciesInReport_);
    return on + 1 - level;
}

// Every active run must use wells with at least one tag or polygons with at least one tag; one
// active run without that answers false. With no active run at all the loop finds nothing against
// it and the answer is true.
bool VolumeCalcStyle::boundaryInSingleReport() const {
    if (!boundaryInReport_) return false;
    for (const auto& run : runs_) {
        if (!run->isActive()) continue;
        const bool named = (run->useWells() && !run->getWellsUniqueTags().empty()) ||
                           (run->usePolygons() && !run->getPolygonsUniqueTags().empty());
        if (!named) return false;
    }
    return true;
}

// The first active run must use wells or polygons and carry some well or polygon tags, and every
// later active run must have exactly the same polygon and well tag lists. Unlike the single-run
// check, no active run gives false.
bool VolumeCalcStyle::boundaryInBatchReport() const {
    if (!boundaryInReport_) return false;
    const VolumeCalcSingleStyle* first = nullptr;
    for (const auto& run : runs_) {
        if (!run->isActive()) continue;
        if (!first) {
            first = run.get();
            if (!first->useWells() && !first->usePolygons()) return false;
            if (first->getWellsUniqueTags().empty() && first->getPolygonsUniqueTags().empty()) return false;
            continue;
        }
        if (run->getPolygonsUniqueTags() != first->getPolygonsUniqueTags() ||
            run->getWellsUniqueTags() != first->getWellsUniqueTags())
            return false;
    }
    return first != nullptr;
}

// A null output is ignored; otherwise the vector is cleared and filled from the last run to the
// first, each run passing false as its second argument.
void VolumeCalcStyle::getContactKidTagMappers(BaseVector<KidTagMapper*>* out) {
    if (!out) return;
    out->clear();
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) (*it)->getContactKidTagMappers(out, false);
}

// Same order as the contact mappers, with facies_ added last. The pointers point into this object
// and its runs, so they are only good while those live.
void VolumeCalcStyle::getPropertyKidTagMappers(BaseVector<KidTagMapper*>* out) {
    if (!out) return;
    out->clear();
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) (*it)->getPropertyKidTagMappers(out, false);
    out->push_back(&facies_);
}

// The order of the reads and writes below is the record layout; a field moved or added in one
// branch must match the other and be gated by version on load.
void VolumeCalcStyle::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, currentVersion);
    // isUniqueTagFormat_ is true only for a record older than version 1.
    isUniqueTagFormat_ = version < 1;
    Style::Serialize(ar);

    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(runs_.size());
        for (auto& run : runs_) run->Serialize(ar);
    } else {
        // The count is checked against the bytes a run needs at least before anything is
        // allocated. runs_ is cleared only after that check passes.
        const int32_t count = readCheckedCount(ar, false, minRunBytes);
        runs_.clear();
        for (int32_t i = 0; i < count; ++i) {
            shared::Ptr<VolumeCalcSingleStyle> run = VolumeCalcSingleStyle::create();
            // The run is appended before it is read, so a throw while reading leaves a partly
            // loaded run at the end of runs_.
            runs_.push_back(run);
            run->Serialize(ar);
        }
    }

    serializeValue(ar, resample_);
    serializeValue(ar, resampleContacts_);
    serializeValue(ar, noRealizations_);
    serializeValue(ar, useSeed_);
    serializeValue(ar, seed_);
    serializeValue(ar, outputToFile_);
    if (ar.IsStoring())
        ar << filename_;
    else
        ar >> filename_;
    serializeValue(ar, pivotTableFormat_);
    serializeValue(ar, makeBatchReport_);
    serializeValue(ar, boundaryInReport_);
    serializeValue(ar, boundaryLevel_);
    serializeValue(ar, zoneInReport_);
    serializeValue(ar, zoneLevel_);
    serializeValue(ar, segmentInReport_);
    serializeValue(ar, segmentLevel_);
    serializeValue(ar, faciesInReport_);
    serializeValue(ar, faciesLevel_);
    facies_.serialize(ar, 0, version);
    serializeValue(ar, maxDistrDetail_);
    serializeValue(ar, makeSingleRunReport_);
    serializeValue(ar, maxSingleRunDetail_);
    serializeValue(ar, resetSheet_);
    // A record older than version 2 leaves negativeVolumeWarning_ at the value it had before the
    // load.
    if (version >= 2) serializeValue(ar, negativeVolumeWarning_);
    serializeUnit(ar, unitOil_);
    serializeValue(ar, useOilMultiplier_);
    serializeValue(ar, unitOilFactor_);
    serializeValue(ar, oilMultiplier_);
    serializeUnit(ar, unitGas_);
    serializeValue(ar, useGasMultiplier_);
    serializeValue(ar, unitGasFactor_);
    serializeValue(ar, gasMultiplier_);
    serializeUnit(ar, unitVolumes_);
    serializeValue(ar, useVolumesMultiplier_);
    serializeValue(ar, unitVolumesFactor_);
    serializeValue(ar, volumesMultiplier_);
    serializeValue(ar, specifyNoDecimals_);
    serializeValue(ar, noDecimals_);
    serializeValue(ar, overwriteProps_);
    // The three flags are interleaved per output (prop, report, distr), not written as three
    // arrays one after another.
    for (int i = 0; i < 9; ++i) {
        serializeValue(ar, prop_[i]);
        serializeValue(ar, report_[i]);
        serializeValue(ar, distr_[i]);
    }
    mapTypes_.serializeBuffer(ar, false);
    // The loaded buffer is forced to nine entries: a shorter record is padded with false, a longer
    // one cut.
    if (ar.IsLoading()) mapTypes_.resize(9, ByteBool(false));
    serializeValue(ar, expandNoNodes_);
    serializeValue(ar, smoothMaps_);
    serializeValue(ar, xInc_);
    serializeValue(ar, yInc_);
    // Records before version 1 carry no ogrReset_, and they load as false rather than the default
    // true.
    if (version >= 1)
        serializeValue(ar, ogrReset_);
    else
        ogrReset_ = false;
    // As with the warning flag, an older record keeps the value addToExistingDistribution_ had
    // before loading.
    if (version >= 2) serializeValue(ar, addToExistingDistribution_);
}
