#pragma once
// ScaleUpPropStyle: the settings of the grid-to-grid scale-up of one property: how the source cells of a
// target cell are found, how their values are averaged and weighted, whether holes are filled afterwards,
// and the settings of the tensor upscaling of permeability. Setters return whether the value changed
// (for doubles a NaN on either side counts as a change).
//
// Archive, version 8 (flags one byte, ints int32, enumerations uint32, doubles 8 bytes; P a placeholder flag
// of an older layout, dropped on load): int32 version; the Style part; averageMethod, doEnsureValues,
// useVolumeWeighting; from 1: useAveraging, useTensor, [P below 4], useCellCenter, useIntersecting,
// useExactVWeight, [P x3 below 3], [P below 4], [P below 3], useSkin, skinSizeI (read as 3 below 3); from 2:
// [P below 3], allMappingLayers, actualGeometry; from 3: useDownScale, useNg, usePoro, [two old boundary
// flags from 3 to 5], ijkResult, xyzResult, fromPropertyTag; from 4: velocityAllCells, solutionType,
// tensorSkinType, skinSizeJ, skinSizeK, useFilter, skinOutsideZoneMapping twice, P x3, three int32 0; from
// 6: boundaryType; from 1: the weight list (MFC compact count, 16 bytes a tag); from 3: the property tags
// (MFC compact count, 4 bytes a tag); from 5: useCrossTerms; from 7: useNewName, newName; from 8:
// usePowerMethod, powerExpon, useMinimum, minimumValue. With SKIP_SERIALIZE_VERSION_ set the version-3
// layout is used without a version record in both directions.
//
// Loading fills a copy and keeps it only when the record is complete, so a short or malformed record
// (CArchiveException*) or a newer version (sys::NewerVersionException*) leaves the settings unchanged.
// Fields an older version lacks keep the values they had. Not thread-safe for writes.
#include "celloria/Export.h"
#include "host/base/Style.h"
#include "host/math/Averager.h"
#include "host/util/Tags.h"
#include "host/util/Vectors.h"

class CELLORIA_API ScaleUpPropStyle : public Style {
    DECLARE_SERIAL(ScaleUpPropStyle)
    CELLORIA_IDENTITY(ScaleUpPropStyle, Style)
public:
    // Discretisation of the local pressure solves.
    enum TensorSolutionType : uint32_t {};
    // Kind of skin around a coarse cell in the tensor upscaling.
    enum TensorSkinType : uint32_t {};
    // Boundary condition of the local pressure solves: 0 sides parallel to the flow sealed, 1 linear
    // pressure on the sides, 2 only top and bottom sealed.
    enum BoundaryType : uint32_t {};

    // Set by the host only: archive in the version-3 layout without a version record.
    static bool SKIP_SERIALIZE_VERSION_;

    static shared::Ptr<ScaleUpPropStyle> create();
    // A copy of `object` when it is a ScaleUpPropStyle, else empty.
    static shared::Ptr<ScaleUpPropStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;

    void copyFrom(const ScaleUpPropStyle& other);
    void Serialize(CArchive& ar) override;
    void reset() override;
    // Applies the map to the weight list; always false.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;
    // Strict order over useFilter, doEnsureValues, useCellCenter, useIntersecting, allMappingLayers,
    // actualGeometry, useDownScale: at the first that differs, true when a's is false; else false.
    static bool compare(const ScaleUpPropStyle* a, const ScaleUpPropStyle* b);

