#pragma once
// LazyPropertyBuffer: a read-through cache in front of an expensive property. A cell whose value is defined
// in the cache is cached and read from there; any other cell asks the source, stores the answer in the
// cache and returns it. A cell whose source value is undefined stays uncached and is asked again at every
// read. What the cache held before the buffer was built counts as cached wherever it is defined; resetAt
// makes cells uncached again.
//
// Holds one reference to the cache and to the source; copies share both. Not thread-safe: a read writes
// into the cache, so the caller serialises every access (reads included).
#include "celloria/Export.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/VirtualFloatProperty.h"

class PropertyFilter;

class CELLORIA_API LazyPropertyBuffer : public VirtualFloatProperty {
    CELLORIA_IDENTITY(LazyPropertyBuffer, VirtualFloatProperty)
public:
    LazyPropertyBuffer(const LazyPropertyBuffer& other) = default;
    ~LazyPropertyBuffer() override = default;

    // The source's grid size. Empty for a null cache or source, or node sizes that differ in any count.
    static shared::Ptr<LazyPropertyBuffer> create(FloatProperty* cache, const VirtualProperty* source);
    static shared::Ptr<LazyPropertyBuffer> duplicate(const Shared* object);
    using Shared::duplicate;

    float getAtCell(const Index3& cell) const override;
    // Every cell of the filter becomes undefined in the cache, so its next read asks the source. Nothing
    // happens for a filter of another size.
    void resetAt(const PropertyFilter& filter);

private:
    LazyPropertyBuffer(FloatProperty* cache, const VirtualProperty* source);

    shared::Ptr<FloatProperty> cache_;
    shared::Ptr<const VirtualProperty> source_;
};
