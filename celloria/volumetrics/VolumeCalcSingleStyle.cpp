#include "celloria/volumetrics/VolumeCalcSingleStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

IMPLEMENT_SERIAL(VolumeCalcSingleStyle, Storable, 1)
CELLORIA_IDENTITY_ID(VolumeCalcSingleStyle, "VolumeCalcSingleStyle")

const char* VolumeCalcSingleStyle::getReportString(OutputEntry entry) {
    static const char* const texts[noOutputs] = {"Bulk volume", "Net volume",      "Por volume",
                                                 "HCPV Oil",    "HCPV gas",        "STOIIP",
                                                 "GIIP",        "Recoverable oil", "Recoverable gas"};
    const int n = static_cast<int>(entry);
    return n >= 0 && n < noOutputs ? texts[n] : "Undefined output";
}

void VolumeCalcSingleStyle::localReset() {
    f_ = Fields();
    f_.name = "run_name";
}

bool VolumeCalcSingleStyle::hasContacts() const {
    if (f_.useOil && f_.useGas) return f_.useUpperGasContact || f_.useOilGasContact || f_.useLowerOilContact;
    if (f_.useOil) return f_.useOilGasContact || f_.useLowerOilContact;
    return f_.useUpperGasContact || f_.useOilGasContact;
}

void VolumeCalcSingleStyle::getContactKidTagMappers(BaseVector<KidTagMapper*>* out, bool clear) {
    if (!out) return;
    if (clear) out->clear();
    out->push_back(&f_.upperGas);
    out->push_back(&f_.oilGas);
    out->push_back(&f_.lowerOil);
}

void VolumeCalcSingleStyle::getPropertyKidTagMappers(BaseVector<KidTagMapper*>* out, bool clear) {
    if (!out) return;
    if (clear) out->clear();
    for (Param* p :
         {&f_.phi, &f_.ng, &f_.oilRec, &f_.gasRec, &f_.gasSw, &f_.gasSg, &f_.gasBg, &f_.gasOgr, &f_.gasSo, &f_.gasBo,
          &f_.gasGor, &f_.oilSw, &f_.oilSg, &f_.oilBg, &f_.oilOgr, &f_.oilSo, &f_.oilBo, &f_.oilGor})
        out->push_back(&p->mapper);
}

void VolumeCalcSingleStyle::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, currentVersion);
    Style::Serialize(ar);
    if (ar.IsStoring())
        ar << f_.name;
    else
        ar >> f_.name;
    serializeValue(ar, f_.isActive);
    serializeValue(ar, f_.useFilter);
    serializeValue(ar, f_.useWells);
    serializeValue(ar, f_.wellRadius);
    f_.wells.serializeBuffer(ar, false);
    serializeValue(ar, f_.usePolygons);
    f_.polygons.serializeBuffer(ar, false);
    for (bool* flag : {&f_.useOil, &f_.useGas, &f_.useUpperGasContact, &f_.useOilGasContact, &f_.useLowerOilContact})
        serializeValue(ar, *flag);
    for (KidTagMapper* m : {&f_.upperGas, &f_.oilGas, &f_.lowerOil}) m->serialize(ar, 0, version);
    auto param = [&](Param& p) {
        serializeValue(ar, p.useConst);
        serializeValue(ar, p.value);
        p.mapper.serialize(ar, 0, version);
    };
    for (Param* p : {&f_.phi, &f_.ng, &f_.oilRec, &f_.gasRec}) param(*p);
    serializeValue(ar, f_.gasUseSW);
    for (Param* p : {&f_.gasSw, &f_.gasSg, &f_.gasBg, &f_.gasOgr}) param(*p);
    serializeValue(ar, f_.noFreeOil);
    for (Param* p : {&f_.gasSo, &f_.gasBo, &f_.gasGor}) param(*p);
    serializeValue(ar, f_.oilUseSW);
    serializeValue(ar, f_.noFreeGas);
    for (Param* p : {&f_.oilSw, &f_.oilSg, &f_.oilBg, &f_.oilOgr, &f_.oilSo, &f_.oilBo, &f_.oilGor}) param(*p);
}
