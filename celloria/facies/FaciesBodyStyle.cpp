/*
 * Holds the settings of one kind of facies body and turns them into the figures a run needs.
 * Construction and reset load default Settings and triangular size distributions. The copy
 * functions drop the run-time links before copying the settings. findFractions splits the volume
 * fraction between body and levee by sampling channel and levee cross sections. The replacement
 * tables come from the facies-code lists. Serialize loads into a copy through serializeFields or
 * loadVersion_0, and commits it only after the fractions check out.
 */
#include "celloria/facies/FaciesBodyStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/geometry/FaciesObject.h"
#include "host/util/AssignChanged.h"
#include "host/util/Messages.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/shapes/Points3.h"
#include "host/util/SerializeBuffer.h"
#include "host/util/Str.h"
#include "host/util/UniqueTagMap.h"
#include "platform/mfc/CException.h"

#include <algorithm>
#include <cmath>
#include <numbers>

IMPLEMENT_SERIAL(FaciesBodyStyle, Storable, 1)
CELLORIA_IDENTITY_ID(FaciesBodyStyle, "FaciesBodyStyle")

namespace {
// Stores always write this version, and serializeFields reads only the fields whose version gate
// the stored version passes.
constexpr int kVersion = 9;
// The replacement tables have one entry per code from 0 to 255; markCodes ignores listed codes
// outside that range.
constexpr int kCodes = 256;
// The fixed seed and draw count make findFractions give the same shares on every call for the same
// settings.
constexpr unsigned kFractionSeed = 11111;
constexpr int kFractionDraws = 10000;

// A Variable as its record (withRecord) or as the bare value of older layouts, which carries no expression.
template <class T>
void serializeVariable(CArchive& ar, Variable<T>& value, bool withRecord) {
    // Storing always goes through Variable::serialize; only loading a layout without records takes
    // the bare-value path.
    if (withRecord || ar.IsStoring()) {
        value.serialize(ar, withRecord);
        return;
    }
    // An older layout holds just the value, so it is read as a bare T and wrapped in a Variable
    // with no expression.
    T bare{};
    serializeValue(ar, bare);
    value = Variable<T>(bare);
}

// Sets the entry of each code parsed from the list; a duplicate code sets the same entry again,
// which does no harm.
void markCodes(BoolVector& table, const CString& list, bool value) {
    for (int code : str::findFaciesCodes(list))
        if (code >= 0 && code < kCodes) table[static_cast<size_t>(code)] = value;
}
}  // namespace

// All defaults come from localReset, so a new style and a reset one start from the same settings.
FaciesBodyStyle::FaciesBodyStyle(geoEnums::BodyShape shape) { localReset(shape); }

// The Style base is copied by its own constructor, and the settings by copyFrom.
FaciesBodyStyle::FaciesBodyStyle(const FaciesBodyStyle& other) : Style(other) { copyFrom(other); }

shared::Ptr<FaciesBodyStyle> FaciesBodyStyle::create(geoEnums::BodyShape shape) {
    return shared::Ptr<FaciesBodyStyle>(new FaciesBodyStyle(shape));
}

shared::Ptr<FaciesBodyStyle> FaciesBodyStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<FaciesBodyStyle>(object);
}

// Fresh Settings replace everything, facies slots and codes included; only the shape passed in
// survives. The twelve distributions are then set to triangular ones with three numbers each.
void FaciesBodyStyle::localReset(geoEnums::BodyShape shape) {
    resetRedundant();
    s_ = Settings();
    s_.bodyShape = shape;
    const mathEnums::Distribution tri = mathEnums::DIST_TRIANGULAR;
    getDirection().set(tri, 0, 0, 0);
    getAmplitude().set(tri, 600, 800, 1000);
    getWaveLength().set(tri, 1000, 1500, 2000);
    getSinuosity().set(tri, 0.2, 0.3, 0.4);
    getWidth().set(tri, 150, 300, 450);
    getWidthRelation().set(tri, 0.8, 1, 1.2);
    getThickness().set(tri, 10, 15, 20);
    getLeveeWidth().set(tri, 0.3, 0.5, 0.7);
    getLeveeThickness().set(tri, 0.5, 0.7, 0.9);
    getCrevasseWidth().set(tri, 200, 400, 600);
    getCrevasseThick().set(tri, 0.25, 0.5, 0.75);
    getCrevasseAttach().set(tri, 100, 200, 300);
}

