/*
 * Maps class names to creators under one mutex. create copies the creator out under the lock and
 * calls it after release, so a creator may itself use the factory without deadlock.
 */
#include "host/base/Factory.h"

namespace shared {

Factory& Factory::instance() {
    static Factory factory;
    return factory;
}

bool Factory::registerCreator(const Identifyable::ClassName& name, Creator creator) {
    // Refuses an empty name text or an empty std::function before locking; a name already present
    // is overwritten.
    if (!*name.name || !creator) return false;
    std::lock_guard<std::mutex> guard(lock_);
    creators_[name.name] = std::move(creator);
    return true;
}

bool Factory::removeCreator(const Identifyable::ClassName& name) {
    std::lock_guard<std::mutex> guard(lock_);
    return creators_.erase(name.name) > 0;
}

bool Factory::isRegistered(const Identifyable::ClassName& name) const {
    std::lock_guard<std::mutex> guard(lock_);
    // The transparent std::less<> lets a string_view find the key without building a std::string.
    return creators_.find(std::string_view(name.name)) != creators_.end();
}

Ptr<Shared> Factory::create(const Identifyable::ClassName& name) const {
    Creator creator;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = creators_.find(std::string_view(name.name));
        if (found == creators_.end()) return {};
        creator = found->second;
    }
    return creator();
}

}  // namespace shared
