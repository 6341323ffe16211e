#pragma once
// ScaleUpLogStyle: the settings of the upscaling of well logs (and of point data) into grid cells: the log
// and wells, how the log is read, the averaging and scale-up methods, the facies weights per (zone, code),
// the minimum number of samples of a cell, and choices the host acts on alone (cut-offs, filters, well tops,
// sampling surface, points, overwrite mode, depth scale, seed). The cell averaging (UpscaledCell) and the
// driver (ScaleUpLogAlg) read the scale-up method, the average method, treat-log-as, the minimum number of
// points with its switch, use facies weights, is equal zones and the facies weights.
//
// Setters (and the flag members taking a bool) return whether the value changed.
//
// Archive, version 13 (bytes 0/1 read as true when not zero; ints and enumerations int32; cut-offs float32):
// int32 version; the Style part; well log tag; below 4: the bias log unique tag (the bias log kid tag then
// becomes the tag's first 32-bit word, also when storing), from 4: the bias log kid tag; average method,
// treat log as, scale-up method; minimum points (below 10 the int32 value, from 10 the record: int32 0,
// int32 value, CString expression); use minimum points, use all wells; versions 2 to 4: a spare int32
// (dropped on loading, written as the bias log unique tag's first word); from 2: use min cutoff, use max
// cutoff, do truncate, min cutoff, max cutoff, facies code; from 3: well kid tags and surface kid tags (each
// an int32 count and 4 bytes a tag), use all surfaces, [versions 3 and 4: input type as a byte, 1 for input
// type 1], attribute kid tag; from 5: well tops tag, points unique tag, use filter, input type, use clear
// result; from 6: overwrite mode; in all: the well unique tags (MFC compact count, 16 bytes a tag); from 7:
// the facies weights (int32 count, then per record int32 version 0, zone, int32 code, float64 weight); from
// 8: is equal zones; from 9: depth scale, sample surface unique tag; from 11: use facies weights, the seed
// (DsSeed::serialize); from 12: use LGR filter; from 13: use saved search filter. While
// SKIP_SERIALIZE_VERSION_ is set no version is written or read and the version-2 layout is used. On loading,
// in every version, an average method 10 (the older "most of") becomes 6 with use facies weights on.
//
// Loading fills a copy and keeps it only when the record is complete: a short or malformed record
// (CArchiveException*: truncation, a negative count or one beyond the bytes left, checked before anything is
// allocated) or a newer version (sys::NewerVersionException*, also for a facies-weight record above 0) leaves
// the settings unchanged. Not thread-safe.
#include "celloria/Export.h"
#include "host/base/Style.h"
#include "host/base/Variable.h"
#include "host/grid2d/DsSeed.h"
#include "host/math/Averager.h"
#include "host/util/Tags.h"
#include "host/util/Vectors.h"
#include "host/wells/WellEnums.h"

#include <vector>

class CELLORIA_API ScaleUpLogStyle : public Style {
    DECLARE_SERIAL(ScaleUpLogStyle)
    CELLORIA_IDENTITY(ScaleUpLogStyle, Style)
public:
    // What is upscaled (the host's codes; 1 is point data).
    enum InputType : int32_t {};
    // How the host writes the result into an existing property (the host's codes).
    enum OverwriteMode : int32_t {};
    // Which passes join a cell's average: 0 the cell's own pieces, 1 as 0 but only for wells that pass
    // through the cell, 2 the own pieces and the pieces just before and after each pass.
    enum ScaleUpMethod : int32_t {
        SCALEUP_SIMPLE = 0,
        SCALEUP_THROUGH_CELL = 1,
        SCALEUP_NEIGHBOURS = 2,
    };
    // How the log is read: 1 as a discrete (code) log.
    enum TreatLogAs : int32_t {
        TREAT_AS_CONTINUOUS = 0,
        TREAT_AS_DISCRETE = 1,
    };

    // The weight of facies code `code` in zone `zone`.
    struct FaciesWeight {
        KidTag zone;
        int32_t code = UNDEF_INT;
        double weight = 1.0;
    };

