#pragma once
// Base of the host's versioned, archivable shared objects: an MFC object (for dynamic creation when an
// archive names the class) and a reference-counted Shared object. `Serialize` of a subclass writes its
// version first (serializeVersion), then its base part, then its own fields.
#include "host/base/SharedPtr.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CObject.h"

class Storable : public CObject, public Shared {
    DECLARE_DYNAMIC(Storable)
    CELLORIA_IDENTITY(Storable, Shared)
public:
    Storable() = default;
    Storable(const Storable& other) : CObject(other), Shared(other) {}

    // Storing: writes `current` as an int32 and returns it. Loading: returns the stored version; a version
    // newer than `current` throws sys::NewerVersionException* naming the archive's file, one below 0 throws
    // CArchiveException* (badSchema), and nothing after the version is read.
    static int serializeVersion(CArchive& ar, int current);

    // Reads one object written by CArchive::WriteObject. Null for a null record or an object that is not
    // a Storable (that object is left to the archive, which frees it when it closes).
    static shared::Ptr<Storable> load(CArchive& ar);

    // Static duplicate: a deep copy of `object` when it is a Storable, else an empty handle.
    static shared::Ptr<Storable> duplicate(const Shared* object);
    using Shared::duplicate;

    // Archive ownership: the archive holds one reference to every Storable it creates while loading.
    bool archiveRetain() override;
    void archiveRelease() override;

protected:
    ~Storable() override = default;
};

// Raw form of Storable::load: the object read, or null (null record or not a Storable); a reference back to
// a record still being read (a cycle of counted references) throws the archive exception. The pointer holds
// no reference of its own; take one before the archive closes.
CArchive& operator>>(CArchive& ar, Storable*& object);
