/*
 * Entries sit in an ordered std::map keyed by the old tag. get() falls back to the tag itself, and
 * both apply() forms detect a change by comparing against that fallback.
 */
#include "host/util/UniqueTagMap.h"

void UniqueTagMap::set(const UniqueTag& from, const UniqueTag& to) {
    if (from.isDef()) map_[from] = to;
}

UniqueTag UniqueTagMap::get(const UniqueTag& from) const {
    auto found = map_.find(from);
    return found == map_.end() ? from : found->second;
}

bool UniqueTagMap::apply(UniqueTag& tag) const {
    if (!tag.isDef()) return false;
    UniqueTag mapped = get(tag);
    if (mapped == tag) return false;
    tag = mapped;
    return true;
}

bool UniqueTagMap::apply(UniqueTagVector& tags) const {
    bool changed = false;
    // apply(tag) is evaluated before the ||, so a change found earlier never short-circuits the
    // rewriting of later elements.
    for (UniqueTag& tag : tags) changed = apply(tag) || changed;
    return changed;
}