void FaciesBodyStyle::reset() {
    // The Style part is reset first, then the own settings, passing the current shape so that it
    // is kept.
    Style::reset();
    localReset(s_.bodyShape);
}

void FaciesBodyStyle::resetInteractive() { reset(); }

// The links are mutable, so a const style can drop them; the stored tags stay, so the host can
// link them again.
void FaciesBodyStyle::resetRedundant() const {
    s_.probFunction = nullptr;
    s_.probSurface = nullptr;
    s_.flowLines = nullptr;
    s_.sourcePoints = nullptr;
    s_.probProperty = nullptr;
    s_.biasWeightProperty = nullptr;
    s_.danStyle = nullptr;
    for (const DistValue& d : s_.dists) d.setSurface(nullptr);
}

void FaciesBodyStyle::copyFrom(const FaciesBodyStyle& other) {
    // Without this guard, resetRedundant would clear the source's own links before the assignment
    // copied them.
    if (this == &other) return;
    resetRedundant();
    s_ = other.s_;  // Variable copies restart their stamps at 0
}

// A null source leaves this style unchanged.
void FaciesBodyStyle::deepCopyFrom(const FaciesBodyStyle* other) {
    if (other) copyFrom(*other);
}

// The shape and both fractions are saved before copyFrom overwrites them, and put back after.
void FaciesBodyStyle::deepCopyFromInteractive(const FaciesBodyStyle* other) {
    if (!other || other == this) return;
    const geoEnums::BodyShape shape = s_.bodyShape;
    const Variable<double> fraction = s_.fraction;
    const Variable<double> crevasse = s_.crevasseFraction;
    copyFrom(*other);
    s_.bodyShape = shape;
    s_.fraction = fraction;
    s_.crevasseFraction = crevasse;
}

// The Style part is mapped first, then the four tags, then the tag of each distribution; the
// result is false whether or not anything was mapped.
bool FaciesBodyStyle::applyUniqueTagMap(const UniqueTagMap& map) {
    Style::applyUniqueTagMap(map);
    map.apply(s_.probFunctionTag);
    map.apply(s_.probSurfaceTag);
    map.apply(s_.flowLinesTag);
    map.apply(s_.sourcePointsTag);
    for (DistValue& d : s_.dists) d.applyUniqueTagMap(map);
    return false;
}

void FaciesBodyStyle::clearVariableExpr() {
    Style::clearVariableExpr();
    for (DistValue& d : s_.dists) d.clearVariableExpr();
    // These five Variable members are the ones getVariableExpr adds after the distributions, in
    // the same order.
    s_.fraction.clearExpr();
    s_.crevasseFraction.clearExpr();
    s_.maxNoBodies.clearExpr();
    s_.layerTolerance.clearExpr();
    s_.biasWeight.clearExpr();
}

bool FaciesBodyStyle::getVariableExpr(StringVector& out) const {
    Style::getVariableExpr(out);
    for (const DistValue& d : s_.dists) d.getVariableExpr(out);
    out.push_back(s_.fraction.getString());
    out.push_back(s_.crevasseFraction.getString());
    out.push_back(s_.maxNoBodies.getString());
    out.push_back(s_.layerTolerance.getString());
    out.push_back(s_.biasWeight.getString());
    return true;
}

CString FaciesBodyStyle::getRealBodyName() const {
    if (s_.useBodyName && !s_.bodyName.IsEmpty()) return s_.bodyName;
    return geoEnums::getString(s_.bodyShape);
}

// Example: with code 1, no body name and the fraction ruling, the label reads "1: " plus the
// shape's name, then the fraction text and " %" in brackets.
CString FaciesBodyStyle::getBodyLabel() const {
    CString label = str::get(s_.faciesCode[0], 0);
    label += ": ";
    label += getRealBodyName();
    label += " [";
    if (s_.useMaxNoBodies) {
        label += s_.maxNoBodies.getString();
    } else {
        label += s_.fraction.getString();
        label += " %";
    }
    label += "]";
    return label;
}

// The levee code counts only for the channel and adaptive-channel shapes, and only while slot 1 is
// in use; the crevasse and spare slots never match here.
bool FaciesBodyStyle::useFaciesCode(int code) const {
    if (code == s_.faciesCode[0]) return true;
    const bool channel = s_.bodyShape == geoEnums::BODY_CHANNEL || s_.bodyShape == geoEnums::BODY_ADAPTIVE_CHANNEL;
    return channel && s_.faciesUse[1] && code == s_.faciesCode[1];
}

