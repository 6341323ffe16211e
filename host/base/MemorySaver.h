#pragma once
// Base of objects that can drop their bulk data to save memory and build it again on demand.
//
// The changed mark tells the host that the object must be saved (and lets rebuild know there is work); it is
// an atomic flag, so parallel writers of distinct values may raise it together, copied with the object and
// not stored. The rebuild flag is the host's second condition of a rebuild. Everything else is not
// thread-safe.
#include "host/base/Storable.h"

#include <atomic>

class MemorySaver : public Storable {
    DECLARE_DYNAMIC(MemorySaver)
    CELLORIA_IDENTITY(MemorySaver, Storable)
public:
    MemorySaver() = default;
    MemorySaver(const MemorySaver& other) : Storable(other), changed_(other.isChanged()) {}

    // Drops what can be rebuilt; returns whether anything was freed.
    virtual bool saveMemory() { return false; }
    // Rebuilds what saveMemory dropped; false when that is not possible.
    virtual bool rebuild() { return true; }
    // Where the bulk data can be found again (host-defined text; empty: nowhere).
    virtual void setDataLocator(const CString& locator) { dataLocator_ = locator; }
    const CString& getDataLocator() const { return dataLocator_; }

    bool isChanged() const { return changed_.load(std::memory_order_relaxed); }
    // Writes only a change, so parallel writers of cells share the mark's cache line instead of taking turns.
    void setChanged(bool changed = true) {
        if (changed_.load(std::memory_order_relaxed) != changed) changed_.store(changed, std::memory_order_relaxed);
    }

    // The host's second rebuild flag (beside the changed mark): set when the host wants the object to drop
    // what it derives from other objects at its next rebuild. Not stored, not copied.
    bool isRebuildFlag() const { return rebuildFlag_; }
    void setRebuildFlag(bool flag = true) { rebuildFlag_ = flag; }

    void Serialize(CArchive& ar) override;

protected:
    ~MemorySaver() override = default;

private:
    CString dataLocator_;
    std::atomic<bool> changed_{false};
    bool rebuildFlag_ = false;
};
