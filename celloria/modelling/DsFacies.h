#pragma once
// Per-zone facies switch of the modelling and data-analysis settings: whether the zone is modelled per
// facies (`use`, default false), the facies template tag (default undefined) and the facies property of
// the run (not owned, never stored, null by default). Setters return whether the value changed.
//
// Archive (serialize): int32 version 0 (serializeVersionChecked), `use` as one byte, the tag as int32.
// A newer version throws sys::NewerVersionException*, a short record CArchiveException*. A value type; not
// thread-safe.
#include "celloria/Export.h"
#include "host/util/KidTag.h"
#include "platform/mfc/CArchive.h"

class IntProperty;

class CELLORIA_API DsFacies {
public:
    DsFacies() = default;
    DsFacies(const DsFacies& other) = default;
    DsFacies& operator=(const DsFacies& other) = default;
    ~DsFacies() = default;

    void serialize(CArchive& ar);
    // The facies property becomes null.
    void resetRedundant() const { facies_ = nullptr; }

    bool use() const { return use_; }
    bool use(bool value);
    KidTag getKidTag() const { return kidTag_; }
    bool setKidTag(KidTag tag);
    const IntProperty* getFacies() const { return facies_; }
    // The property is run-time state, not part of the settings, so a const record may take it.
    bool setFacies(const IntProperty* facies) const;

private:
    bool use_ = false;
    KidTag kidTag_ = KidTag::undef();
    mutable const IntProperty* facies_ = nullptr;
};
