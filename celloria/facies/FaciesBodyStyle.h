#pragma once
// Settings of one kind of facies body in object modelling: shape and profile, the facies codes it writes
// (slot 0 body, 1 levee, 2 crevasse, 3 and 4 spare), the quantity to insert (a volume fraction in percent of
// the zone's cells, or a number of bodies), the size distributions, the replacement rules against facies
// already present, probability trends, flow lines and source points, and channel switches. Lengths are in
// the grid's length unit, directions in degrees.
//
// Setters return true only when the value changed, and assign only then. The run-time links (probability
// function, surface and property, flow lines, source points, bias weight property, data-analysis settings
// and the distributions' surfaces) are set by the host before a run, never stored, and dropped by
// resetRedundant.
//
// Archive (version 9): int32 version, the Style part, then the fields of the stored version (Variable
// records from version 5, bare values before; version 0 is the oldest layout). A newer version throws
// sys::NewerVersionException*, a short record or a fraction that is not finite CArchiveException*; a failed
// load leaves the settings as they were. Not thread-safe; findFractions reseeds the process-wide generator for
// its duration.
#include "celloria/Export.h"
#include "celloria/facies/DistValue.h"
#include "host/base/Style.h"
#include "host/base/Variable.h"
#include "host/geometry/GeoEnums.h"
#include "host/math/MathEnums.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CString.h"

#include <cstdint>

class DanZoneStyle;
class FaciesObject;
class FloatProperty;
class Function2;
class Points3;
class Polygons3;
class Surface;

class CELLORIA_API FaciesBodyStyle : public Style {
    DECLARE_SERIAL(FaciesBodyStyle)
    CELLORIA_IDENTITY(FaciesBodyStyle, Style)
public:
    enum ReplaceType : int32_t {
        REPLACE_ALL = 0,         // every code
        REPLACE_LISTED = 1,      // the codes of the replace list
        REPLACE_NOT_LISTED = 2,  // every code but those of the not-replace list
        REPLACE_NONE = 3,
    };
    static constexpr int noFaciesSlots = 5;

    static shared::Ptr<FaciesBodyStyle> create(geoEnums::BodyShape shape = geoEnums::BODY_HALF_PIPE);
    // A deep copy when `object` is a FaciesBodyStyle, else an empty handle.
    static shared::Ptr<FaciesBodyStyle> duplicate(const Shared* object);
    Shared* duplicate() const override { return new FaciesBodyStyle(*this); }

    void Serialize(CArchive& ar) override;
    void reset() override;
    // As reset, keeping the body shape.
    void resetInteractive() override;
    // Maps the four tags and the distributions' surface tags; returns false.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;
    void clearVariableExpr() override;
    // The Style texts, four per distribution in member order, then fraction, crevasse fraction, max bodies,
    // layer tolerance and bias weight; returns true.
    bool getVariableExpr(StringVector& out) const override;

    // Drops every run-time link, the distributions' surfaces included.
    void resetRedundant() const;
    // Copies every member of the settings with the run-time links; not the Style part.
    void copyFrom(const FaciesBodyStyle& other);
    void deepCopyFrom(const FaciesBodyStyle* other);
    // As deepCopyFrom, keeping this style's shape, fraction and crevasse fraction.
    void deepCopyFromInteractive(const FaciesBodyStyle* other);

    // The body name when used and not empty, else the shape's name.
    CString getRealBodyName() const;
    // "<code>: <name> [<fraction> %]", or "[<bodies>]" when the number of bodies rules.
    CString getBodyLabel() const;
    // The body code, or the levee code of a channel style with its levee slot in use.
    bool useFaciesCode(int code) const;
    // Source points used, present and not empty.
    bool isSourcePointsOk() const;
    // The body geometry of the shape and profile, owned by the caller; null for an unknown code.
    FaciesObject* createFaciesObject() const;

