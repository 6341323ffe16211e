#pragma once
// PropModAlgRegistry: the algorithm behind each modelling method code (geoEnums::GlobalInterpType). The
// subsystems that hold the algorithms register a creator per code when the library loads, each through a
// static PropModAlgRegistry::Registrar in its own source, so that the modelling framework names none of
// them; the run driver then only reads the registry (create) and fails cleanly for a code without a
// creator. Tests that register restore what they replaced (add returns it).
//
// Thread-safety: every member may be called from any thread (a lock guards the table); the library itself
// changes the table only while it loads.
#include "celloria/Export.h"
#include "host/base/SharedPtr.h"

class BasePropModAlg;

class CELLORIA_API PropModAlgRegistry {
public:
    using Creator = shared::Ptr<BasePropModAlg> (*)();

    // Registers the creator of a method code, replacing the earlier one; a null creator removes the code.
    // Returns the creator it replaced (null when there was none).
    static Creator add(int methodCode, Creator creator);
    // The creator registered for the code; null when none.
    static Creator find(int methodCode);
    // A new algorithm from the code's creator; null when the code has no creator (or it gives none).
    static shared::Ptr<BasePropModAlg> create(int methodCode);

    // Registers a creator at library load: `static const PropModAlgRegistry::Registrar r(code, &make);`.
    struct CELLORIA_API Registrar {
        Registrar(int methodCode, Creator creator) { add(methodCode, creator); }
    };
};
