/*
 * Implements the read-through buffer. Construction requires a cache and a source with the same
 * node sizes. Each read fills the cache from the source when needed, and resetAt marks the
 * filter's cells undefined again.
 */
#include "celloria/properties/LazyPropertyBuffer.h"

#include "celloria/properties/PropertyFilter.h"

CELLORIA_IDENTITY_ID(LazyPropertyBuffer, "LazyPropertyBuffer")

LazyPropertyBuffer::LazyPropertyBuffer(FloatProperty* cache, const VirtualProperty* source)
    : cache_(cache), source_(source) {
    // The buffer takes the source's node size; create has already checked that the cache matches
    // it.
    setNodeSize(source->getNode3Size());
}

shared::Ptr<LazyPropertyBuffer> LazyPropertyBuffer::create(FloatProperty* cache, const VirtualProperty* source) {
    // Node sizes are compared as whole triples, so a cache that differs in any count yields an
    // empty pointer.
    if (!cache || !source || !(cache->getNode3Size() == source->getNode3Size())) return {};
    return shared::Ptr<LazyPropertyBuffer>(new LazyPropertyBuffer(cache, source));
}

shared::Ptr<LazyPropertyBuffer> LazyPropertyBuffer::duplicate(const Shared* object) {
    return shared::duplicateAs<LazyPropertyBuffer>(object);
}

float LazyPropertyBuffer::getAtCell(const Index3& cell) const {
    const float cached = cache_->getAtCell(cell);
    if (::isDef(cached)) return cached;
    const float r = source_->getAtCell(cell);
    cache_->setAtCell(cell, r);
    return r;
}

void LazyPropertyBuffer::resetAt(const PropertyFilter& filter) { cache_->assign(UNDEF_FLOAT, filter, true); }