    // Fractions (percent) of body, levee and crevasse facies. The levee share comes from the channel and
    // levee cross sections of 10,000 draws with seed 11111 (the generator's sequence is restored after).
    // False, outputs unchanged (crevasse excepted), when no draw is complete or the cross sections do not
    // add up to a positive area; also, with an error message naming the share, when a share comes out
    // negative or not finite (a levee narrower than about 7 % of the channel width, a negative fraction).
    bool findFractions(double* body, double* levee, double* crevasse) const;
    // 256 entries: which existing facies codes a body may replace (all: every one).
    void findReplacementArray(BoolVector& table, bool all) const;
    // 256 entries: in which background codes a body may start (all: every one).
    void findReplacementBgArray(BoolVector& table, bool all) const;

    // Facies slots.
    bool getFaciesUseAt(int slot) const;
    bool setFaciesUseAt(int slot, bool use);
    const bool* getFaciesUseAtArray() const { return s_.faciesUse; }
    int getFaciesUseAtSize() const { return noFaciesSlots; }
    int getFaciesCode() const { return s_.faciesCode[0]; }
    bool setFaciesCode(int code) { return setFaciesCodeAt(0, code); }
    int getFaciesCodeAt(int slot) const;
    bool setFaciesCodeAt(int slot, int code);
    const int32_t* getFaciesCodeAtArray() const { return s_.faciesCode; }
    int getFaciesCodeAtSize() const { return noFaciesSlots; }

    int getUiActiveTab() const { return s_.uiActiveTab; }
    bool setUiActiveTab(int tab);
    bool useBody() const { return s_.useBody; }
    bool useBody(bool value);
    bool useBodyName() const { return s_.useBodyName; }
    bool useBodyName(bool value);
    const CString& getBodyName() const { return s_.bodyName; }
    bool setBodyName(const CString& name);
    bool getInsideAtTop() const { return s_.insideAtTop; }
    bool setInsideAtTop(bool value);
    bool getInsideAtBase() const { return s_.insideAtBase; }
    bool setInsideAtBase(bool value);
    bool erodeChannels() const { return s_.erodeChannels; }
    bool erodeChannels(bool value);
    bool isThicknessRel() const { return s_.isThicknessRel; }
    bool isThicknessRel(bool value);
    bool isLeveeWidthRel() const { return s_.isLeveeWidthRel; }
    bool isLeveeWidthRel(bool value);
    bool useMaxNoBodies() const { return s_.useMaxNoBodies; }
    bool useMaxNoBodies(bool value);

    const Variable<double>& getFraction() const { return s_.fraction; }
    Variable<double>& getFraction() { return s_.fraction; }
    const Variable<double>& getCrevasseFraction() const { return s_.crevasseFraction; }
    Variable<double>& getCrevasseFraction() { return s_.crevasseFraction; }
    const Variable<int>& getMaxNoBodies() const { return s_.maxNoBodies; }
    Variable<int>& getMaxNoBodies() { return s_.maxNoBodies; }
    const Variable<int>& getLayerTolerance() const { return s_.layerTolerance; }
    Variable<int>& getLayerTolerance() { return s_.layerTolerance; }
    const Variable<double>& getBiasWeight() const { return s_.biasWeight; }
    Variable<double>& getBiasWeight() { return s_.biasWeight; }

