/*
 * Keeps fault patches in a collection with two extra double columns, mean input and trace value,
 * created in the constructor. Every path that adds a row (addPatch, addFromPatch, loading an old
 * archive) refreshes those columns from the patch through setColumnsFrom. Other patch kinds are
 * copied or converted into fault patches on insertion. The selected patches can be merged or
 * smoothed. Loading version 0 archives also maps an old filter code onto an attribute.
 */
#include "celloria/patches/FaultPatches.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/PatchFileReader.h"
#include "host/util/Messages.h"

IMPLEMENT_SERIAL(FaultPatches, Storable, 1)
CELLORIA_IDENTITY_ID(FaultPatches, "FaultPatches")

FaultPatches::FaultPatches() {
    // Each column index is whatever addAttribute returns; mean input is added first, then trace
    // value.
    meanInputColumn_ = addAttribute(str::DOUBLE);
    traceValueColumn_ = addAttribute(str::DOUBLE);
}

shared::Ptr<FaultPatches> FaultPatches::duplicate(const Shared* object) {
    return shared::duplicateAs<FaultPatches>(object);
}

// A null source gives null; otherwise the new collection is filled from the source by
// initializeFromPatches.
shared::Ptr<PatchesBase> FaultPatches::createFromPatches(const PatchesBase* source) {
    if (!source) return nullptr;
    auto patches = create();
    patches->initializeFromPatches(source);
    return patches;
}

shared::Ptr<FaultPatches> FaultPatches::createFromFile(CStdioFile& file) {
    PtrVector<PatchBase> list;
    // A failed read gives null; every patch read then goes through addPatch, so only fault patches
    // are kept.
    if (!FaultPatch::createFromFile(file, list)) return nullptr;
    auto patches = create();
    for (PatchBase* p : list) patches->addPatch(p);
    return patches;
}

void FaultPatches::setColumnsFrom(int row, const FaultPatch& patch) {
    const float mean = patch.getMeanInput();
    const float trace = patch.getTraceValue();
    // The qualified call skips this class's setVirtualAt override; undefined floats are stored as
    // UNDEF_DOUBLE, defined ones are widened to double.
    PatchesBase::setVirtualAt(meanInputColumn_, row, isDef(mean) ? double(mean) : UNDEF_DOUBLE);
    PatchesBase::setVirtualAt(traceValueColumn_, row, isDef(trace) ? double(trace) : UNDEF_DOUBLE);
}

bool FaultPatches::addPatch(PatchBase* patch) {
    auto* fault = dynamic_cast<FaultPatch*>(patch);
    // Non-fault patches are refused before the base sees them; the new row is taken to be the last
    // one.
    if (!fault || !PatchesBase::addPatch(patch)) return false;
    setColumnsFrom(getSize() - 1, *fault);
    return true;
}

PatchBase* FaultPatches::addFromPatch(int index, const PatchesBase* source) {
    const PatchBase* from = source ? source->getAt(index) : nullptr;
    if (!from) return nullptr;
    shared::Ptr<FaultPatch> copy;
    // A fault patch is copied whole; any other patch is converted, and a failed conversion gives
    // null.
    if (const auto* fault = dynamic_cast<const FaultPatch*>(from)) {
        copy = shared::Ptr<FaultPatch>(new FaultPatch(*fault));
    } else {
        copy = FaultPatch::create();
        if (!copy->initializeFromPatch(from)) return nullptr;
    }
    if (!addPatch(copy.get())) return nullptr;
    const int row = getSize() - 1;
    // The source row's four flags are carried over to the new last row.
    setHistogramFilteredAt(row, source->isHistogramFilteredAt(index));
    setPolarPlotFilteredAt(row, source->isPolarPlotFilteredAt(index));
    setHiddenAt(row, source->isHiddenAt(index));
    setSelectedAt(row, source->isSelectedAt(index));
    setColumnsFrom(row, *copy);
    return copy.get();
}

void FaultPatches::setVirtualAt(int attribute, int patch, double value) {
    if (attribute != -3) {
        PatchesBase::setVirtualAt(attribute, patch, value);
        return;
    }
    auto* fault = dynamic_cast<FaultPatch*>(getAt(patch));
    if (!fault) return;
    const float size = static_cast<float>(value);
    // An unchanged size, compared as float, leaves the patch alone; otherwise setValues gets the
    // new size with the patch's other current values.
    if (static_cast<float>(fault->getSize()) == size) return;
    fault->setValues(static_cast<float>(fault->getInternalAzimuth()), static_cast<float>(fault->getInternalDip()),
                     fault->getMeanInput(), size, fault->getTraceValue());
}

bool FaultPatches::mergeSelected() {
    // The patches collected are every selected fault patch; the check only needs at least two
    // selected.
    if (getNumSelected() < 2) return false;
    std::vector<FaultPatch*> selected;
    for (int i = 0; i < getSize(); ++i)
        if (auto* fault = dynamic_cast<FaultPatch*>(getAt(i)); fault && fault->isSelected()) selected.push_back(fault);
    const shared::Ptr<FaultPatch> merged = FaultPatch::createMerged(selected);
    // A failed merge returns ms::error's result and leaves the collection unchanged.
    if (!merged) return ms::error("Unable to merge surfaces");
    deleteSelected();
    merged->setSelected(true);
    addPatch(merged.get());
    setChanged();
    return true;
}

bool FaultPatches::smoothSelected(double radius) {
    bool any = false;
    // Filtered patches are skipped; setChanged is called only when at least one patch was
    // smoothed.
    for (int i = getSize() - 1; i >= 0; --i) {
        auto* fault = dynamic_cast<FaultPatch*>(getAt(i));
        if (!fault || !fault->isSelected() || isFilteredAt(i)) continue;
        fault->smooth(radius);
        any = true;
    }
    if (any) setChanged();
    return any;
}

void FaultPatches::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, 1);
    PatchesBase::Serialize(ar);
    // Storing, or loading version 1 and above, ends here; only version 0 archives carry the extra
    // code.
    if (ar.IsStoring() || version > 0) return;
    unsigned code = 0;
    serializeValue(ar, code);
    int attribute = NO_ATTRIBUTE;
    switch (code) {
    // Codes 2 and 4 map to the mean input and trace value columns, the others to fixed negative
    // attribute numbers; for example code 4 filters on traceValueColumn_, and unknown codes give
    // NO_ATTRIBUTE.
    case 0: attribute = -1; break;
    case 1: attribute = -2; break;
    case 2: attribute = meanInputColumn_; break;
    case 3: attribute = -3; break;
    case 4: attribute = traceValueColumn_; break;
    case 5: attribute = -4; break;
    case 6: attribute = -5; break;
    case 7: attribute = -6; break;
    default: break;
    }
    setAttrFilter(attribute);
    // The columns are refreshed from the loaded patches.
    for (int i = getSize() - 1; i >= 0; --i)
        if (const auto* fault = dynamic_cast<const FaultPatch*>(getAt(i))) setColumnsFrom(i, *fault);
}