// The null test keeps getSize from being called on a link that the host has not set.
bool FaciesBodyStyle::isSourcePointsOk() const {
    return s_.useSourcePoints && s_.sourcePoints && s_.sourcePoints->getSize() != 0;
}

bool FaciesBodyStyle::findFractions(double* body, double* levee, double* crevasse) const {
    *crevasse = s_.faciesUse[2] ? s_.crevasseFraction.getValue() : 0.0;
    // The crevasse output is written before any check, so it holds its value even when the call
    // returns false.
    const double fraction = s_.fraction.getValue();
    if (!s_.faciesUse[1]) {
        if (!isFractionShare(fraction, "body") || !isFractionShare(*crevasse, "crevasse")) return false;
        *levee = 0.0;
        *body = fraction;
        return true;
    }
    // When the levee slot is in use, the fraction is split between body and levee by the ratio of
    // the summed sampled cross sections.
    double channelSum = 0.0;
    double leveeSum = 0.0;
    int count = 0;
    {
        // The inner block ends the seed setter's life right after the draws, so only these draws
        // run on the fixed seed.
        RandomSeedSetter seed(kFractionSeed);
        for (int i = 0; i < kFractionDraws; ++i) {
            // Each draw samples width, thickness, levee width and levee thickness in that order.
            // An undefined value skips the rest of that draw, so count holds only complete draws.
            const double w = getWidth().getScalarValue();
            if (!isDef(w)) continue;
            double t = getThickness().getScalarValue();
            if (!isDef(t)) continue;
            // A relative thickness or levee width is a multiple of the sampled channel width.
            if (s_.isThicknessRel) t *= w;
            double lw = getLeveeWidth().getScalarValue();
            if (!isDef(lw)) continue;
            if (s_.isLeveeWidthRel) lw *= w;
            const double lt = getLeveeThickness().getScalarValue();
            if (!isDef(lt)) continue;
            // Levee thickness is always taken relative to the channel thickness, with the factor
            // capped at 1.
            const double m = std::min(lt, 1.0) * t;
            // Example draw: w=300 and t=15 give 0.25·π·150·15 ≈ 1767.1.
            channelSum += 0.25 * std::numbers::pi * (w / 2) * t;
            // Continuing: a relative levee width of 0.5 gives lw=150, and lt=0.7 gives m=10.5. So
            // 0.25·π·300·10.5 − 0.9·10.5·150 ≈ 2474.0 − 1417.5 = 1056.5.
            leveeSum += 0.25 * std::numbers::pi * (lw + w / 2) * m - 0.9 * m * (w / 2);
            ++count;
        }
    }
    const double total = channelSum + leveeSum;
    // Sizes that give no positive cross section cannot be shared out.
    if (count == 0 || !(total > 0.0) || !std::isfinite(total)) return false;
    // Both shares scale the same fraction by parts of one total, so they add up to it. With the
    // sums above and fraction 20, the levee gets 20·1056.5/2823.6 ≈ 7.48 and the body ≈ 12.52.
    const double leveeShare = fraction * leveeSum / total;
    const double bodyShare = fraction * channelSum / total;
    // A levee narrower than about 7 % of the channel width has a negative cross section by the formula.
    if (!isFractionShare(bodyShare, "body") || !isFractionShare(leveeShare, "levee") ||
        !isFractionShare(*crevasse, "crevasse"))
        return false;
    *levee = leveeShare;
    *body = bodyShare;
    return true;
}

bool FaciesBodyStyle::isFractionShare(double share, const char* which) const {
    // A NaN share fails the >= test, since every comparison with NaN is false; isfinite rules out
    // +infinity.
    if (share >= 0.0 && std::isfinite(share)) return true;
    return ms::error("The " + CString(which) + " share of " + getRealBodyName() + " comes out at " +
                         str::getNice(share, 6) +
                         " % (negative or not a number): check the fractions and the channel and levee sizes.",
                     false);
}

FaciesObject* FaciesBodyStyle::createFaciesObject() const { return FaciesObject::create(s_.bodyShape, s_.bodyProfile); }

