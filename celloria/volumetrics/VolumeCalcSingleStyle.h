#pragma once
// Inputs of one run of an in-place volume calculation: name and activity, the part of the grid it covers
// (filter, wells with a radius, polygons), the fluids and their contacts, and every rock and fluid parameter
// as a constant or a property reference. The library stores, copies and resets them; the host computes.
//
// Setters store only a different value and return whether they did (doubles: NaN counts as different).
// Archive record version 1; a newer version throws sys::NewerVersionException*, a short or inconsistent
// record CArchiveException* (list counts are checked before anything is allocated). Not thread-safe.
#include "celloria/Export.h"
#include "host/base/Style.h"
#include "host/util/KidTagMapper.h"
#include "host/util/Vectors.h"

class CELLORIA_API VolumeCalcSingleStyle : public Style {
    DECLARE_SERIAL(VolumeCalcSingleStyle)
    CELLORIA_IDENTITY(VolumeCalcSingleStyle, Style)
public:
    static constexpr int currentVersion = 1;

    enum OutputEntry : int {
        BULK = 0,
        NET = 1,
        POR = 2,
        HCPV_OIL = 3,
        HCPV_GAS = 4,
        STOIIP = 5,
        GIIP = 6,
        REC_OIL = 7,
        REC_GAS = 8,
    };
    static constexpr int noOutputs = 9;
    // The output's report text; "Undefined output" outside 0..8.
    static const char* getReportString(OutputEntry entry);

    // One parameter: a constant when useConst is set, else the referenced property.
    struct Param {
        bool useConst = true;
        double value = 0;
        KidTagMapper mapper;
        bool operator==(const Param&) const = default;
    };

    VolumeCalcSingleStyle() { localReset(); }
    VolumeCalcSingleStyle(const VolumeCalcSingleStyle& other) : Style(other) { copyFrom(other); }
    VolumeCalcSingleStyle& operator=(const VolumeCalcSingleStyle& other) {
        copyFrom(other);
        return *this;
    }

    static shared::Ptr<VolumeCalcSingleStyle> create() {
        return shared::Ptr<VolumeCalcSingleStyle>(new VolumeCalcSingleStyle);
    }
    static shared::Ptr<VolumeCalcSingleStyle> duplicate(const Shared* object) {
        return shared::duplicateAs<VolumeCalcSingleStyle>(object);
    }
    Shared* duplicate() const override { return new VolumeCalcSingleStyle(*this); }

    void Serialize(CArchive& ar) override;
    void reset() override {
        Style::reset();
        localReset();
    }
    void localReset();
    void copyFrom(const VolumeCalcSingleStyle& other) {
        if (&other != this) f_ = other.f_;
    }

