#pragma once
// Data that the host attaches to an object: shared objects of any class, at most one per class, found by
// class identifier (X::ID, compared through isA, so a derived object answers for its bases). The container
// holds one reference on each object; copies share the objects. Not stored. Not thread-safe.
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"

#include <vector>

class UserDataContainer {
public:
    // The first attached object that is an `id` (X::ID), or null.
    Shared* getUserData(const char* id) const {
        for (const auto& data : data_)
            if (data->isA(id)) return data.get();
        return nullptr;
    }
    // Attaches the object, replacing one of the very same class; null attaches nothing.
    void setUserData(Shared* data) {
        if (!data) return;
        for (auto& held : data_)
            if (held->getClassId() == data->getClassId()) {
                held = data;
                return;
            }
        data_.emplace_back(data);
    }
    // Drops every attached object that is an `id`; false when there was none.
    bool removeUserData(const char* id) {
        const auto before = data_.size();
        std::erase_if(data_, [id](const shared::Ptr<Shared>& data) { return data->isA(id); });
        return data_.size() != before;
    }
    void clearUserData() { data_.clear(); }
    int getNoUserData() const { return static_cast<int>(data_.size()); }

protected:
    UserDataContainer() = default;
    UserDataContainer(const UserDataContainer&) = default;
    UserDataContainer& operator=(const UserDataContainer&) = default;
    ~UserDataContainer() = default;

private:
    std::vector<shared::Ptr<Shared>> data_;
};