// With all set, or after the fill below, each entry tells whether a body may overwrite that
// existing code.
void FaciesBodyStyle::findReplacementArray(BoolVector& table, bool all) const {
    table.assign(kCodes, ByteBool(true));
    if (all) return;
    const int type = s_.replaceType;
    // ALL and NOT_LISTED start from every code allowed; LISTED and NONE start from none.
    std::fill(table.begin(), table.end(), ByteBool(type == REPLACE_ALL || type == REPLACE_NOT_LISTED));
    if (type == REPLACE_LISTED) markCodes(table, s_.replaceList, true);
    if (type == REPLACE_NOT_LISTED) markCodes(table, s_.replaceNotList, false);
    const int own = s_.faciesCode[0];
    // The body's own code, when in 0..254, takes replaceItself, whatever the lists say. Example:
    // with LISTED, a list naming codes 3 and 5, and own code 1, entries 3 and 5 are true and entry
    // 1 follows replaceItself.
    if (own >= 0 && own <= 254) table[static_cast<size_t>(own)] = s_.replaceItself;
}

void FaciesBodyStyle::findReplacementBgArray(BoolVector& table, bool all) const {
    table.assign(kCodes, ByteBool(true));
    if (all) return;
    // Without replaceBg every background code is allowed; with it, only the codes of its list are.
    std::fill(table.begin(), table.end(), ByteBool(!s_.replaceBg));
    if (s_.replaceBg) markCodes(table, s_.replaceBgList, true);
}

void FaciesBodyStyle::Serialize(CArchive& ar) {
    // The version comes first, then the Style part, then the own fields; a store always writes
    // kVersion.
    const int version = Storable::serializeVersion(ar, kVersion);
    Style::Serialize(ar);
    if (ar.IsStoring()) {
        serializeFields(ar, s_, kVersion);
        return;
    }
    // Read into a copy, so a short record leaves the settings as they were.
    Settings s = s_;
    if (version == 0)
        loadVersion_0(ar, s);
    else
        serializeFields(ar, s, version);
    // Archives before version 6 hold no applyOlder, so such a load sets it to false instead of
    // keeping the current value.
    if (version < 6) s.applyOlder = false;
    // A fraction is always a number: a non-finite one is a damaged record.
    if (!std::isfinite(s.fraction.getStoredValue()) || !std::isfinite(s.crevasseFraction.getStoredValue()))
        AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
    // Reached only when every read and check passed, so a failed load never touches s_.
    s_ = s;
}

// The order of the calls is the archive layout, and each version gate must match the version at
// which its field was added; Variable records are used from version 5.
void FaciesBodyStyle::serializeFields(CArchive& ar, Settings& s, int version) {
    const bool records = version >= 5;
    serializeValue(ar, s.uiActiveTab);
    serializeValue(ar, s.useBody);
    serializeVariable(ar, s.fraction, records);
    serializeVariable(ar, s.crevasseFraction, records);
    serializeValue(ar, s.useBodyName);
    serializeTag(ar, s.bodyName);
    serializeValue(ar, s.insideAtTop);
    serializeValue(ar, s.insideAtBase);
    serializeValue(ar, s.isThicknessRel);
    serializeValue(ar, s.isLeveeWidthRel);
    serializeVariable(ar, s.maxNoBodies, records);
    serializeValue(ar, s.useMaxNoBodies);
    if (version >= 7) {
        serializeValue(ar, s.useBodyIn);
        serializeTag(ar, s.probKidTag);
    }
    // Layer tolerance exists only from version 8, which is later than version 5, so it is always a
    // record.
    if (version >= 8) serializeVariable(ar, s.layerTolerance, true);
    serializeEnum(ar, s.bodyShape);
    serializeEnum(ar, s.bodyProfile);
    serializeTag(ar, s.replaceNotList);
    serializeEnum(ar, s.replaceType);
    serializeValue(ar, s.replaceItself);
    serializeValue(ar, s.insertEntire);
    serializeTag(ar, s.replaceList);
    if (version >= 6) serializeValue(ar, s.applyOlder);
    if (version >= 3) {
        serializeTag(ar, s.replaceBgList);
        serializeValue(ar, s.replaceBg);
    }
    if (version >= 2) serializeValue(ar, s.useDanFunction);
    serializeValue(ar, s.useProbFunction);
    serializeValue(ar, s.useProbSurface);
    if (version >= 9) {
        serializeValue(ar, s.useProbProperty);
        serializeValue(ar, s.useBiasing);
        serializeVariable(ar, s.biasWeight, true);
        serializeValue(ar, s.useBodyInOut);
        serializeTag(ar, s.bodyInKidTag);
        serializeValue(ar, s.useBiasWeightProp);
        serializeTag(ar, s.biasWeightKidTag);
    }
    serializeValue(ar, s.useFlowLines);
    serializeValue(ar, s.useSourcePoints);
    serializeValue(ar, s.useClosestSource);
    serializeTag(ar, s.probFunctionTag);
    serializeTag(ar, s.probSurfaceTag);
    serializeTag(ar, s.flowLinesTag);
    serializeTag(ar, s.sourcePointsTag);
    // The five facies codes are one raw block of int32 values.
    serializeRawBlock(ar, s.faciesCode, sizeof(s.faciesCode));
    // The slot flags are raw bytes: any non-zero byte reads as true.
    uint8_t use[noFaciesSlots];
    // Copying into bytes makes a store write 0 or 1. Copying back makes a load turn every stored
    // byte into a bool.
    for (int i = 0; i < noFaciesSlots; ++i) use[i] = s.faciesUse[i] ? 1 : 0;
    serializeRawBlock(ar, use, sizeof(use));
    for (int i = 0; i < noFaciesSlots; ++i) s.faciesUse[i] = use[i] != 0;
    for (int i = 0; i < noDistributions; ++i) {
        // On a load, the sinuosity distribution keeps the value it had in the settings copy.
        if (i == 3 && version < 6) continue;  // sinuosity
        s.dists[i].serialize(ar);
    }
    if (version >= 4) serializeValue(ar, s.erodeChannels);
}

