/*
 * Loads old surface-patch files into the current patch collection; storing does nothing.
 * SurfacePatch registers its stored fields with an attribute manager once per process.
 * SurfacePatches::Serialize reads the old layout and maps its property codes onto built-in
 * attributes and onto two double columns made in the constructor. It appends the patch lists with
 * their filter flags and turns surface patches from versions below 3 into fault patches. Finally
 * it copies each patch's mean input and trace value into the table.
 */
#include "celloria/patches/SurfacePatches.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/patches/FaultPatch.h"
#include "host/geometry/Vertex2Archive.h"

IMPLEMENT_SERIAL(SurfacePatch, Storable, 1)
CELLORIA_IDENTITY_ID(SurfacePatch, "SurfacePatch")
IMPLEMENT_SERIAL(SurfacePatches, Storable, 1)
CELLORIA_IDENTITY_ID(SurfacePatches, "SurfacePatches")

SurfacePatch::AttrManager* SurfacePatch::manager_ = nullptr;
std::once_flag SurfacePatch::once_;

// initOnce with the once_flag runs the registration one time even when several threads construct
// patches; the constructors call it before touching manager_.
bool SurfacePatch::initAttrManager() {
    return attr::Manager<SurfacePatch>::initOnce(manager_, once_, 0, [](AttrManager& m) {
        m.add("span", &SurfacePatch::span, 0, Span3());
        m.add("azimuth", &SurfacePatch::azimuth, 0, UNDEF_FLOAT);
        m.add("dip", &SurfacePatch::dip, 0, UNDEF_FLOAT);
        m.add("limits", &SurfacePatch::limits, 0, Window3::undef());
        m.add("meanInput", &SurfacePatch::meanInput, 0, UNDEF_FLOAT);
        m.add("numAgents", &SurfacePatch::numAgents, 0, 0);
        m.add("surfSize", &SurfacePatch::surfSize, 0, UNDEF_FLOAT);
        m.add("traceValue", &SurfacePatch::traceValue, 0, UNDEF_FLOAT);
        m.add("vertice_indexes", &SurfacePatch::verticeIndexes, 0, BaseVector<Index3>());
        m.add("selected", &SurfacePatch::selected, 0, false);
    });
}

SurfacePatch::AttrManager* SurfacePatch::getAttrManagerStatic() {
    initAttrManager();
    return manager_;
}

SurfacePatch::SurfacePatch() {
    initAttrManager();
    // reset gives every registered field its listed default, such as an undefined azimuth and zero
    // agents.
    manager_->reset(this);
}

SurfacePatch::SurfacePatch(const SurfacePatch& other) : PatchBase(other) {
    initAttrManager();
    manager_->copy(&other, this);
}

shared::Ptr<SurfacePatch> SurfacePatch::duplicate(const Shared* object) {
    const SurfacePatch* patch = object ? narrow(static_cast<const Identifyable*>(object)) : nullptr;
    return patch ? shared::Ptr<SurfacePatch>(new SurfacePatch(*patch)) : shared::Ptr<SurfacePatch>();
}

void SurfacePatch::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, 0);
    Storable::Serialize(ar);
    manager_->serialize(ar, static_cast<unsigned>(version), this);
}

SurfacePatches::SurfacePatches() {
    // The two column numbers are kept because convertFromOldPropertyType and the end of Serialize
    // write through them.
    meanInputColumn_ = addAttribute(str::DOUBLE);
    traceValueColumn_ = addAttribute(str::DOUBLE);
}

shared::Ptr<SurfacePatches> SurfacePatches::duplicate(const Shared* object) {
    return shared::duplicateAs<SurfacePatches>(object);
}

// Old codes 0 to 7 map to azimuth, dip, mean input, size, trace value and the three index ranges;
// any other code maps to no attribute.
int SurfacePatches::convertFromOldPropertyType(unsigned code) const {
    switch (code) {
    case 0: return -1;
    case 1: return -2;
    case 2: return meanInputColumn_;
    case 3: return -3;
    case 4: return traceValueColumn_;
    case 5: return -4;
    case 6: return -5;
    case 7: return -6;
    default: return NO_ATTRIBUTE;
    }
}

namespace {
// A pointer list of old patches: objects that are no surface patches are left out.
std::vector<shared::Ptr<SurfacePatch>> loadSurfaceList(CArchive& ar) {
    const int32_t count = readCheckedCount(ar, false, 2);
    std::vector<shared::Ptr<SurfacePatch>> list;
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // A foreign object is still read, which keeps the archive in step. It becomes a null
        // entry, which append skips because addPatch refuses null.
        const shared::Ptr<Storable> object = Storable::load(ar);
        list.emplace_back(SurfacePatch::narrow(static_cast<const Identifyable*>(object.get()))
                              ? static_cast<SurfacePatch*>(object.get())
                              : nullptr);
    }
    return list;
}
}  // namespace

