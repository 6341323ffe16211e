#pragma once
// CompositeDefinitionStyles: the list of composite definitions the host keeps with a project. The list
// holds one reference to each entry (an entry may be null after loading); removing or clearing releases
// them. Copies are deep: every entry is duplicated.
//
// Archive, version 0: int32 version; the Style part; int32 count, then each entry as an MFC object record
// (the null record for a null entry). Loading replaces the list; an object of another class becomes a null
// entry.
//
// Failures: an index or range outside the list throws std::out_of_range and changes nothing; a newer
// version throws sys::NewerVersionException*, a short or malformed record CArchiveException* (the list is
// unchanged then). Not thread-safe for writes.
#include "celloria/Export.h"
#include "celloria/properties/CompositeDefinitionStyle.h"
#include "host/base/PtrVector.h"

class CELLORIA_API CompositeDefinitionStyles : public Style {
    DECLARE_SERIAL(CompositeDefinitionStyles)
    CELLORIA_IDENTITY(CompositeDefinitionStyles, Style)
public:
    static shared::Ptr<CompositeDefinitionStyles> create();
    // A deep copy of `object` when it is a CompositeDefinitionStyles, else empty.
    static shared::Ptr<CompositeDefinitionStyles> duplicate(const Shared* object);
    Shared* duplicate() const override;

    CompositeDefinitionStyles(const CompositeDefinitionStyles& other);

    void Serialize(CArchive& ar) override;
    // Style::reset only: the list keeps its entries.
    void reset() override;

    int getSize() const { return list_.size(); }
    // The entry at `index` (no reference added; null for a null entry).
    CompositeDefinitionStyle* getCompositeDefinitionStyleAt(int index) const;
    // Appends `style` (null allowed), adding one reference.
    void push_back(CompositeDefinitionStyle* style);
    // Removes the entries index .. index + count - 1 and releases them. A range not inside the list (a
    // negative index or count, or an end beyond the size) throws std::out_of_range and removes nothing.
    void removeCompositeDefinitionStyleAt(int index, int count = 1);
    // Removes every entry, releasing them.
    void clear();

    // Replace this list by deep copies of the other's entries, in order (a null entry stays null).
    void localCopyFrom(const CompositeDefinitionStyles& other);
    void copyFrom(const CompositeDefinitionStyles& other) { localCopyFrom(other); }

protected:
    CompositeDefinitionStyles() = default;
    ~CompositeDefinitionStyles() override = default;

private:
    PtrVector<CompositeDefinitionStyle> list_;
};