    // Set by the host only: archive in the version-2 layout without a version record.
    static bool SKIP_SERIALIZE_VERSION_;

    static shared::Ptr<ScaleUpLogStyle> create();
    // A copy of `object` when it is a ScaleUpLogStyle, else empty.
    static shared::Ptr<ScaleUpLogStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // Copies every field of this class (not the Style part); the minimum-points variable takes the other's
    // value and expression with stamp 0, so that an expression is evaluated afresh.
    void copyFrom(const ScaleUpLogStyle& other);
    void Serialize(CArchive& ar) override;
    // The Style reset, then every field to its default.
    void reset() override;
    // Maps the well unique tags, the well log tag, the well tops tag, the points tag and the sample surface
    // tag (not the bias log unique tag); returns false though tags may have changed.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;
    // Fixes the seed and the minimum number of points at their expressions' results and drops the expressions.
    void clearVariableExpr() override;

    // True for the average methods 6 and 15 ("most of" and facies "most of").
    static bool canUseFaciesWeights(mathEnums::AverageMethod method);
    bool canUseFaciesWeights() const { return canUseFaciesWeights(f_.averageMethod); }

    // The record of (zone, code), searched from the last to the first; with create a missing one is appended
    // as (zone, code, 1.0); null otherwise. The const form creates too when asked.
    FaciesWeight* getFaciesWeightAt(const KidTag& zone, int code, bool create);
    const FaciesWeight* getFaciesWeightAt(const KidTag& zone, int code, bool create) const;
    // The record's weight; 1.0 without a record.
    double getWeightAt(const KidTag& zone, int code, bool create);
    double getWeightAt(const KidTag& zone, int code, bool create) const;
    // Finds or creates the record and sets its weight; true when a record was added or its weight changed.
    bool setWeightAt(const KidTag& zone, int code, double weight);
    // As setWeightAt with the weight of `weight` (its zone and code are not used).
    bool setFaciesWeightAt(const KidTag& zone, int code, const FaciesWeight& weight);
    const std::vector<FaciesWeight>& getFaciesWeights() const { return f_.faciesWeights; }