// Load-only, because no store writes this layout. The facies code sits inline, the fraction and
// body count are bare values, and only four distributions are stored: their types first, then
// their three parameters each after the tags.
void FaciesBodyStyle::loadVersion_0(CArchive& ar, Settings& s) {
    if (ar.IsStoring()) AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
    serializeValue(ar, s.useBody);
    serializeValue(ar, s.faciesCode[0]);
    double fraction = 0.0;
    serializeValue(ar, fraction);
    s.fraction = Variable<double>(fraction);
    serializeValue(ar, s.useBodyName);
    serializeTag(ar, s.bodyName);
    serializeValue(ar, s.insideAtTop);
    serializeValue(ar, s.insideAtBase);
    serializeValue(ar, s.isThicknessRel);
    int bodies = 0;
    serializeValue(ar, bodies);
    s.maxNoBodies = Variable<int>(bodies);
    serializeValue(ar, s.useMaxNoBodies);
    serializeEnum(ar, s.bodyShape);
    serializeEnum(ar, s.bodyProfile);
    // width, thickness, width relation, direction
    const int order[4] = {4, 6, 5, 0};
    int types[4] = {0, 0, 0, 0};
    for (int& type : types) serializeValue(ar, type);
    serializeTag(ar, s.replaceNotList);
    serializeEnum(ar, s.replaceType);
    serializeValue(ar, s.replaceItself);
    serializeValue(ar, s.insertEntire);
    serializeTag(ar, s.replaceList);
    serializeValue(ar, s.useProbFunction);
    serializeValue(ar, s.useProbSurface);
    serializeTag(ar, s.probFunctionTag);
    serializeTag(ar, s.probSurfaceTag);
    double params[4][3];
    // Each parameter triple is read as one raw block of three doubles.
    for (auto& block : params) serializeRawBlock(ar, block, sizeof(block));
    for (int i = 0; i < 4; ++i)
        s.dists[order[i]].set(static_cast<mathEnums::Distribution>(types[i]), params[i][0], params[i][1], params[i][2]);
}

// A slot outside 0..4 reads as not used, and as UNDEF_INT for its code; the setters then return
// false and change nothing.
bool FaciesBodyStyle::getFaciesUseAt(int slot) const { return slot >= 0 && slot < noFaciesSlots && s_.faciesUse[slot]; }
bool FaciesBodyStyle::setFaciesUseAt(int slot, bool use) {
    return slot >= 0 && slot < noFaciesSlots && assignChanged(s_.faciesUse[slot], use);
}
int FaciesBodyStyle::getFaciesCodeAt(int slot) const {
    return slot >= 0 && slot < noFaciesSlots ? s_.faciesCode[slot] : UNDEF_INT;
}
bool FaciesBodyStyle::setFaciesCodeAt(int slot, int code) {
    return slot >= 0 && slot < noFaciesSlots && assignChanged(s_.faciesCode[slot], int32_t(code));
}