    // Whether the run's fluids are bounded by a contact that is switched on.
    bool hasContacts() const;
    // The upper gas, oil-gas and lower oil mappers (after emptying out when clear).
    void getContactKidTagMappers(BaseVector<KidTagMapper*>* out, bool clear);
    // The 18 property mappers: Phi, Ng, OilRec, GasRec, gas Sw..Gor, oil Sw..Gor.
    void getPropertyKidTagMappers(BaseVector<KidTagMapper*>* out, bool clear);

#define CELLORIA_VCS_FLAG(name, member)            \
    bool& name() { return f_.member; }             \
    const bool& name() const { return f_.member; } \
    bool name(bool v) { return assign(f_.member, v); }
#define CELLORIA_VCS_VALUE(Name, Type, member)          \
    Type& get##Name() { return f_.member; }             \
    const Type& get##Name() const { return f_.member; } \
    bool set##Name(const Type& v) { return assign(f_.member, v); }
#define CELLORIA_VCS_PARAM(Prefix, Name, member)                  \
    CELLORIA_VCS_FLAG(use##Prefix##Const##Name, member.useConst)  \
    CELLORIA_VCS_VALUE(Prefix##Const##Name, double, member.value) \
    CELLORIA_VCS_VALUE(Prefix##Name, KidTagMapper, member.mapper)

    CELLORIA_VCS_VALUE(Name, CString, name)
    CELLORIA_VCS_FLAG(isActive, isActive)
    CELLORIA_VCS_FLAG(useFilter, useFilter)
    CELLORIA_VCS_FLAG(useWells, useWells)
    CELLORIA_VCS_VALUE(WellRadius, double, wellRadius)
    CELLORIA_VCS_VALUE(WellsUniqueTags, UniqueTagVector, wells)
    CELLORIA_VCS_FLAG(usePolygons, usePolygons)
    CELLORIA_VCS_VALUE(PolygonsUniqueTags, UniqueTagVector, polygons)
    CELLORIA_VCS_FLAG(useOil, useOil)
    CELLORIA_VCS_FLAG(useGas, useGas)
    CELLORIA_VCS_FLAG(useUpperGasContact, useUpperGasContact)
    CELLORIA_VCS_FLAG(useOilGasContact, useOilGasContact)
    CELLORIA_VCS_FLAG(useLowerOilContact, useLowerOilContact)
    CELLORIA_VCS_VALUE(UpperGasHierarchyTag, KidTagMapper, upperGas)
    CELLORIA_VCS_VALUE(OilGasHierarchyTag, KidTagMapper, oilGas)
    CELLORIA_VCS_VALUE(LowerOilHierarchyTag, KidTagMapper, lowerOil)
    CELLORIA_VCS_PARAM(, Phi, phi)
    CELLORIA_VCS_PARAM(, Ng, ng)
    CELLORIA_VCS_PARAM(, OilRec, oilRec)
    CELLORIA_VCS_PARAM(, GasRec, gasRec)
    CELLORIA_VCS_FLAG(gasUseSW, gasUseSW)
    CELLORIA_VCS_PARAM(Gas, Sw, gasSw)
    CELLORIA_VCS_PARAM(Gas, Sg, gasSg)
    CELLORIA_VCS_PARAM(Gas, Bg, gasBg)
    CELLORIA_VCS_PARAM(Gas, Ogr, gasOgr)
    CELLORIA_VCS_FLAG(noFreeOil, noFreeOil)
    CELLORIA_VCS_PARAM(Gas, So, gasSo)
    CELLORIA_VCS_PARAM(Gas, Bo, gasBo)
    CELLORIA_VCS_PARAM(Gas, Gor, gasGor)
    CELLORIA_VCS_FLAG(oilUseSW, oilUseSW)
    CELLORIA_VCS_FLAG(noFreeGas, noFreeGas)
    CELLORIA_VCS_PARAM(Oil, Sw, oilSw)
    CELLORIA_VCS_PARAM(Oil, Sg, oilSg)
    CELLORIA_VCS_PARAM(Oil, Bg, oilBg)
    CELLORIA_VCS_PARAM(Oil, Ogr, oilOgr)
    CELLORIA_VCS_PARAM(Oil, So, oilSo)
    CELLORIA_VCS_PARAM(Oil, Bo, oilBo)
    CELLORIA_VCS_PARAM(Oil, Gor, oilGor)
#undef CELLORIA_VCS_FLAG
#undef CELLORIA_VCS_VALUE
#undef CELLORIA_VCS_PARAM

protected:
    ~VolumeCalcSingleStyle() override = default;

private:
    template <class T>
    static bool assign(T& member, const T& value) {
        if (member == value) return false;  // a NaN double compares unequal: stored
        member = value;
        return true;
    }

    // Every field, in archive order.
    struct Fields {
        CString name;
        bool isActive = true;
        bool useFilter = false;
        bool useWells = false;
        double wellRadius = 700.0;
        UniqueTagVector wells;
        bool usePolygons = false;
        UniqueTagVector polygons;
        bool useOil = true;
        bool useGas = false;
        bool useUpperGasContact = false;
        bool useOilGasContact = false;
        bool useLowerOilContact = true;
        KidTagMapper upperGas;
        KidTagMapper oilGas;
        KidTagMapper lowerOil;
        Param phi{true, 0.3, {}};
        Param ng{true, 1.0, {}};
        Param oilRec{true, 1.0, {}};
        Param gasRec{true, 1.0, {}};
        bool gasUseSW = true;
        Param gasSw{true, 0.5, {}};
        Param gasSg{true, 0.5, {}};
        Param gasBg{true, 1.0, {}};
        Param gasOgr{true, 0.0, {}};
        bool noFreeOil = true;
        Param gasSo{true, 0.0, {}};
        Param gasBo{true, 1.0, {}};
        Param gasGor{true, 0.0, {}};
        bool oilUseSW = true;
        bool noFreeGas = true;
        Param oilSw{true, 0.5, {}};
        Param oilSg{true, 0.0, {}};
        Param oilBg{true, 1.0, {}};
        Param oilOgr{true, 0.0, {}};
        Param oilSo{true, 0.5, {}};
        Param oilBo{true, 1.0, {}};
        Param oilGor{true, 0.0, {}};
    };
    Fields f_;
};
