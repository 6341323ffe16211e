#pragma once
// Archive helpers shared by every serialisable record of the library. Each helper serves both directions:
// it writes when the archive stores and reads into the same variable when it loads, so a record's
// serialise routine is written once.
//
// Failures: a short archive throws CArchiveException* (endOfFile); a negative count, or one that cannot
// fit in the bytes left, throws the same before anything is allocated; a stored version newer than the
// code's throws sys::NewerVersionException* naming the archive's file; an allocation failure throws
// CMemoryException*. Helpers keep no state.
#include "celloria/Export.h"
#include "host/base/PtrVector.h"
#include "host/base/Storable.h"
#include "host/util/AllocationGuard.h"
#include "host/util/SerializeBuffer.h"
#include "host/util/Tags.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

#include <cstdint>
#include <type_traits>
#include <utility>

// Storing: writes `current` (int32) and returns it. Loading: returns the stored version, which may be
// older; a newer one throws sys::NewerVersionException*, one below 0 CArchiveException* (badSchema), and
// nothing after it is read.
CELLORIA_API int serializeVersionChecked(CArchive& ar, int current);

// One value by the archive's direction: bool as one byte (written 0/1, non-zero reads true), int and
// unsigned as 4 bytes, float as 4 and double as 8 bytes.
CELLORIA_API void serializeValue(CArchive& ar, bool& value);
CELLORIA_API void serializeValue(CArchive& ar, int& value);
CELLORIA_API void serializeValue(CArchive& ar, unsigned& value);
CELLORIA_API void serializeValue(CArchive& ar, float& value);
CELLORIA_API void serializeValue(CArchive& ar, double& value);

// An enumeration as its int32 value, by the archive's direction. Loading takes the stored number unchecked.
template <class Enum>
requires std::is_enum_v<Enum>
void serializeEnum(CArchive& ar, Enum& value) {
    int stored = static_cast<int>(value);
    serializeValue(ar, stored);
    value = static_cast<Enum>(stored);
}

// A value by its own archive operators (host tags such as UniqueTag and KidTag, strings, host records), by the
// archive's direction.
template <class Tag>
void serializeTag(CArchive& ar, Tag& tag) {
    if (ar.IsStoring())
        ar << tag;
    else
        ar >> tag;
}

// A floating setting: as serializeValue, but loading refuses a non-finite value with CArchiveException*
// (genericException), the value left as it was. No writer stores one: the undefined value 3.4028235e38 is
// finite, and settings keep no non-finite value.
CELLORIA_API void serializeFiniteValue(CArchive& ar, float& value);
CELLORIA_API void serializeFiniteValue(CArchive& ar, double& value);

// Reads an element count written as an MFC compact count (mfcCount) or as an int32, and checks that
// `count` elements of `width` bytes can follow.
CELLORIA_API int32_t readCheckedCount(CArchive& ar, bool mfcCount, uint64_t width);

// Raw block of any size through sys::serializeBuffer, in pieces that its int byte count can carry.
CELLORIA_API void serializeRawBlock(CArchive& ar, void* data, uint64_t bytes);

// Vector buffer: the element count (MFC compact count when mfcCount is set, else an int32), then every
// element as one raw block. Nothing follows a count below 1. Loading resizes the vector to exactly the
// stored count.
template <class Vector>
void serializeVectorBuffer(CArchive& ar, Vector& values, bool mfcCount) {
    using T = typename Vector::value_type;
    static_assert(std::is_trivially_copyable_v<T>, "vector buffers hold raw values");
    if (ar.IsStoring()) {
        // A count that the int32 form cannot carry would be cut short and the record left unreadable.
        if (values.size() > static_cast<size_t>(INT32_MAX))
            AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
        const int32_t count = static_cast<int32_t>(values.size());
        if (mfcCount)
            ar.WriteCount(static_cast<DWORD_PTR>(count));
        else
            ar << count;
        if (count > 0) serializeRawBlock(ar, values.data(), static_cast<uint64_t>(count) * sizeof(T));
        return;
    }
    const int32_t count = readCheckedCount(ar, mfcCount, sizeof(T));
    sys::guardedAllocation([&] { values.resize(static_cast<size_t>(count)); });
    if (count > 0) serializeRawBlock(ar, values.data(), static_cast<uint64_t>(count) * sizeof(T));
}

