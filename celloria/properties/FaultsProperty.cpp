/*
 * Keeps fault tags and fault-face properties paired by position: tags_[i] belongs to
 * properties_[i]. Every change made here (a create through getFaultProperty, removeFaultProperty,
 * loading) keeps both lists the same length. Look-ups go through findFault, which takes the last
 * matching tag, so a repeated tag hides the earlier entries. The summaries (limits, face total,
 * statistics, histograms, saveMemory) walk the properties and skip null entries.
 * FloatFaultsProperty adds value access that checks its bounds and otherwise forwards to the base.
 */
#include "celloria/properties/FaultsProperty.h"

#include "celloria/calculators/TagSearch.h"
#include "celloria/dataanalysis/ArchiveRecords.h"

#include <string>

CELLORIA_IDENTITY_ID(FaultsProperty, "FaultsProperty")
IMPLEMENT_SERIAL(FloatFaultsProperty, Storable, 1)
CELLORIA_IDENTITY_ID(FloatFaultsProperty, "FloatFaultsProperty")

namespace {

constexpr int kFaultsPropertyVersion = 0;

// Lowers (raises) one end of the window to a defined end of the other.
void widen(Window1& window, const Window1& other) {
    // For example, the window [2, undefined] widened by [1, 5] becomes [1, 5]: 1 is below 2, and
    // the undefined high end takes 5.
    if (isDef(other.lo) && (!isDef(window.lo) || other.lo < window.lo)) window.lo = other.lo;
    if (isDef(other.hi) && (!isDef(window.hi) || other.hi > window.hi)) window.hi = other.hi;
}

}  // namespace

shared::Ptr<FaultsProperty> FaultsProperty::create() {
    return shared::Ptr<FaultsProperty>(sys::guardedAllocation([] { return new FaultsProperty; }));
}

shared::Ptr<FaultsProperty> FaultsProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<FaultsProperty>(object);
}

Shared* FaultsProperty::duplicate() const {
    return sys::guardedAllocation([&] { return new FaultsProperty(*this); });
}

// The MemorySaver part is built anew rather than copied from other.
FaultsProperty::FaultsProperty(const FaultsProperty& other) : MemorySaver(), tags_(other.tags_) {
    // A null duplicate is pushed as well, so entry i still matches tags_[i].
    for (FaultProperty* property : other.properties_) properties_.push_back(FaultProperty::duplicate(property).get());
}

int FaultsProperty::findFault(const KidTag& tag) const { return findLastIndexOf(tags_, tag); }

bool FaultsProperty::hasFaultProperty(const KidTag& tag) const { return findFault(tag) >= 0; }

FaultProperty* FaultsProperty::getFaultProperty(const KidTag& tag, bool create) {
    const int index = findFault(tag);
    if (index >= 0) {
        FaultProperty* property = properties_[index];
        // A null or foreign entry gives null even when create is true, so no second entry is
        // appended for the tag.
        return property && property->isA(FaultProperty::ID) ? property : nullptr;
    }
    if (!create) return nullptr;
    // A new entry is a float property of 0 faces.
    shared::Ptr<FaultProperty> property = FaultProperty::create();
    if (!property) return nullptr;
    // The tag goes in first; if pushing the property throws, the tag is popped again so the two
    // lists stay the same length.
    sys::guardedAllocation([&] { tags_.push_back(tag); });
    try {
        properties_.push_back(property.get());
    } catch (...) {
        tags_.pop_back();
        throw;
    }
    return property.get();
}

const FaultProperty* FaultsProperty::getFaultProperty(const KidTag& tag) const {
    // Casting away const does no harm here, because create is false and nothing is modified.
    return const_cast<FaultsProperty*>(this)->getFaultProperty(tag, false);
}

void FaultsProperty::removeFaultProperty(const KidTag& tag) {
    const int index = findFault(tag);
    if (index < 0) return;
    // The same index is erased from both lists, which keeps them paired.
    tags_.erase(tags_.begin() + index);
    properties_.removeAt(index);
}

Window1 FaultsProperty::getLimit(bool positiveOnly) const {
    Window1 limit = Window1::undef();
    for (int i = properties_.size() - 1; i >= 0; --i)
        if (const FaultProperty* property = properties_[i]) widen(limit, property->getLimit(positiveOnly));
    return limit;
}