    const UniqueTag& getBiasLogUniqueTag() const { return f_.biasLogUniqueTag; }
    InputType getInputType() const { return f_.inputType; }
    bool setInputType(InputType type);
    OverwriteMode getOverwriteMode() const { return f_.overwriteMode; }
    bool setOverwriteMode(OverwriteMode mode);
    mathEnums::AverageMethod getAverageMethod() const { return f_.averageMethod; }
    bool setAverageMethod(mathEnums::AverageMethod method);
    ScaleUpMethod getScaleUpMethod() const { return f_.scaleUpMethod; }
    bool setScaleUpMethod(ScaleUpMethod method);
    // The minimum number of samples of a cell (useMinNoPoints), which may be bound to an expression.
    const Variable<int>& getMinNoPoints() const { return f_.minNoPoints; }
    Variable<int>& getMinNoPoints() { return f_.minNoPoints; }
    const UniqueTag& getWellLogTag() const { return f_.wellLogTag; }
    bool setWellLogTag(const UniqueTag& tag);
    const KidTag& getBiasLogKidTag() const { return f_.biasLogKidTag; }
    bool setBiasLogKidTag(const KidTag& tag);
    int getFaciesCode() const { return f_.faciesCode; }
    bool setFaciesCode(const int& code);
    TreatLogAs getTreatLogAs() const { return f_.treatLogAs; }
    bool setTreatLogAs(TreatLogAs treat);
    wellEnums::DepthKind getDepthScale() const { return f_.depthScale; }
    bool setDepthScale(wellEnums::DepthKind scale);
    const UniqueTag& getWellTopsTag() const { return f_.wellTopsTag; }
    bool setWellTopsTag(const UniqueTag& tag);
    const KidTag& getAttrKidTag() const { return f_.attrKidTag; }
    bool setAttrKidTag(const KidTag& tag);
    const UniqueTag& getPointsUniqueTag() const { return f_.pointsUniqueTag; }
    bool setPointsUniqueTag(const UniqueTag& tag);
    const UniqueTag& getSampleSurfaceUniqueTag() const { return f_.sampleSurfaceUniqueTag; }
    bool setSampleSurfaceUniqueTag(const UniqueTag& tag);
    float getMinCutoff() const { return f_.minCutoff; }
    bool setMinCutoff(float value);
    float getMaxCutoff() const { return f_.maxCutoff; }
    bool setMaxCutoff(float value);
    const UniqueTagVector& getWellUniqueTags() const { return f_.wellUniqueTags; }
    bool setWellUniqueTags(const UniqueTagVector& tags);
    const KidTagVector& getSurfaceKidTags() const { return f_.surfaceKidTags; }
    bool setSurfaceKidTags(const KidTagVector& tags);
    const KidTagVector& getWellKidTags() const { return f_.wellKidTags; }
    bool setWellKidTags(const KidTagVector& tags);
    const DsSeed& getSeed() const { return f_.seed; }

#define CELLORIA_FLAG(name)                  \
    bool name() const { return f_.name##_; } \
    bool name(bool value);
    CELLORIA_FLAG(useLGRFilter)
    CELLORIA_FLAG(useMinNoPoints)
    CELLORIA_FLAG(useClearResult)
    CELLORIA_FLAG(useFilter)
    CELLORIA_FLAG(useSavedSearchFilter)
    CELLORIA_FLAG(useMinCutoff)
    CELLORIA_FLAG(useMaxCutoff)
    CELLORIA_FLAG(doTruncate)
    CELLORIA_FLAG(useAllWells)
    CELLORIA_FLAG(useAllSurfaces)
    CELLORIA_FLAG(useFaciesWeights)
    CELLORIA_FLAG(isEqualZones)
#undef CELLORIA_FLAG

protected:
    ScaleUpLogStyle();
    ScaleUpLogStyle(const ScaleUpLogStyle& other);
    ~ScaleUpLogStyle() override = default;

private:
    // The copied and archived settings with their defaults (localReset).
    struct Fields {
        UniqueTag biasLogUniqueTag;
        std::vector<FaciesWeight> faciesWeights;
        InputType inputType = InputType(0);
        OverwriteMode overwriteMode = OverwriteMode(0);
        mathEnums::AverageMethod averageMethod = mathEnums::AVERAGE_BY_KIND;
        ScaleUpMethod scaleUpMethod = SCALEUP_NEIGHBOURS;
        bool useLGRFilter_ = false;
        bool useMinNoPoints_ = false;
        bool useClearResult_ = true;
        Variable<int> minNoPoints{3};
        UniqueTag wellLogTag;
        KidTag biasLogKidTag = KidTag::undef();
        int32_t faciesCode = 0;
        TreatLogAs treatLogAs = TREAT_AS_CONTINUOUS;
        wellEnums::DepthKind depthScale = wellEnums::DEPTH_KIND_NONE;
        UniqueTag wellTopsTag;
        KidTag attrKidTag = KidTag::undef();
        UniqueTag pointsUniqueTag;
        bool useFilter_ = false;
        bool useSavedSearchFilter_ = false;
        UniqueTag sampleSurfaceUniqueTag;
        bool useMinCutoff_ = false;
        bool useMaxCutoff_ = false;
        bool doTruncate_ = false;
        float minCutoff = 0.0f;
        float maxCutoff = 1.0f;
        UniqueTagVector wellUniqueTags;
        KidTagVector surfaceKidTags;
        KidTagVector wellKidTags;
        bool useAllWells_ = true;
        bool useAllSurfaces_ = true;
        bool useFaciesWeights_ = false;
        bool isEqualZones_ = true;
        DsSeed seed;
    };

    void serializeFields(CArchive& ar, int version, Fields& v);

    Fields f_;
};
