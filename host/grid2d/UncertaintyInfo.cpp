#include "host/grid2d/UncertaintyInfo.h"

CELLORIA_IDENTITY_ID(UncertaintyInfo, "UncertaintyInfo")

namespace iconizer {

namespace {
std::vector<Iconized>& iconizedObjects() {
    static std::vector<Iconized> objects;
    return objects;
}
}  // namespace

bool iconize(Shared* object, UncertaintyInfo* info, bool flag) {
    if (!object) return false;
    iconizedObjects().push_back({shared::Ptr<Shared>(object), shared::Ptr<UncertaintyInfo>(info), flag});
    return true;
}

const std::vector<Iconized>& getIconized() { return iconizedObjects(); }

void clearIconized() { iconizedObjects().clear(); }

}  // namespace iconizer
