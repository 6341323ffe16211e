#pragma once
// shared::Factory: the process-wide table from a class name to a creator, through which the library makes
// objects of classes that the host application supplies (the library does not link them). The host, or a
// test, registers a creator per name; `create` asks for an object by name.
//
// Failures: `create` gives an empty handle for an unknown name and when the creator makes nothing.
// Registering a name again replaces its creator. Thread-safe: the table is guarded by one lock, and a
// creator runs outside it (so a creator may itself use the factory).
#include "host/base/Identifyable.h"
#include "host/base/SharedPtr.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace shared {

class Factory {
public:
    // Makes a new object (its handle holds the first reference), or an empty handle.
    using Creator = std::function<Ptr<Shared>()>;

    // The one table of the process.
    static Factory& instance();

    // Registers (or replaces) the creator of `name`. False, nothing registered, for an empty name or creator.
    bool registerCreator(const Identifyable::ClassName& name, Creator creator);
    // Removes the creator of `name`; false when there was none.
    bool removeCreator(const Identifyable::ClassName& name);
    bool isRegistered(const Identifyable::ClassName& name) const;

    // A new object of the class registered as `name`; empty for an unknown name.
    Ptr<Shared> create(const Identifyable::ClassName& name) const;

    Factory() = default;
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

private:
    mutable std::mutex lock_;
    std::map<std::string, Creator, std::less<>> creators_;
};

}  // namespace shared