bool FaciesBodyStyle::setUiActiveTab(int tab) { return assignChanged(s_.uiActiveTab, int32_t(tab)); }
bool FaciesBodyStyle::useBody(bool value) { return assignChanged(s_.useBody, value); }
bool FaciesBodyStyle::useBodyName(bool value) { return assignChanged(s_.useBodyName, value); }
bool FaciesBodyStyle::setBodyName(const CString& name) { return assignChanged(s_.bodyName, name); }
bool FaciesBodyStyle::setInsideAtTop(bool value) { return assignChanged(s_.insideAtTop, value); }
bool FaciesBodyStyle::setInsideAtBase(bool value) { return assignChanged(s_.insideAtBase, value); }
bool FaciesBodyStyle::erodeChannels(bool value) { return assignChanged(s_.erodeChannels, value); }
bool FaciesBodyStyle::isThicknessRel(bool value) { return assignChanged(s_.isThicknessRel, value); }
bool FaciesBodyStyle::isLeveeWidthRel(bool value) { return assignChanged(s_.isLeveeWidthRel, value); }
bool FaciesBodyStyle::useMaxNoBodies(bool value) { return assignChanged(s_.useMaxNoBodies, value); }
bool FaciesBodyStyle::useBodyIn(bool value) { return assignChanged(s_.useBodyIn, value); }
bool FaciesBodyStyle::useBodyInOut(bool value) { return assignChanged(s_.useBodyInOut, value); }
bool FaciesBodyStyle::setBodyInKidTag(const KidTag& tag) { return assignChanged(s_.bodyInKidTag, tag); }
bool FaciesBodyStyle::setBodyShape(geoEnums::BodyShape shape) { return assignChanged(s_.bodyShape, shape); }
bool FaciesBodyStyle::setBodyProfile(geoEnums::BodyProfile profile) { return assignChanged(s_.bodyProfile, profile); }
bool FaciesBodyStyle::replaceItself(bool value) { return assignChanged(s_.replaceItself, value); }
bool FaciesBodyStyle::insertEntire(bool value) { return assignChanged(s_.insertEntire, value); }
bool FaciesBodyStyle::applyOlder(bool value) { return assignChanged(s_.applyOlder, value); }
bool FaciesBodyStyle::setReplaceType(ReplaceType type) { return assignChanged(s_.replaceType, type); }
bool FaciesBodyStyle::setReplaceList(const CString& list) { return assignChanged(s_.replaceList, list); }
bool FaciesBodyStyle::setReplaceNotList(const CString& list) { return assignChanged(s_.replaceNotList, list); }
bool FaciesBodyStyle::setReplaceBgList(const CString& list) { return assignChanged(s_.replaceBgList, list); }
bool FaciesBodyStyle::replaceBg(bool value) { return assignChanged(s_.replaceBg, value); }
bool FaciesBodyStyle::useDanFunction(bool value) { return assignChanged(s_.useDanFunction, value); }
bool FaciesBodyStyle::useProbFunction(bool value) { return assignChanged(s_.useProbFunction, value); }
bool FaciesBodyStyle::useProbSurface(bool value) { return assignChanged(s_.useProbSurface, value); }
bool FaciesBodyStyle::useFlowLines(bool value) { return assignChanged(s_.useFlowLines, value); }
bool FaciesBodyStyle::useSourcePoints(bool value) { return assignChanged(s_.useSourcePoints, value); }
bool FaciesBodyStyle::useClosestSource(bool value) { return assignChanged(s_.useClosestSource, value); }
// These tags are the ones applyUniqueTagMap remaps and serializeFields stores. The objects they
// name are linked through the separate run-time setters.
bool FaciesBodyStyle::setProbFunctionTag(const UniqueTag& tag) { return assignChanged(s_.probFunctionTag, tag); }
bool FaciesBodyStyle::setProbSurfaceTag(const UniqueTag& tag) { return assignChanged(s_.probSurfaceTag, tag); }
bool FaciesBodyStyle::setFlowLinesTag(const UniqueTag& tag) { return assignChanged(s_.flowLinesTag, tag); }
bool FaciesBodyStyle::setSourcePointsTag(const UniqueTag& tag) { return assignChanged(s_.sourcePointsTag, tag); }
bool FaciesBodyStyle::useProbProperty(bool value) { return assignChanged(s_.useProbProperty, value); }
bool FaciesBodyStyle::useBiasing(bool value) { return assignChanged(s_.useBiasing, value); }
bool FaciesBodyStyle::useBiasWeightProp(bool value) { return assignChanged(s_.useBiasWeightProp, value); }
bool FaciesBodyStyle::setProbKidTag(const KidTag& tag) { return assignChanged(s_.probKidTag, tag); }
bool FaciesBodyStyle::setBiasWeightKidTag(const KidTag& tag) { return assignChanged(s_.biasWeightKidTag, tag); }
