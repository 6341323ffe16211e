#pragma once
// Interface of every object whose fields the host may reach by name through an attribute table
// (host/base/AttrManager.h); an object whose class registers no table answers null.
namespace attr {

class ManagerBase;

class IAttributeContainer {
public:
    virtual ~IAttributeContainer() = default;
    virtual ManagerBase* getAttrManager() const { return nullptr; }
};

}  // namespace attr
