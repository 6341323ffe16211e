/*
 * Keeps a process-wide list of iconize calls. Each call with a non-null object appends one record
 * holding shared pointers to its object, and to its info or its name and colour. The records stay
 * until clearIconized empties the list.
 */
#include "host/grid2d/UncertaintyInfo.h"

CELLORIA_IDENTITY_ID(UncertaintyInfo, "UncertaintyInfo")

namespace iconizer {

namespace {
std::vector<Iconized>& iconizedObjects() {
    // A function-local static is built on first use, so an iconize call made while another file's
    // statics are being initialized still finds the list.
    static std::vector<Iconized> objects;
    return objects;
}
}  // namespace

bool iconize(Shared* object, UncertaintyInfo* info, bool flag) {
    if (!object) return false;
    Iconized record;
    record.object = shared::Ptr<Shared>(object);
    record.info = shared::Ptr<UncertaintyInfo>(info);
    record.flag = flag;
    iconizedObjects().push_back(record);
    return true;
}

bool iconize(Shared* object, const CString& name, const Color& color) {
    if (!object) return false;
    Iconized record;
    record.object = shared::Ptr<Shared>(object);
    record.name = name;
    record.color = color;
    iconizedObjects().push_back(record);
    return true;
}

const std::vector<Iconized>& getIconized() { return iconizedObjects(); }

void clearIconized() { iconizedObjects().clear(); }

}  // namespace iconizer
