#include "host/base/Storable.h"

#include "host/util/NewerVersionException.h"
#include "platform/mfc/CException.h"

IMPLEMENT_DYNAMIC(Storable, CObject)
CELLORIA_IDENTITY_ID(Storable, "Storable")

int Storable::serializeVersion(CArchive& ar, int current) {
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(current);
        return current;
    }
    int32_t stored = 0;
    ar >> stored;
    // No writer stores a version below 0: such a record is corrupt, not old.
    if (stored < 0) AfxThrowArchiveException(CArchiveException::badSchema, ar.fileName());
    if (stored > current)
        throw new sys::NewerVersionException(ar.GetFile() ? ar.GetFile()->GetFileName() : ar.fileName());
    return stored;
}

CArchive& operator>>(CArchive& ar, Storable*& object) {
    CObject* read = ar.ReadObject(nullptr);
    // Storable objects are held by counted references: a record that refers back to a record enclosing it
    // would make a cycle that is never freed. No writer stores one from a tree of settings.
    if (ar.isBeingRead(read)) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    object = dynamic_cast<Storable*>(read);
    if (read && !object) ar.adoptObject(read);
    return ar;
}

shared::Ptr<Storable> Storable::load(CArchive& ar) {
    Storable* object = nullptr;
    ar >> object;
    return shared::Ptr<Storable>(object);
}

shared::Ptr<Storable> Storable::duplicate(const Shared* object) { return shared::duplicateAs<Storable>(object); }

bool Storable::archiveRetain() {
    Shared::ref(this);
    return true;
}

void Storable::archiveRelease() { Shared::unref(this); }