void SurfacePatches::Serialize(CArchive& ar) {
    if (ar.IsStoring()) return;
    const int version = Storable::serializeVersion(ar, 3);
    Shape::Serialize(ar);
    // Versions 0 to 2 store a span after the shape; it is read only to move past it.
    if (version < 3) {
        Span3 discarded;
        ar >> discarded;
    }
    unsigned code = 0;
    serializeValue(ar, code);
    setAttrFilter(convertFromOldPropertyType(code));
    // A flag of -1 adds the patch unfiltered; 0, 1 and 2 set the histogram, stereonet and hidden
    // flag of the new last row.
    const auto append = [this](const std::vector<shared::Ptr<SurfacePatch>>& list, int flag) {
        for (const auto& patch : list) {
            // A patch met twice in the lists comes in as a copy of its own.
            const shared::Ptr<PatchBase> entry =
                holds(patch.get()) ? PatchBase::duplicate(patch.get()) : shared::Ptr<PatchBase>(patch.get());
            if (!addPatch(entry.get())) continue;
            const int row = getSize() - 1;
            if (flag == 0)
                setHistogramFilteredAt(row, true);
            else if (flag == 1)
                setPolarPlotFilteredAt(row, true);
            else if (flag == 2)
                setHiddenAt(row, true);
        }
    };
    // The lists come in archive order: unfiltered, histogram-filtered, stereonet-filtered, and
    // from version 1 on the hidden ones after the filters.
    append(loadSurfaceList(ar), -1);
    append(loadSurfaceList(ar), 0);
    append(loadSurfaceList(ar), 1);

    // Property filter under old codes: the converted map replaces the loaded one.
    const std::map<int, BaseVector<Window1>> loaded = loadPropertyFilter(ar);
    auto& filter = getPropertyFilterRef();
    filter.clear();
    for (const auto& [attribute, windows] : loaded) {
        // Only non-negative keys are old codes; negative keys are kept as built-in attributes. For
        // example, key 4 becomes traceValueColumn_ and key 9 is dropped.
        const int converted = attribute >= 0 ? convertFromOldPropertyType(static_cast<unsigned>(attribute)) : attribute;
        if (converted != NO_ATTRIBUTE) filter[converted] = windows;
    }
    getAngleFilterRef() = loadAngleFilter(ar);
    if (version >= 1) append(loadSurfaceList(ar), 2);
    if (version >= 2) {
        // The double stored from version 2 on is read and dropped, and the path name follows it.
        double discarded = 0.0;
        serializeValue(ar, discarded);
        ar >> getPatchPathNameRef();
    }
    if (version < 3) {
        bool replaced = false;
        for (int i = getSize() - 1; i >= 0; --i)
            if (const auto* s = SurfacePatch::narrow(static_cast<const Identifyable*>(getAt(i)))) {
                PatchesBase::setAt(i, FaultPatch::createFromSurfacePatch(s));
                replaced = true;
            }
        // The rebuild flag is forced on for the one rebuild after the swap and then restored, so
        // the caller's setting survives.
        if (replaced) {
            setChanged();
            const bool flag = isRebuildFlag();
            setRebuildFlag(true);
            rebuild();
            setRebuildFlag(flag);
        }
    }
    // This runs after the swap, so each value comes from whichever kind of patch the entry now is.
    // Undefined floats are written as UNDEF_DOUBLE.
    for (int i = getSize() - 1; i >= 0; --i) {
        const PatchBase* p = getAt(i);
        if (const auto* s = SurfacePatch::narrow(static_cast<const Identifyable*>(p))) {
            setAt(meanInputColumn_, i, isDef(s->meanInput) ? double(s->meanInput) : UNDEF_DOUBLE);
            setAt(traceValueColumn_, i, isDef(s->traceValue) ? double(s->traceValue) : UNDEF_DOUBLE);
        } else if (const auto* f = FaultPatch::narrow(static_cast<const Identifyable*>(p))) {
            setAt(meanInputColumn_, i, isDef(f->getMeanInput()) ? double(f->getMeanInput()) : UNDEF_DOUBLE);
            setAt(traceValueColumn_, i, isDef(f->getTraceValue()) ? double(f->getTraceValue()) : UNDEF_DOUBLE);
        }
    }
}
