#pragma once
// Re-mapping of unique tags after the host copied or imported objects: each entry maps an old tag to its
// new one. apply() rewrites tags that have an entry and reports whether anything changed; tags without an
// entry, and the undefined tag, stay as they are. Not thread-safe while entries are added; apply() is
// const and may run concurrently.
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"

#include <map>

class UniqueTagMap {
public:
    // Sets (or replaces) the new tag of `from`; an undefined `from` is ignored.
    void set(const UniqueTag& from, const UniqueTag& to);
    // The new tag of `from`, or `from` itself when it has no entry.
    UniqueTag get(const UniqueTag& from) const;
    int size() const { return static_cast<int>(map_.size()); }
    bool isEmpty() const { return map_.empty(); }
    void clear() { map_.clear(); }

    // True when the tag was changed.
    bool apply(UniqueTag& tag) const;
    // True when any element was changed.
    bool apply(UniqueTagVector& tags) const;

private:
    std::map<UniqueTag, UniqueTag> map_;
};
