#pragma once
// The collection of fault patches: two more double columns (mean input, trace value) kept in step with the
// patches, conversion of other patches on insertion, merging and smoothing of the selected patches.
// Archive: int32 version 1, then the collection part; version 0 adds the old filtered attribute code.
#include "celloria/Export.h"
#include "celloria/patches/PatchesBase.h"

class CStdioFile;
class FaultPatch;

class CELLORIA_API FaultPatches : public PatchesBase {
    DECLARE_SERIAL(FaultPatches)
    CELLORIA_IDENTITY(FaultPatches, PatchesBase)
public:
    static shared::Ptr<FaultPatches> create() { return shared::Ptr<FaultPatches>(new FaultPatches); }
    static shared::Ptr<Shared> createShared() { return shared::Ptr<Shared>(new FaultPatches); }
    Shared* duplicate() const override { return new FaultPatches(*this); }
    static shared::Ptr<FaultPatches> duplicate(const Shared* object);
    static shared::Ptr<PatchesBase> createFromPatches(const PatchesBase* source);
    // The patches of a patch text file (possibly none); null when its header is missing.
    static shared::Ptr<FaultPatches> createFromFile(CStdioFile& file);

    void Serialize(CArchive& ar) override;

    // Only fault patches; their mean input and trace value fill the new row.
    bool addPatch(PatchBase* patch) override;
    // Adds a copy (a fault patch) or a conversion of the source's patch with its four flags.
    PatchBase* addFromPatch(int index, const PatchesBase* source) override;
    // Merges the selected patches into one appended selected patch; false when fewer than two visible
    // patches are selected or the merge fails ("Unable to merge surfaces").
    bool mergeSelected();
    bool smoothSelected(double radius);

    int getMeanInputAttrIndex() const { return meanInputColumn_; }
    int getTraceValueAttrIndex() const { return traceValueColumn_; }

protected:
    FaultPatches();
    FaultPatches(const FaultPatches& other) = default;
    ~FaultPatches() override = default;

    // -3 sets the patch's size; other numbers go to the collection.
    void setVirtualAt(int attribute, int patch, double value) override;

private:
    void setColumnsFrom(int row, const FaultPatch& patch);

    int meanInputColumn_ = -1;
    int traceValueColumn_ = -1;
};
