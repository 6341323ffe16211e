/*
 * Runs a user's own program as a property modelling method. The algorithm is registered for
 * INTERP_USER, and execute writes the zone's data as GeoEAS files through a GeoEASKit bound to
 * this algorithm, starts the program and reads its output into the output property. The steps run
 * in a fixed order: undefined value, run folder, main input, keyout, extra inputs A to E, program,
 * output. The first failure ends the run, so no later file is written or program started.
 */
#include "celloria/geostat/UsersModAlg.h"

#include "celloria/geostat/GeoEASKit.h"
#include "celloria/modelling/DsUser.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/Property.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Files.h"
#include "host/util/Messages.h"
#include "host/util/Path.h"

#include <sys/stat.h>

CELLORIA_IDENTITY_ID(UsersModAlg, "UsersModAlg")

namespace {

shared::Ptr<BasePropModAlg> createUsersModAlg() { return UsersModAlg::create(); }
// Registered during static initialisation, so the registry can create this method from its enum
// value.
const PropModAlgRegistry::Registrar registerUsersModAlg(geoEnums::INTERP_USER, &createUsersModAlg);

// The program to start: an absolute path as given, a relative path inside the record's folder, a bare name
// there when such a file exists, else the bare name, which the process runner looks up on PATH.
CString resolveUserProgram(const CString& folder, const CString& program) {
    // With folder /data/run: /opt/tool stays as given, bin/tool becomes /data/run/bin/tool, and
    // tool becomes /data/run/tool when that is a regular file, else stays tool. An empty name
    // comes back empty.
    if (program.IsEmpty() || program[0] == '/') return program;
    const CString inFolder = path::makePath(folder, program);
    if (program.Find('/') >= 0) return inFolder;
    struct stat info {};
    if (::stat(inFolder.GetString(), &info) == 0 && S_ISREG(info.st_mode)) return inFolder;
    return program;
}

// One optional extra input: its switch, its file name, its property and the letter shown in the
// error message.
struct UserExtraInput {
    bool use;
    const CString& name;
    const Property* property;
    const char* letter;
};

}  // namespace

shared::Ptr<UsersModAlg> UsersModAlg::create() { return shared::Ptr<UsersModAlg>(new UsersModAlg()); }

shared::Ptr<Shared> UsersModAlg::createShared() { return create(); }

shared::Ptr<UsersModAlg> UsersModAlg::duplicate(const Shared* object) {
    return shared::duplicateAs<UsersModAlg>(object);
}

Shared* UsersModAlg::duplicate() const { return new UsersModAlg(*this); }

bool UsersModAlg::execute(const Interpolate3Style& settings) {
    const DsUser& user = settings.getUser();
    const PropertyFilter& filter = getFilter();
    PillarGrid2* grid = const_cast<PillarGrid2*>(getPillarGrid());
    GeoEASKit kit(*this);
    // A refused undefined value ends the run before the run folder exists or any file is written.
    if (!kit.setUndefValue(user.getUndef())) return false;
    // The record's folder is absolute from here on, so that a relative program path does not depend on the
    // current directory, which the run folder changes.
    const CString folder = user.getDir().IsEmpty() ? CString() : sys::getLongPathName(user.getDir());
    if (!kit.setRunDirectory(folder)) return false;
    kit.setPlainNamesOnly(true);

    if (user.useInput()) {
        bool saved = false;
        if (user.useUpscaled()) {
            // Without a grid, unit cell sizes are written; zinc is averaged over the filter's k
            // range.
            const Vertex2 xy = grid ? grid->getAverageXYInc() : Vertex2(1.0, 1.0);
            const double zinc = grid ? grid->calculateAverageZinc(filter.getMinK(), filter.getMaxK() + 1) : 1.0;
            // The upscaled records are written as discrete values when the output property is
            // discrete.
            const bool discrete = getOutput() && getOutput()->isDiscrete();
            saved = kit.saveWells(user.getInput(), &getUpscaled(), Vertex3(xy.x, xy.y, zinc), discrete,
                                  user.useInputXYZ(), nullptr, nullptr);
        } else {
            saved = kit.saveProperty(user.getInput(), getOldProperty(), false);
        }
        if (!saved)
            return ms::error("Can not save the input property, check if the zone have any upscaled cells", false);
    }
    if (user.useKeyout() && !kit.saveKeyout(user.getKeyout(), nullptr)) return false;

    const UserExtraInput extras[] = {
        {user.useInputA(), user.getInputA(), user.getPropA(), "A"},
        {user.useInputB(), user.getInputB(), user.getPropB(), "B"},
        {user.useInputC(), user.getInputC(), user.getPropC(), "C"},
        {user.useInputD(), user.getInputD(), user.getPropD(), "D"},
        {user.useInputE(), user.getInputE(), user.getPropE(), "E"},
    };
    // The first extra input that cannot be saved stops the run; later letters are not written and
    // the program does not start.
    for (const UserExtraInput& extra : extras) {
        if (!extra.use) continue;
        if (!kit.saveProperty(extra.name, extra.property, false))
            return ms::error(CString("Can not save the input ") + extra.letter + " property in the file " + extra.name,
                             false);
    }

    // The absolute folder is passed here, so the resolved program path stays valid after the run
    // folder becomes the current directory.
    if (user.useExe() && !kit.runUserProcess(resolveUserProgram(folder, user.getExe()), user.getArgs(), true))
        return false;

    if (user.useOutput() && !kit.loadProperty(user.getOutput(), getOutput(), true))
        return ms::error("Can not load output file " + user.getOutput(), false);
    return true;
}
