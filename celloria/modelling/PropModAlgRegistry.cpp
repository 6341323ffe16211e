/*
 * Keeps a process-wide map from modelling method code to creator function, guarded by a mutex in a
 * lazily built table. `add` replaces or removes an entry and returns the previous creator. `find`
 * reads an entry under the lock, and `create` calls the found creator outside the lock.
 */
#include "celloria/modelling/PropModAlgRegistry.h"

#include <map>
#include <mutex>

#include "celloria/modelling/BasePropModAlg.h"

namespace {

struct Table {
    std::mutex mutex;
    std::map<int, PropModAlgRegistry::Creator> creators;
};

// Function-local, so that registrars of other sources find it built whatever the order of static set-up.
Table& table() {
    static Table instance;
    return instance;
}

}  // namespace

PropModAlgRegistry::Creator PropModAlgRegistry::add(int methodCode, Creator creator) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto found = t.creators.find(methodCode);
    // The previous creator is taken before the map changes, so callers can restore it later.
    const Creator old = found == t.creators.end() ? nullptr : found->second;
    // A null creator erases the code. Removing a code that is not present changes nothing and
    // returns null.
    if (creator)
        t.creators[methodCode] = creator;
    else if (found != t.creators.end())
        t.creators.erase(found);
    return old;
}

PropModAlgRegistry::Creator PropModAlgRegistry::find(int methodCode) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto found = t.creators.find(methodCode);
    return found == t.creators.end() ? nullptr : found->second;
}

shared::Ptr<BasePropModAlg> PropModAlgRegistry::create(int methodCode) {
    // `find` releases the lock before the creator runs, so a creator that itself calls `add` or
    // `find` does not deadlock on the non-recursive mutex.
    const Creator creator = find(methodCode);
    return creator ? creator() : shared::Ptr<BasePropModAlg>();
}
