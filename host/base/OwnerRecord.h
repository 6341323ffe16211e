#pragma once
// The host object that a grid keeps for its identity: it gives a tag per index (a horizon's, or the whole
// object's for the undefined index) and a name. Host choice: the record is attached to the grid from outside
// (ownerRecord::attach), which holds a reference on both until detach; a grid without one answers null.
// Thread-safe (one lock).
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/util/UniqueTag.h"
#include "platform/mfc/CString.h"

class OwnerRecord : public Shared {
public:
    virtual UniqueTag getTag(int index) const = 0;
    virtual CString getName(int index) const = 0;

protected:
    ~OwnerRecord() override = default;
};

namespace ownerRecord {

// Attaches the record to the grid (a null record detaches).
void attach(const Shared* grid, OwnerRecord* record);
void detach(const Shared* grid);
// The grid's record; null when none.
const OwnerRecord* find(const Shared* grid);

}  // namespace ownerRecord
