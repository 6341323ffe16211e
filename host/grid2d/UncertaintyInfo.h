#pragma once
// The mark that the host puts on a published error field: the tag and the name of the object it belongs to;
// and iconizer::iconize, which hands an object with its info to the host's object tree. The stand-in keeps
// a record of every iconize call (a test hook, process-wide, not thread-safe) and holds a reference on each
// object until clearIconized.
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/util/Color.h"
#include "host/util/UniqueTag.h"
#include "platform/mfc/CString.h"

#include <vector>

class UncertaintyInfo : public Shared {
    CELLORIA_IDENTITY(UncertaintyInfo, Identifyable)
public:
    static shared::Ptr<UncertaintyInfo> create() { return shared::Ptr<UncertaintyInfo>(new UncertaintyInfo()); }
    Shared* duplicate() const override { return new UncertaintyInfo(*this); }
    void setParentTag(const UniqueTag& tag) { parentTag_ = tag; }
    const UniqueTag& getParentTag() const { return parentTag_; }
    void setParentName(const CString& name) { parentName_ = name; }
    const CString& getParentName() const { return parentName_; }

protected:
    UncertaintyInfo() = default;
    UncertaintyInfo(const UncertaintyInfo& other) = default;

private:
    UniqueTag parentTag_;
    CString parentName_;
};

namespace iconizer {

struct Iconized {
    shared::Ptr<Shared> object;
    shared::Ptr<UncertaintyInfo> info;
    bool flag = false;
    CString name;  // named calls only
    Color color;
};

// Hands the object and its info to the host; the stand-in records the call. False for a null object.
bool iconize(Shared* object, UncertaintyInfo* info, bool flag);
// Hands an object to the host under a name and colour; recorded likewise. False for a null object.
bool iconize(Shared* object, const CString& name, const Color& color);
const std::vector<Iconized>& getIconized();
void clearIconized();

}  // namespace iconizer
