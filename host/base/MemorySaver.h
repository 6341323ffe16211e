#pragma once
// Base of objects that can drop their bulk data to save memory and build it again on demand.
#include "host/base/Storable.h"

class MemorySaver : public Storable {
    DECLARE_DYNAMIC(MemorySaver)
    CELLORIA_IDENTITY(MemorySaver, Storable)
public:
    MemorySaver() = default;
    MemorySaver(const MemorySaver& other) : Storable(other) {}

    // Drops what can be rebuilt; returns whether anything was freed.
    virtual bool saveMemory() { return false; }
    // Rebuilds what saveMemory dropped; false when that is not possible.
    virtual bool rebuild() { return true; }
    // Where the bulk data can be found again (host-defined text; empty: nowhere).
    virtual void setDataLocator(const CString& locator) { dataLocator_ = locator; }
    const CString& getDataLocator() const { return dataLocator_; }

    // The host's second rebuild flag (beside the changed flag of Numbers): set when the host wants the
    // object to drop what it derives from other objects at its next rebuild. Not stored, not copied.
    bool isRebuildFlag() const { return rebuildFlag_; }
    void setRebuildFlag(bool flag = true) { rebuildFlag_ = flag; }

    void Serialize(CArchive& ar) override;

protected:
    ~MemorySaver() override = default;

private:
    CString dataLocator_;
    bool rebuildFlag_ = false;
};
