/*
 * A single function-static registry maps class names, stored as std::string so they compare by
 * content, to helper objects held by reference. Every access takes its mutex.
 */
#include "host/base/SharedHelper.h"

namespace sharedHelper {

Registry* Registry::instance() {
    static Registry registry;
    return &registry;
}

bool Registry::add(const char* className, shared::Ptr<Shared> helper) {
    if (!className) return false;
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = entries_.find(className);
    const bool had = found != entries_.end();
    if (!helper) {
        if (had) entries_.erase(found);
        return had;
    }
    entries_[className] = helper;
    return had;
}

IHelper* Registry::find(const char* className) const {
    if (!className) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = entries_.find(className);
    if (found == entries_.end() || !found->second) return nullptr;
    // The entry is held as a Shared, and this cross-cast yields null when its class does not also
    // derive from IHelper.
    return dynamic_cast<IHelper*>(found->second.get());
}

}  // namespace sharedHelper
