#pragma once
// A reference from a settings object to a project item by its KidTag, which the host rewrites when items
// are copied or imported (it reaches every mapper of a settings object through lists of their addresses).
// Archive form: the tag as int32 (the flags and version arguments are the host's and change nothing here).
// Value type; not thread-safe while changed.
#include "host/util/KidTag.h"
#include "platform/mfc/CArchive.h"

class KidTagMapper {
public:
    KidTagMapper() = default;
    explicit KidTagMapper(KidTag tag) : tag_(tag) {}

    const KidTag& getKidTag() const { return tag_; }
    void setKidTag(KidTag tag) { tag_ = tag; }
    void serialize(CArchive& ar, int /*flags*/, int /*version*/) {
        if (ar.IsStoring())
            ar << tag_;
        else
            ar >> tag_;
    }
    friend bool operator==(const KidTagMapper&, const KidTagMapper&) = default;

private:
    KidTag tag_;
};