    bool useBodyIn() const { return s_.useBodyIn; }
    bool useBodyIn(bool value);
    bool useBodyInOut() const { return s_.useBodyInOut; }
    bool useBodyInOut(bool value);
    const KidTag& getBodyInKidTag() const { return s_.bodyInKidTag; }
    bool setBodyInKidTag(const KidTag& tag);
    geoEnums::BodyShape getBodyShape() const { return s_.bodyShape; }
    bool setBodyShape(geoEnums::BodyShape shape);
    geoEnums::BodyProfile getBodyProfile() const { return s_.bodyProfile; }
    bool setBodyProfile(geoEnums::BodyProfile profile);
    bool replaceItself() const { return s_.replaceItself; }
    bool replaceItself(bool value);
    bool insertEntire() const { return s_.insertEntire; }
    bool insertEntire(bool value);
    bool applyOlder() const { return s_.applyOlder; }
    bool applyOlder(bool value);
    ReplaceType getReplaceType() const { return s_.replaceType; }
    bool setReplaceType(ReplaceType type);
    const CString& getReplaceList() const { return s_.replaceList; }
    bool setReplaceList(const CString& list);
    const CString& getReplaceNotList() const { return s_.replaceNotList; }
    bool setReplaceNotList(const CString& list);
    const CString& getReplaceBgList() const { return s_.replaceBgList; }
    bool setReplaceBgList(const CString& list);
    bool replaceBg() const { return s_.replaceBg; }
    bool replaceBg(bool value);
    bool useDanFunction() const { return s_.useDanFunction; }
    bool useDanFunction(bool value);
    bool useProbFunction() const { return s_.useProbFunction; }
    bool useProbFunction(bool value);
    bool useProbSurface() const { return s_.useProbSurface; }
    bool useProbSurface(bool value);
    bool useFlowLines() const { return s_.useFlowLines; }
    bool useFlowLines(bool value);
    bool useSourcePoints() const { return s_.useSourcePoints; }
    bool useSourcePoints(bool value);
    bool useClosestSource() const { return s_.useClosestSource; }
    bool useClosestSource(bool value);
    const UniqueTag& getProbFunctionTag() const { return s_.probFunctionTag; }
    bool setProbFunctionTag(const UniqueTag& tag);
    const UniqueTag& getProbSurfaceTag() const { return s_.probSurfaceTag; }
    bool setProbSurfaceTag(const UniqueTag& tag);
    const UniqueTag& getFlowLinesTag() const { return s_.flowLinesTag; }
    bool setFlowLinesTag(const UniqueTag& tag);
    const UniqueTag& getSourcePointsTag() const { return s_.sourcePointsTag; }
    bool setSourcePointsTag(const UniqueTag& tag);
    bool useProbProperty() const { return s_.useProbProperty; }
    bool useProbProperty(bool value);
    bool useBiasing() const { return s_.useBiasing; }
    bool useBiasing(bool value);
    bool useBiasWeightProp() const { return s_.useBiasWeightProp; }
    bool useBiasWeightProp(bool value);
    const KidTag& getProbKidTag() const { return s_.probKidTag; }
    bool setProbKidTag(const KidTag& tag);
    const KidTag& getBiasWeightKidTag() const { return s_.biasWeightKidTag; }
    bool setBiasWeightKidTag(const KidTag& tag);

    // Run-time links.
    const Function2* getProbFunction() const { return s_.probFunction; }
    bool setProbFunction(const Function2* link) const { return assignLink(s_.probFunction, link); }
    const Surface* getProbSurface() const { return s_.probSurface; }
    bool setProbSurface(const Surface* link) const { return assignLink(s_.probSurface, link); }
    const Polygons3* getFlowLines() const { return s_.flowLines; }
    bool setFlowLines(const Polygons3* link) const { return assignLink(s_.flowLines, link); }
    const Points3* getSourcePoints() const { return s_.sourcePoints; }
    bool setSourcePoints(const Points3* link) const { return assignLink(s_.sourcePoints, link); }
    const FloatProperty* getProbProperty() const { return s_.probProperty; }
    bool setProbProperty(const FloatProperty* link) const { return assignLink(s_.probProperty, link); }
    const FloatProperty* getBiasWeightProperty() const { return s_.biasWeightProperty; }
    bool setBiasWeightProperty(const FloatProperty* link) const { return assignLink(s_.biasWeightProperty, link); }
    const DanZoneStyle* getDanStyle() const { return s_.danStyle; }
    bool setDanStyle(const DanZoneStyle* link) const { return assignLink(s_.danStyle, link); }