// Stores a record's fields, or reads them into a copy that replaces the record only once the whole record
// was read, so a short or corrupt record leaves it as it was. fields(record) writes or reads the fields.
template <class T, class Fields>
void serializeThroughCopy(CArchive& ar, T& record, Fields fields) {
    if (ar.IsStoring()) {
        fields(record);
        return;
    }
    T loaded(record);
    fields(loaded);
    record = std::move(loaded);
}

// UniqueTag vector: int32 count, then each tag by the host's UniqueTag operators.
CELLORIA_API CArchive& operator<<(CArchive& ar, const UniqueTagVector& tags);
CELLORIA_API CArchive& operator>>(CArchive& ar, UniqueTagVector& tags);

// Pointer vector: int32 count, then each element as an MFC object record (null elements as the null
// record). Loading reads element by element; an object that is not a T becomes a null entry (the archive
// frees it), and the vector holds one reference to each element it keeps.
template <class T>
CArchive& operator<<(CArchive& ar, const PtrVector<T>& items) {
    ar << static_cast<int32_t>(items.size());
    for (T* item : items) ar.WriteObject(static_cast<const CObject*>(item));
    return ar;
}

template <class T>
CArchive& operator>>(CArchive& ar, PtrVector<T>& items) {
    // Every object record takes at least two bytes.
    const int32_t count = readCheckedCount(ar, false, 2);
    PtrVector<T> loaded;
    for (int32_t i = 0; i < count; ++i) {
        Storable* object = nullptr;
        ar >> object;
        loaded.push_back(dynamic_cast<T*>(object));
    }
    items = std::move(loaded);
    return ar;
}

template <class T>
void serializePtrVector(CArchive& ar, PtrVector<T>& items) {
    if (ar.IsStoring())
        ar << items;
    else
        ar >> items;
}

// While one lives on a thread, appendDuplicates hands out the copy it made earlier in the scope of an element
// met again: a loaded tree may hold one child in several places, and its copy then holds one copy of it in
// the same places (and stores the same bytes). Scopes nest; the outermost one drops the copies it noted.
class CELLORIA_API SharedCopies {
public:
    SharedCopies();
    ~SharedCopies();
    SharedCopies(const SharedCopies&) = delete;
    SharedCopies& operator=(const SharedCopies&) = delete;

    // A copy of `source`: the one made earlier in the open scope, else a new duplicate (noted when a scope
    // is open, which then holds the source too, so that no address is reused while it is open). Null for a
    // null source or one that cannot be copied. The source comes held by its caller: a bare pointer would let
    // the scope's end delete an object that nobody held.
    static shared::Ptr<Shared> copyOf(const shared::Ptr<Shared>& source);
    static shared::Ptr<Shared> copyOf(const Shared* source) = delete;
};

// Appends to `target`, in order, a deep copy (the element's own duplicate, see SharedCopies) of every
// element of `source`; `target`'s entries stay. A null element, or one whose copy fails or is no T, appends
// a null entry, so positions match. `target` may be `source` (its own elements are copied once). An
// allocation failure throws CMemoryException* with the entries appended so far kept.
template <class T>
void appendDuplicates(PtrVector<T>& target, const PtrVector<T>& source) {
    const int count = source.size();
    for (int i = 0; i < count; ++i) {
        const shared::Ptr<Shared> copy = SharedCopies::copyOf(shared::Ptr<Shared>(source[i]));
        target.push_back(dynamic_cast<T*>(copy.get()));
    }
}

// Drops the run-time links of every element (T::resetRedundant, a const member); null entries are skipped.
template <class T>
void resetRedundant(const PtrVector<T>& items) {
    for (T* item : items)
        if (item) item->resetRedundant();
}
