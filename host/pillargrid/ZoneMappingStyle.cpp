/*
 * Stores, copies, compares and archives the settings of a zone mapping style. Setters go through
 * assign or a whole-list comparison and report whether anything changed; loading builds a separate
 * Fields and moves it in only after every read has succeeded.
 */
#include "host/pillargrid/ZoneMappingStyle.h"

#include "host/util/AllocationGuard.h"

IMPLEMENT_SERIAL(ZoneMappingStyle, Storable, 1)
CELLORIA_IDENTITY_ID(ZoneMappingStyle, "ZoneMappingStyle")

namespace {
constexpr int kVersion = 0;

// Assigns only on a difference and answers whether it assigned, which the setters return as their
// changed flag.
template <class T>
bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

shared::Ptr<ZoneMappingStyle> ZoneMappingStyle::create() {
    return shared::Ptr<ZoneMappingStyle>(sys::guardedAllocation([] { return new ZoneMappingStyle; }));
}

shared::Ptr<ZoneMappingStyle> ZoneMappingStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<ZoneMappingStyle>(object);
}

Shared* ZoneMappingStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new ZoneMappingStyle(*this); });
}

ZoneMappingStyle::ZoneMappingStyle(const ZoneMappingStyle& other) : Style(other), fields_(other.fields_) {}

// Copies only the mapping settings; the Style part of this object is left as it is, unlike in the
// copy constructor. The self check skips copying onto itself.
void ZoneMappingStyle::copyFrom(const ZoneMappingStyle& other) {
    if (this != &other) fields_ = other.fields_;
}

void ZoneMappingStyle::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, kVersion);
    Style::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(fields_.explicitMapping ? 1 : 0) << static_cast<int32_t>(fields_.mappingMode)
           << static_cast<int32_t>(fields_.layerRatio);
        fields_.tops.serializeBuffer(ar, false);
        fields_.bases.serializeBuffer(ar, false);
        return;
    }
    // Reads go into this local copy, so an exception thrown part way leaves fields_ untouched; the
    // move happens only after the last list is read.
    Fields f;
    BYTE flag = 0;
    int32_t mode = 0, ratio = 0;
    ar >> flag >> mode >> ratio;
    f.explicitMapping = flag != 0;
    f.mappingMode = mode;
    f.layerRatio = ratio;
    f.tops.serializeBuffer(ar, false);
    f.bases.serializeBuffer(ar, false);
    fields_ = std::move(f);
}

void ZoneMappingStyle::reset() {
    Style::reset();
    fields_ = Fields();
}

bool ZoneMappingStyle::useExplicitMapping(bool use) { return assign(fields_.explicitMapping, use); }
bool ZoneMappingStyle::setMappingMode(int mode) { return assign(fields_.mappingMode, mode); }
bool ZoneMappingStyle::setLayerRatio(int ratio) { return assign(fields_.layerRatio, ratio); }
// Both lists are copied into temporaries before either is swapped in, so a failed copy changes
// neither list; otherwise both change together.
bool ZoneMappingStyle::setMapping(const IntVector& tops, const IntVector& bases) {
    if (fields_.tops == tops && fields_.bases == bases) return false;
    IntVector t(tops), b(bases);
    fields_.tops.swap(t);
    fields_.bases.swap(b);
    return true;
}
