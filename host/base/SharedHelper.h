#pragma once
// The host's helper registry: objects registered under a class name that answer the host's questions, such as
// the "DataHelper", which finds the host object a tag names. Host choices: a registry entry is the object
// itself (held by reference); Registry::instance() is never null. Thread-safe (one lock).
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/util/UniqueTag.h"

#include <map>
#include <mutex>
#include <string>

namespace sharedHelper {

class IHelper {
public:
    // The host object the tag names (the flag is the host's; the library passes 0); null when none.
    virtual Shared* findObject(const UniqueTag& tag, int flag) = 0;

protected:
    ~IHelper() = default;
};

class Registry {
public:
    static Registry* instance();
    // Registers the helper under the class name, replacing an earlier one; null removes the name. Returns
    // whether an entry was replaced or removed.
    bool add(const char* className, shared::Ptr<Shared> helper);
    // The object registered under the name when it carries an IHelper; null otherwise.
    IHelper* find(const char* className) const;

private:
    mutable std::mutex lock_;
    std::map<std::string, shared::Ptr<Shared>> entries_;
};

}  // namespace sharedHelper
