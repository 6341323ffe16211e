/*
 * Implements the list of composite definitions. Creation and copying go through guarded
 * allocation. The archive holds a version, then the Style part, then the pointer list. Entries are
 * read and removed with range checks, and a copy duplicates every entry.
 */
#include "celloria/properties/CompositeDefinitionStyles.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

#include <stdexcept>
#include <string>

IMPLEMENT_SERIAL(CompositeDefinitionStyles, Storable, 1)
CELLORIA_IDENTITY_ID(CompositeDefinitionStyles, "CompositeDefinitionStyles")

namespace {
constexpr int kCompositeStylesVersion = 0;
}  // namespace

shared::Ptr<CompositeDefinitionStyles> CompositeDefinitionStyles::create() {
    return shared::Ptr<CompositeDefinitionStyles>(sys::guardedAllocation([] { return new CompositeDefinitionStyles; }));
}

shared::Ptr<CompositeDefinitionStyles> CompositeDefinitionStyles::duplicate(const Shared* object) {
    return shared::duplicateAs<CompositeDefinitionStyles>(object);
}

Shared* CompositeDefinitionStyles::duplicate() const {
    return sys::guardedAllocation([&] { return new CompositeDefinitionStyles(*this); });
}

CompositeDefinitionStyles::CompositeDefinitionStyles(const CompositeDefinitionStyles& other) : Style(other) {
    localCopyFrom(other);
}

void CompositeDefinitionStyles::Serialize(CArchive& ar) {
    // The version comes first and must match the header's layout, because loading reads version,
    // Style part and list in this same order.
    Storable::serializeVersion(ar, kCompositeStylesVersion);
    Style::Serialize(ar);
    serializePtrVector(ar, list_);
}

void CompositeDefinitionStyles::reset() { Style::reset(); }

CompositeDefinitionStyle* CompositeDefinitionStyles::getCompositeDefinitionStyleAt(int index) const {
    // Example: on a list of 3, index 3 throws "composite definition 3 of 3"; index -1 throws too.
    if (index < 0 || index >= list_.size())
        throw std::out_of_range("composite definition " + std::to_string(index) + " of " +
                                std::to_string(list_.size()));
    return list_[index];
}

void CompositeDefinitionStyles::push_back(CompositeDefinitionStyle* style) { list_.push_back(style); }

void CompositeDefinitionStyles::removeCompositeDefinitionStyleAt(int index, int count) {
    // The sum is computed in 64 bits so that a huge count cannot wrap to a small value, and the
    // whole range is checked before anything is removed.
    if (index < 0 || count < 0 || int64_t(index) + count > list_.size())
        throw std::out_of_range("composite definitions " + std::to_string(index) + " + " + std::to_string(count) +
                                " of " + std::to_string(list_.size()));
    // Each removal shifts later entries down, so the same index is removed repeatedly: index 1,
    // count 2 on [a,b,c,d] leaves [a,d].
    for (int n = 0; n < count; ++n) list_.removeAt(index);
}

void CompositeDefinitionStyles::clear() { list_.clear(); }

void CompositeDefinitionStyles::localCopyFrom(const CompositeDefinitionStyles& other) {
    // Built aside first, so that copying a list into itself keeps its entries.
    PtrVector<CompositeDefinitionStyle> copies;
    for (CompositeDefinitionStyle* style : other.list_)
        copies.push_back(CompositeDefinitionStyle::duplicate(style).get());
    list_ = std::move(copies);
}