    const UniqueTagVector& getWeightProperties() const { return f_.weights; }
    bool setWeightProperties(const UniqueTagVector& tags);
    // The undefined tag for an index outside the list.
    UniqueTag getWeightPropertyAt(int i) const;
    int getNoWeightProperties() const { return static_cast<int>(f_.weights.size()); }

#define CELLORIA_FLAG(name)                  \
    bool name() const { return f_.name##_; } \
    bool name(bool value);
    CELLORIA_FLAG(useFilter)
    CELLORIA_FLAG(useAveraging)
    CELLORIA_FLAG(useTensor)
    CELLORIA_FLAG(doEnsureValues)
    CELLORIA_FLAG(useCellCenter)
    CELLORIA_FLAG(useIntersecting)
    CELLORIA_FLAG(allMappingLayers)
    CELLORIA_FLAG(actualGeometry)
    CELLORIA_FLAG(useDownScale)
    CELLORIA_FLAG(useNewName)
    CELLORIA_FLAG(useVolumeWeighting)
    CELLORIA_FLAG(useExactVWeight)
    CELLORIA_FLAG(velocityAllCells)
    CELLORIA_FLAG(useSkin)
    CELLORIA_FLAG(skinOutsideZoneMapping)
    CELLORIA_FLAG(useNg)
    CELLORIA_FLAG(usePoro)
    CELLORIA_FLAG(ijkResult)
    CELLORIA_FLAG(xyzResult)
    CELLORIA_FLAG(useCrossTerms)
    CELLORIA_FLAG(usePowerMethod)
    CELLORIA_FLAG(useMinimum)
#undef CELLORIA_FLAG

    KidTag getFromPropertyTag() const { return f_.fromPropertyTag; }
    bool setFromPropertyTag(KidTag tag);
    const CString& getNewName() const { return f_.newName; }
    bool setNewName(const CString& name);
    mathEnums::AverageMethod getAverageMethod() const { return f_.averageMethod; }
    bool setAverageMethod(mathEnums::AverageMethod method);
    TensorSolutionType getSolutionType() const { return f_.solutionType; }
    bool setSolutionType(TensorSolutionType type);
    TensorSkinType getTensorSkinType() const { return f_.tensorSkinType; }
    bool setTensorSkinType(TensorSkinType type);
    int getSkinSizeI() const { return f_.skinSize[0]; }
    bool setSkinSizeI(int size);
    int getSkinSizeJ() const { return f_.skinSize[1]; }
    bool setSkinSizeJ(int size);
    int getSkinSizeK() const { return f_.skinSize[2]; }
    bool setSkinSizeK(int size);
    // Direction 0, 1 or 2 (I, J, K); 0 for any other.
    int getSkinSize(int direction) const;
    const KidTagVector& getPropertyTags() const { return f_.propertyTags; }
    bool setPropertyTags(const KidTagVector& tags);
    BoundaryType getBoundaryType() const { return f_.boundaryType; }
    bool setBoundaryType(BoundaryType type);
    double getPowerExpon() const { return f_.powerExpon; }
    bool setPowerExpon(double exponent);
    double getMinimumValue() const { return f_.minimumValue; }
    bool setMinimumValue(double value);

protected:
    ScaleUpPropStyle();
    ScaleUpPropStyle(const ScaleUpPropStyle& other);
    ~ScaleUpPropStyle() override = default;

private:
    // The copied and archived settings with their defaults (localReset).
    struct Fields {
        UniqueTagVector weights;
        bool useFilter_ = false;
        bool useAveraging_ = true;
        bool useTensor_ = false;
        bool doEnsureValues_ = true;
        bool useCellCenter_ = false;
        bool useIntersecting_ = true;
        bool allMappingLayers_ = false;
        bool actualGeometry_ = true;
        bool useDownScale_ = false;
        KidTag fromPropertyTag = KidTag::undef();
        bool useNewName_ = false;
        CString newName;
        mathEnums::AverageMethod averageMethod = mathEnums::AverageMethod(7);
        bool useVolumeWeighting_ = false;
        bool useExactVWeight_ = true;
        TensorSolutionType solutionType = TensorSolutionType(0);
        TensorSkinType tensorSkinType = TensorSkinType(0);
        bool velocityAllCells_ = true;
        bool useSkin_ = false;
        bool skinOutsideZoneMapping_ = false;
        int skinSize[3] = {1, 1, 1};
        bool useNg_ = false;
        bool usePoro_ = false;
        bool ijkResult_ = true;
        bool xyzResult_ = false;
        KidTagVector propertyTags = KidTagVector(7, KidTag::undef());
        bool useCrossTerms_ = false;
        BoundaryType boundaryType = BoundaryType(2);
        bool usePowerMethod_ = false;
        double powerExpon = 1.0;
        bool useMinimum_ = false;
        double minimumValue = 0.0;
    };

    Fields f_;
};
