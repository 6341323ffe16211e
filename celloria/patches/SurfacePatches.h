#pragma once
// Patch collections and patches of older projects, read only: loading turns the collection's surface
// patches into fault patches (archives before version 3) and fills the mean-input and trace-value columns;
// storing writes nothing.
#include "celloria/Export.h"
#include "celloria/patches/PatchesBase.h"
#include "host/base/AttrManager.h"
#include "host/geometry/Span3.h"

#include <mutex>

// Data of an old patch: no geometry of its own (the patch defaults answer every query).
class CELLORIA_API SurfacePatch : public PatchBase {
    DECLARE_SERIAL(SurfacePatch)
    CELLORIA_IDENTITY(SurfacePatch, PatchBase)
public:
    class AttrManager : public attr::Manager<SurfacePatch> {};
    attr::ManagerBase* getAttrManager() const override { return getAttrManagerStatic(); }
    static AttrManager* getAttrManagerStatic();

    SurfacePatch(const SurfacePatch& other);
    static shared::Ptr<SurfacePatch> duplicate(const Shared* object);
    using Shared::duplicate;

    // Archive: int32 version 0, the storable part, the attributes in table order.
    void Serialize(CArchive& ar) override;

    Span3 span;
    float azimuth = UNDEF_FLOAT;
    float dip = UNDEF_FLOAT;
    Window3 limits;
    float meanInput = UNDEF_FLOAT;
    int numAgents = 0;
    float surfSize = UNDEF_FLOAT;
    float traceValue = UNDEF_FLOAT;
    BaseVector<Index3> verticeIndexes;
    bool selected = false;

protected:
    SurfacePatch();
    ~SurfacePatch() override = default;

private:
    static bool initAttrManager();
    static AttrManager* manager_;
    static std::once_flag once_;
};

class CELLORIA_API SurfacePatches : public PatchesBase {
    DECLARE_SERIAL(SurfacePatches)
    CELLORIA_IDENTITY(SurfacePatches, PatchesBase)
public:
    static shared::Ptr<SurfacePatches> create() { return shared::Ptr<SurfacePatches>(new SurfacePatches); }
    static shared::Ptr<Shared> createShared() { return shared::Ptr<Shared>(new SurfacePatches); }
    Shared* duplicate() const override { return new SurfacePatches(*this); }
    static shared::Ptr<SurfacePatches> duplicate(const Shared* object);

    // Loading only (versions 0 to 3); a storing archive gets nothing.
    void Serialize(CArchive& ar) override;

    int getMeanInputAttrIndex() const { return meanInputColumn_; }
    int getTraceValueAttrIndex() const { return traceValueColumn_; }
    // Attribute number of an old attribute code (UNDEF_INT for an unknown code).
    int convertFromOldPropertyType(unsigned code) const;

protected:
    SurfacePatches();
    SurfacePatches(const SurfacePatches& other) = default;
    ~SurfacePatches() override = default;

private:
    int meanInputColumn_ = -1;
    int traceValueColumn_ = -1;
};
