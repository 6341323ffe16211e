/*
 * Keeps a host style's external tag and a name-ordered map of shared storable values, and moves
 * both through MFC archives. create and both duplicate forms allocate through
 * sys::guardedAllocation. Copies go through the copy constructor, which deep-copies each value.
 * Loading reads the whole record into locals before it changes the object. Besides reset, getValue
 * and setValue are the only members that change the map, and getValue can add entries.
 */
#include "celloria/properties/UserPropertyStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"

#include <utility>
#include <vector>

IMPLEMENT_SERIAL(UserPropertyStyle, Storable, 1)
CELLORIA_IDENTITY_ID(UserPropertyStyle, "UserPropertyStyle")

namespace {
constexpr int kUserStyleVersion = 1;
constexpr int kValuesVersion = 0;
// An entry takes at least its name's length byte and a two-byte object tag.
constexpr uint64_t kMinEntryBytes = 3;
}  // namespace

shared::Ptr<UserPropertyStyle> UserPropertyStyle::create() {
    return shared::Ptr<UserPropertyStyle>(sys::guardedAllocation([] { return new UserPropertyStyle; }));
}

shared::Ptr<UserPropertyStyle> UserPropertyStyle::duplicate(const Shared* object) {
    return shared::duplicateAs<UserPropertyStyle>(object);
}

Shared* UserPropertyStyle::duplicate() const {
    return sys::guardedAllocation([&] { return new UserPropertyStyle(*this); });
}

UserPropertyStyle::UserPropertyStyle(const UserPropertyStyle& other) : Style(), externalTag_(other.externalTag_) {
    for (const auto& entry : other.values_)
        sys::guardedAllocation([&] { values_.emplace(entry.first, Storable::duplicate(entry.second.get())); });
}

void UserPropertyStyle::Serialize(CArchive& ar) {
    // Writing records kUserStyleVersion. Loading gets the archive's version, and a version-0
    // record ends after the Style part read below.
    const int version = serializeVersionChecked(ar, kUserStyleVersion);
    Style::Serialize(ar);
    if (version < 1) return;
    if (ar.IsStoring()) {
        ar << externalTag_;
        Storable::serializeVersion(ar, kValuesVersion);
        // The count goes out as an int32, so a map with more than INT32_MAX entries throws here
        // rather than writing a wrapped count.
        if (values_.size() > static_cast<size_t>(INT32_MAX))
            AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
        ar << static_cast<int32_t>(values_.size());
        for (const auto& [name, value] : values_) {
            ar << name;
            ar.WriteObject(value.get());
        }
        return;
    }
    // Read everything first, so that a record that breaks off leaves the object as it was.
    CString tag;
    ar >> tag;
    Storable::serializeVersion(ar, kValuesVersion);
    // kMinEntryBytes lets the count be checked against the bytes left. For example, a count of
    // 1000 needs at least 3000 more bytes, so a damaged count throws before the reservation below.
    const int32_t count = readCheckedCount(ar, false, kMinEntryBytes);
    std::vector<std::pair<CString, shared::Ptr<Storable>>> read;
    sys::guardedAllocation([&] { read.reserve(static_cast<size_t>(count)); });
    for (int32_t i = 0; i < count; ++i) {
        CString name;
        ar >> name;
        shared::Ptr<Storable> value = Storable::load(ar);
        read.emplace_back(std::move(name), std::move(value));
    }
    // Committed only after every entry has loaded. Map entries whose names are not in the record
    // stay, and each name read replaces the value held under it.
    externalTag_ = tag;
    for (auto& entry : read) sys::guardedAllocation([&] { values_[entry.first] = entry.second; });
}

void UserPropertyStyle::reset() {
    externalTag_.Empty();
    values_.clear();
}

Storable* UserPropertyStyle::getValue(const CString& name) {
    auto it = values_.find(name);
    // A missing name is inserted with a null value, so even a plain lookup grows the map, and the
    // new entry is later written as a null record.
    if (it == values_.end()) it = sys::guardedAllocation([&] { return values_.emplace(name, nullptr).first; });
    return it->second.get();
}

void UserPropertyStyle::setValue(const CString& name, Storable* value) {
    sys::guardedAllocation([&] { values_[name] = value; });
}

bool UserPropertyStyle::setExternalTag(const CString& tag) {
    if (externalTag_.Compare(tag) == 0) return false;
    externalTag_ = tag;
    return true;
}

bool UserPropertyStyle::operator==(const UserPropertyStyle& other) const {
    // Two styles with the same tag and different values compare equal.
    return externalTag_.Compare(other.externalTag_) == 0;
}
