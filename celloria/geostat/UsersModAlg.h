#pragma once
// The user-program method: hands a zone's data to a program of the user's own as GeoEAS files, starts it and
// reads its output file back into the output property. Folder, file names, inputs, program, arguments and the
// undefined value come from the zone's user-program record (DsUser).
//
// The record comes from project files, so a run never writes outside a fresh private folder (mode 0700) that it
// makes inside the record's folder: every file is a plain name in that folder (a name with a separator, "." or
// ".." fails as a file that cannot be opened), the program starts there through the argument vector (no shell),
// and no file of an earlier run is read as its output. A relative program path is taken in the record's folder;
// a bare name not found there is looked up on PATH. The run folder and its files stay after the run.
//
// Failures are reported (ms::error) and give false; the output property is written only by a successful read
// of the output file. Not thread-safe: the run changes the process's current directory.
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"

class CELLORIA_API UsersModAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(UsersModAlg, BasePropModAlg)
public:
    static shared::Ptr<UsersModAlg> create();
    static shared::Ptr<Shared> createShared();
    // Null unless the object is a UsersModAlg.
    static shared::Ptr<UsersModAlg> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // True when every enabled step succeeded (every switch off: true, nothing written or started).
    bool execute(const Interpolate3Style& settings) override;

    UsersModAlg(const UsersModAlg& other) = default;
    UsersModAlg& operator=(const UsersModAlg& other) = default;

protected:
    UsersModAlg() = default;
};
