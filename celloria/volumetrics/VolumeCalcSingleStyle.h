#pragma once
// Inputs of one run of an in-place volume calculation: name and activity, the part of the grid it covers
// (filter, wells with a radius, polygons), the fluids and their contacts, and every rock and fluid parameter
// as a constant or a property reference. The library stores, copies and resets them; the host computes.
//
// Setters store only a different value and return whether they did (doubles: NaN counts as different).
// Archive record version 1; a newer version throws sys::NewerVersionException*, a short or inconsistent
// record CArchiveException* (list counts are checked before anything is allocated). Not thread-safe.
#include "celloria/Export.h"
#include "celloria/volumetrics/VolumeSettingAccessors.h"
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

#define CELLORIA_VCS_PARAM(Prefix, Name, member)                        \
    CELLORIA_VOLUME_FLAG(use##Prefix##Const##Name, f_.member.useConst)  \
    CELLORIA_VOLUME_VALUE(Prefix##Const##Name, double, f_.member.value) \
    CELLORIA_VOLUME_VALUE(Prefix##Name, KidTagMapper, f_.member.mapper)

    CELLORIA_VOLUME_VALUE(Name, CString, f_.name)
    CELLORIA_VOLUME_FLAG(isActive, f_.isActive)
    CELLORIA_VOLUME_FLAG(useFilter, f_.useFilter)
    CELLORIA_VOLUME_FLAG(useWells, f_.useWells)
    CELLORIA_VOLUME_VALUE(WellRadius, double, f_.wellRadius)
    CELLORIA_VOLUME_VALUE(WellsUniqueTags, UniqueTagVector, f_.wells)
    CELLORIA_VOLUME_FLAG(usePolygons, f_.usePolygons)
    CELLORIA_VOLUME_VALUE(PolygonsUniqueTags, UniqueTagVector, f_.polygons)
    CELLORIA_VOLUME_FLAG(useOil, f_.useOil)
    CELLORIA_VOLUME_FLAG(useGas, f_.useGas)
    CELLORIA_VOLUME_FLAG(useUpperGasContact, f_.useUpperGasContact)
    CELLORIA_VOLUME_FLAG(useOilGasContact, f_.useOilGasContact)
    CELLORIA_VOLUME_FLAG(useLowerOilContact, f_.useLowerOilContact)
    CELLORIA_VOLUME_VALUE(UpperGasHierarchyTag, KidTagMapper, f_.upperGas)
    CELLORIA_VOLUME_VALUE(OilGasHierarchyTag, KidTagMapper, f_.oilGas)
    CELLORIA_VOLUME_VALUE(LowerOilHierarchyTag, KidTagMapper, f_.lowerOil)
    CELLORIA_VCS_PARAM(, Phi, phi)
    CELLORIA_VCS_PARAM(, Ng, ng)
    CELLORIA_VCS_PARAM(, OilRec, oilRec)
    CELLORIA_VCS_PARAM(, GasRec, gasRec)
    CELLORIA_VOLUME_FLAG(gasUseSW, f_.gasUseSW)
    CELLORIA_VCS_PARAM(Gas, Sw, gasSw)
    CELLORIA_VCS_PARAM(Gas, Sg, gasSg)
    CELLORIA_VCS_PARAM(Gas, Bg, gasBg)
    CELLORIA_VCS_PARAM(Gas, Ogr, gasOgr)
    CELLORIA_VOLUME_FLAG(noFreeOil, f_.noFreeOil)
    CELLORIA_VCS_PARAM(Gas, So, gasSo)
    CELLORIA_VCS_PARAM(Gas, Bo, gasBo)
    CELLORIA_VCS_PARAM(Gas, Gor, gasGor)
    CELLORIA_VOLUME_FLAG(oilUseSW, f_.oilUseSW)
    CELLORIA_VOLUME_FLAG(noFreeGas, f_.noFreeGas)
    CELLORIA_VCS_PARAM(Oil, Sw, oilSw)
    CELLORIA_VCS_PARAM(Oil, Sg, oilSg)
    CELLORIA_VCS_PARAM(Oil, Bg, oilBg)
    CELLORIA_VCS_PARAM(Oil, Ogr, oilOgr)
    CELLORIA_VCS_PARAM(Oil, So, oilSo)
    CELLORIA_VCS_PARAM(Oil, Bo, oilBo)
    CELLORIA_VCS_PARAM(Oil, Gor, oilGor)
#undef CELLORIA_VCS_PARAM

protected:
    ~VolumeCalcSingleStyle() override = default;

private:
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
