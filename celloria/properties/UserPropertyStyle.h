#pragma once
// UserPropertyStyle: the settings the host attaches to a user-defined property: an external tag (the text
// by which the host knows the property's definition) and named values, each any storable object or null.
// The library stores, copies and compares them and gives the values no meaning.
//
// Names are ordered by case-sensitive byte comparison ("A" and "a" are two entries, "A" first). The map
// holds one reference to each value. Copies are deep (Storable::duplicate per value; a value that cannot be
// copied becomes null).
//
// Archive, version 1: int32 version; the Style part; the external tag (CString); int32 0 (the values'
// version); int32 count; per entry in name order the name (CString) and the value as an MFC object record
// (the null record for a null value). Version 0 holds only the Style part. Loading adds each entry read to
// the map, replacing one of the same name; a count of 0 reads nothing more.
//
// Failures: a newer version throws sys::NewerVersionException*; a short or malformed record, a negative
// count or one that cannot fit in the bytes left throw CArchiveException*; the object is unchanged then.
// Not thread-safe for writes.
#include "celloria/Export.h"
#include "host/base/Style.h"

#include <map>

class CELLORIA_API UserPropertyStyle : public Style {
    DECLARE_SERIAL(UserPropertyStyle)
    CELLORIA_IDENTITY(UserPropertyStyle, Style)
public:
    using ValueMap = std::map<CString, shared::Ptr<Storable>>;

    static shared::Ptr<UserPropertyStyle> create();
    // A deep copy of `object` when it is a UserPropertyStyle, else empty.
    static shared::Ptr<UserPropertyStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // The Style part starts new; the tag is copied and every value deep-copied.
    UserPropertyStyle(const UserPropertyStyle& other);

    void Serialize(CArchive& ar) override;
    // Empties the external tag and the values; the Style part stays as it is.
    void reset() override;

    // The value stored under `name`. An absent name gets an entry with a null value, which is stored with
    // the object from then on; null is returned.
    virtual Storable* getValue(const CString& name);
    // Stores `value` (null allowed) under `name`, taking one reference to it and dropping the one held on
    // the value it replaces.
    virtual void setValue(const CString& name, Storable* value);

    CString getExternalTag() const { return externalTag_; }
    // False when the text equals the present tag (case-sensitive); else replaces it and returns true.
    bool setExternalTag(const CString& tag);

    const ValueMap& getValues() const { return values_; }

    // Equal external tags (case-sensitive); the values are not compared.
    bool operator==(const UserPropertyStyle& other) const;

protected:
    UserPropertyStyle() = default;
    ~UserPropertyStyle() override = default;

private:
    ValueMap values_;
    CString externalTag_;
};