void FaultsProperty::findInfo(StringVector& lines, bool labels) const {
    // Both modes append the empty line first, so each one adds two lines.
    lines.push_back(CString());
    if (labels) {
        lines.push_back(CString("Total number of fault faces"));
        return;
    }
    // The sum is 64-bit, so many large face counts cannot overflow an int.
    int64_t total = 0;
    for (const FaultProperty* property : properties_)
        if (property) total += property->getSize();
    lines.push_back(CString(std::to_string(total)));
}

bool FaultsProperty::findStatDesc(StatDesc& desc) const {
    bool any = false;
    // Every entry adds into the same desc; an entry that gives false does not stop the walk.
    for (const FaultProperty* property : properties_)
        if (property && property->findStatDesc(desc)) any = true;
    return any;
}

bool FaultsProperty::findHistogram(HistogramDesc& desc) const {
    bool any = false;
    for (const FaultProperty* property : properties_)
        if (property && property->findHistogram(desc)) any = true;
    return any;
}

bool FaultsProperty::saveMemory() {
    bool freed = false;
    // Every entry is asked, even after an earlier one has freed memory.
    for (int i = properties_.size() - 1; i >= 0; --i)
        if (FaultProperty* property = properties_[i]; property && property->saveMemory()) freed = true;
    return freed;
}

void FaultsProperty::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, kFaultsPropertyVersion);
    MemorySaver::Serialize(ar);
    if (ar.IsStoring()) {
        serializeVectorBuffer(ar, tags_, false);
        ar << properties_;
        return;
    }
    // The record is loaded into locals, so a throw leaves the current lists untouched.
    KidTagVector tags;
    PtrVector<FaultProperty> properties;
    serializeVectorBuffer(ar, tags, false);
    ar >> properties;
    // Look-ups index the properties by the position of a tag: the lists must pair up.
    if (static_cast<size_t>(properties.size()) != tags.size())
        AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    // The lists are replaced only after the pairing check has passed.
    tags_.swap(tags);
    properties_ = std::move(properties);
}

shared::Ptr<FloatFaultsProperty> FloatFaultsProperty::create() {
    return shared::Ptr<FloatFaultsProperty>(sys::guardedAllocation([] { return new FloatFaultsProperty; }));
}

shared::Ptr<FloatFaultsProperty> FloatFaultsProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<FloatFaultsProperty>(object);
}

Shared* FloatFaultsProperty::duplicate() const {
    return sys::guardedAllocation([&] { return new FloatFaultsProperty(*this); });
}

void FloatFaultsProperty::Serialize(CArchive& ar) {
    // The float part's version comes first, then the whole base part.
    Storable::serializeVersion(ar, kFaultsPropertyVersion);
    FaultsProperty::Serialize(ar);
}

void FloatFaultsProperty::findInfo(StringVector& lines, bool labels) const { FaultsProperty::findInfo(lines, labels); }

bool FloatFaultsProperty::findStatDesc(StatDesc& desc) const { return FaultsProperty::findStatDesc(desc); }

bool FloatFaultsProperty::findHistogram(HistogramDesc& desc) const { return FaultsProperty::findHistogram(desc); }

void FloatFaultsProperty::setFaultPropertyValue(const KidTag& tag, int face, float value) {
    // narrow gives null for a property that is not a float property; create is false, so an absent
    // fault is not added.
    FloatFaultProperty* property = FloatFaultProperty::narrow(getFaultProperty(tag, false));
    // The face must lie below both the face count and the number of values held, which rules out
    // faces whose values were released or never allocated.
    if (property && face >= 0 && face < property->getSize() && face < property->getBufferLength())
        property->setFloatAt(face, value);
}

float FloatFaultsProperty::getFaultPropertyValue(const KidTag& tag, int face) const {
    const FloatFaultProperty* property = FloatFaultProperty::narrow(getFaultProperty(tag));
    if (property && face >= 0 && face < property->getSize() && face < property->getBufferLength())
        return property->getFloatAt(face);
    // An absent fault, a non-float property and a face out of range all read as undefined.
    return UNDEF_FLOAT;
}