    // Distributions.
    const DistValue& getDirection() const { return s_.dists[0]; }
    const DistValue& getAmplitude() const { return s_.dists[1]; }
    const DistValue& getWaveLength() const { return s_.dists[2]; }
    const DistValue& getSinuosity() const { return s_.dists[3]; }
    const DistValue& getWidth() const { return s_.dists[4]; }
    const DistValue& getWidthRelation() const { return s_.dists[5]; }
    const DistValue& getThickness() const { return s_.dists[6]; }
    const DistValue& getLeveeWidth() const { return s_.dists[7]; }
    const DistValue& getLeveeThickness() const { return s_.dists[8]; }
    const DistValue& getCrevasseWidth() const { return s_.dists[9]; }
    const DistValue& getCrevasseThick() const { return s_.dists[10]; }
    const DistValue& getCrevasseAttach() const { return s_.dists[11]; }
    DistValue& getDirection() { return s_.dists[0]; }
    DistValue& getAmplitude() { return s_.dists[1]; }
    DistValue& getWaveLength() { return s_.dists[2]; }
    DistValue& getSinuosity() { return s_.dists[3]; }
    DistValue& getWidth() { return s_.dists[4]; }
    DistValue& getWidthRelation() { return s_.dists[5]; }
    DistValue& getThickness() { return s_.dists[6]; }
    DistValue& getLeveeWidth() { return s_.dists[7]; }
    DistValue& getLeveeThickness() { return s_.dists[8]; }
    DistValue& getCrevasseWidth() { return s_.dists[9]; }
    DistValue& getCrevasseThick() { return s_.dists[10]; }
    DistValue& getCrevasseAttach() { return s_.dists[11]; }
    static constexpr int noDistributions = 12;

protected:
    explicit FaciesBodyStyle(geoEnums::BodyShape shape = geoEnums::BODY_HALF_PIPE);
    FaciesBodyStyle(const FaciesBodyStyle& other);
    ~FaciesBodyStyle() override = default;

private:
    struct Settings {
        bool faciesUse[noFaciesSlots] = {true, true, false, true, true};
        int32_t faciesCode[noFaciesSlots] = {1, 2, 3, 4, 5};
        int32_t uiActiveTab = 0;
        bool useBody = true;
        bool useBodyName = false;
        CString bodyName;
        bool insideAtTop = false;
        bool insideAtBase = false;
        bool erodeChannels = true;
        bool isThicknessRel = false;
        bool isLeveeWidthRel = true;
        bool useMaxNoBodies = false;
        Variable<double> fraction{20.0};
        Variable<double> crevasseFraction{10.0};
        Variable<int> maxNoBodies{10};
        Variable<int> layerTolerance{0};
        Variable<double> biasWeight{0.75};
        bool useBodyIn = false;
        bool useBodyInOut = false;
        KidTag bodyInKidTag = KidTag::undef();
        geoEnums::BodyShape bodyShape = geoEnums::BODY_HALF_PIPE;
        geoEnums::BodyProfile bodyProfile = geoEnums::PROFILE_ROUNDED;
        bool replaceItself = true;
        bool insertEntire = false;
        bool applyOlder = true;
        ReplaceType replaceType = REPLACE_ALL;
        CString replaceList;
        CString replaceNotList;
        CString replaceBgList;
        bool replaceBg = false;
        bool useDanFunction = false;
        bool useProbFunction = false;
        bool useProbSurface = false;
        bool useFlowLines = false;
        bool useSourcePoints = false;
        bool useClosestSource = true;
        UniqueTag probFunctionTag;
        UniqueTag probSurfaceTag;
        UniqueTag flowLinesTag;
        UniqueTag sourcePointsTag;
        mutable const Function2* probFunction = nullptr;
        mutable const Surface* probSurface = nullptr;
        mutable const Polygons3* flowLines = nullptr;
        mutable const Points3* sourcePoints = nullptr;
        bool useProbProperty = false;
        bool useBiasing = false;
        bool useBiasWeightProp = false;
        KidTag probKidTag = KidTag::undef();
        mutable const FloatProperty* probProperty = nullptr;
        KidTag biasWeightKidTag = KidTag::undef();
        mutable const FloatProperty* biasWeightProperty = nullptr;
        // direction, amplitude, wave length, sinuosity, width, width relation, thickness, levee width,
        // levee thickness, crevasse width, crevasse thickness, crevasse attachment.
        DistValue dists[noDistributions];
        mutable const DanZoneStyle* danStyle = nullptr;
    };

    template <class T>
    static bool assignLink(const T*& field, const T* value) {
        if (field == value) return false;
        field = value;
        return true;
    }

    void localReset(geoEnums::BodyShape shape);
    void loadVersion_0(CArchive& ar, Settings& s);
    // True for a share that is finite and not negative; otherwise an error naming it ("body", "levee",
    // "crevasse") and false.
    bool isFractionShare(double share, const char* which) const;
    void serializeFields(CArchive& ar, Settings& s, int version);

    Settings s_;
};
